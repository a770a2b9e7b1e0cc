#pragma once

#include <QString>

// Where a session of the tool connects: the settings of the window's connection, handed to
// the sessions that work beside it (suggestion indexes, the mapping check).
struct ServerAddress {
    QString host;
    int port = 0;
    QString database;
    QString user = QStringLiteral("Veltaplexum_egyesit_User");
    QString passFile; // libpq password file; empty: libpq's default

    bool operator==(const ServerAddress&) const = default;
};
