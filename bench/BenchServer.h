#pragma once

#include "PgSession.h"

#include <QString>

// The throwaway server that tools/pg-server.sh started in a folder, read from
// that folder's env file (PGPORT, PGSOCKDIR, VELTA_PASSFILE).
struct BenchServer {
    QString dir;
    int port = 0;
    QString socketDir;
    QString passFile;

    static constexpr const char* kRole = "Veltaplexum_egyesit_User";
    static constexpr const char* kTemplate = "velta_template";

    // Throws std::runtime_error when the env file is missing or incomplete.
    static BenchServer load(const QString& dir);

    // Superuser "postgres" over the unix socket.
    PgSession::Parameters superuser(const QString& database) const;
    // The application role over TCP on 127.0.0.1 with its password file, as the tool
    // connects, with the tool's client encoding.
    PgSession::Parameters application(const QString& database) const;

    // A new database of this name from the test template, owned by the application role; one
    // left by an earlier run is dropped first.
    void createDatabase(const QString& database) const;
    void dropDatabase(const QString& database) const;
    // tools/prepare-database.sh against the database, as an administrator runs it (journal,
    // decisions, learned weights, search indexes). Throws with the script's output when it fails.
    void prepareDatabase(const QString& database) const;
};
