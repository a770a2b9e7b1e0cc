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

QString ConnectionSettings::userFile()
{
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Velta"), QStringLiteral("egyesito"))
        .fileName();
}

ConnectionSettings ConnectionSettings::load()
{
    // QSettings' own lookup: userFile() first, then the system-wide file an administrator may
    // have put in place for every desktop.
    QSettings s(QStringLiteral("Velta"), QStringLiteral("egyesito"));
    return readFrom(s);
}

ConnectionSettings ConnectionSettings::loadFile(const QString& path)
{
    QSettings s(path, QSettings::IniFormat);
    return readFrom(s);
}
