/*
 * Both loaders differ only in which QSettings they open and share readFrom(), so the keys stay the
 * same. The database name is not read and keeps its declared default.
 */
#include "db/ConnectionSettings.h"

#include <QSettings>

namespace {
ConnectionSettings readFrom(QSettings& s)
{
    ConnectionSettings c;
    c.centralHost = s.value(QStringLiteral("server/centralHost")).toString().trimmed();
    c.port = s.value(QStringLiteral("server/port"), 0).toInt();
    c.passFile = s.value(QStringLiteral("server/passFile")).toString();
    return c;
}
} // namespace

ConnectionSettings ConnectionSettings::load()
{
    QSettings s(QStringLiteral("Velta"), QStringLiteral("egyesito"));
    return readFrom(s);
}

ConnectionSettings ConnectionSettings::loadFile(const QString& path)
{
    QSettings s(path, QSettings::IniFormat);
    return readFrom(s);
}
