#pragma once

#include <QString>

#include <functional>

// What the pairing must tell the operator beside its failures (a change that was carried out
// although its answer was lost), and what it must ask first. The window shows it in its message box; without a window it
// goes to the log.
namespace OperatorReport {

using Sink = std::function<void(const QString& message)>;
void setSink(Sink sink);
void tell(const QString& message);

// A yes-or-no question before a change, whose default answer is no. Without a window to ask in
// the answer is no.
using Question = std::function<bool(const QString& question)>;
void setQuestion(Question question);
bool confirm(const QString& question);

} // namespace OperatorReport
