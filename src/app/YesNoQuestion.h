#pragma once

#include <QString>

class QWidget;

// A question the operator answers "Igen" or "Nem", the application title as caption; "Nem" is
// the default answer. No refresh and no timer handler runs while it is open. True: "Igen".
namespace YesNoQuestion {

bool ask(QWidget* parent, const QString& question);

} // namespace YesNoQuestion
