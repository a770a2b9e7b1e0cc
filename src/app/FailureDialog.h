#pragma once

#include <QString>

class QWidget;

// The window's default failure handler: a message box with the failure's
// message, the application title as caption, a stop icon and one OK button.
namespace FailureDialog {

// The executable's file name cut before its first ".", all letters after the
// first in lower case.
QString applicationTitle();
QString titleFor(const QString& executableFileName);
// The message with a full stop appended when its last character's code is
// greater than that of ".".
QString displayText(const QString& message);
// Routes every reported failure to the message box.
void install();

} // namespace FailureDialog
