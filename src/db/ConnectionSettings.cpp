#include "db/ConnectionSettings.h"

#include <QSettings>

ConnectionSettings ConnectionSettings::load()
{
    QSettings s(QStringLiteral("Velta"), QStringLiteral("egyesito"));
    ConnectionSettings c;
    c.centralHost = s.value(QStringLiteral("server/centralHost")).toString().trimmed();
    c.port = s.value(QStringLiteral("server/port"), 0).toInt();
    c.passFile = s.value(QStringLiteral("server/passFile")).toString();
    return c;
}
