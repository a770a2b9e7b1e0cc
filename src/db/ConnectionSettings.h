#pragma once

#include <QString>

// What the connection needs from the user's settings. Everything else about
// the connection is fixed.
struct ConnectionSettings {
    QString centralHost; // host used for the location "tolmazin"
    int port = 0;        // 0 stands for 5432
    QString passFile;    // libpq password file; empty: libpq's own default (~/.pgpass)
    QString database = QStringLiteral("Veltaplexum_egyesit_Data");

    // The per-user settings file that the window and velta_ellenorzes read: QSettings' own file
    // of organisation "Velta", application "egyesito", on Linux
    // $XDG_CONFIG_HOME/Velta/egyesito.conf (~/.config/Velta/egyesito.conf).
    static QString userFile();
    // Reads userFile() (and, for keys it lacks, the system-wide file of the same name):
    //   server/centralHost, server/port, server/passFile
    static ConnectionSettings load();
    // The same keys from a settings file of that format at another path.
    static ConnectionSettings loadFile(const QString& path);
};
