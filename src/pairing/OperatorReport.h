#pragma once

#include <QString>

#include <functional>

// What the pairing must tell the operator beside its failures (a change that was carried out
// although its answer was lost). The window shows it in its message box; without a window it
// goes to the log.
namespace OperatorReport {

using Sink = std::function<void(const QString& message)>;
void setSink(Sink sink);
void tell(const QString& message);

} // namespace OperatorReport
