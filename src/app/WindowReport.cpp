#include "app/WindowReport.h"

#include <QLabel>
#include <QSaveFile>
#include <QWidget>

namespace WindowReport {

void writeIfAsked(const QWidget& window)
{
    const QString path = qEnvironmentVariable("VELTA_WINDOW_REPORT");
    if (path.isEmpty()) return;
    QByteArray text;
    for (const QLabel* label : window.findChildren<QLabel*>()) {
        if (label->objectName().isEmpty()) continue;
        text += label->objectName().toUtf8() + '\t' + label->text().toUtf8() + '\n';
    }
    // Written beside the target and renamed over it, so a reader never sees half a report.
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(text);
        file.commit();
    }
}

} // namespace WindowReport
