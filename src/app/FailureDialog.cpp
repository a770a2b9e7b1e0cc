#include "app/FailureDialog.h"

#include "app/FailureReport.h"
#include "app/InteractionGate.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>

namespace FailureDialog {

// Only the part after the last slash counts, and the first character keeps its case:
// "/opt/PAIR.v2.exe" gives "Pair".
QString titleFor(const QString& executableFileName)
{
    QString name = QFileInfo(executableFileName).fileName();
    const qsizetype dot = name.indexOf(u'.');
    if (dot >= 0) name.truncate(dot);
    if (name.size() > 1) name = name.left(1) + name.mid(1).toLower();
    return name;
}

QString applicationTitle()
{
    return titleFor(QCoreApplication::applicationFilePath());
}

QString displayText(const QString& message)
{
    // Letters and digits have higher codes than the full stop, so "Error 5" gains one, while
    // "Done." and "Done!" stay as they are.
    if (!message.isEmpty() && message.back().unicode() > u'.') return message + u'.';
    return message;
}

void install()
{
    FailureReport::setSink([](const QString& message) {
        // No refresh and no timer handler runs while the message is shown.
        const InteractionGate::Hold hold;
        QMessageBox box(QMessageBox::Critical, applicationTitle(), displayText(message), QMessageBox::Ok,
                        QApplication::activeWindow());
        // The framework's one OK button, whatever Qt's catalogue calls it.
        box.button(QMessageBox::Ok)->setText(QStringLiteral("OK"));
        box.exec();
    });
}

} // namespace FailureDialog
