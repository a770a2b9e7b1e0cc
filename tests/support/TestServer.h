#pragma once

#include <QString>
#include <QStringList>

namespace testsupport {

// The throwaway PostgreSQL server that tools/pg-server.sh started for this test run.
struct ServerInfo {
    QString host{"127.0.0.1"};
    int port{0};
    QString socketDir; // unix socket folder; superuser "postgres" and the role connect here with trust
    QString passfile;  // libpq password file for the application role over TCP
    QString password;  // the application role's password, as its password file holds it
    QString dataDir;
    QString envDir; // the folder holding the server's env file (VELTA_TEST_PGDIR)
};

// Reads $VELTA_TEST_PGDIR/env once (falling back to <build>/pgtest when the variable is unset).
// Throws std::runtime_error naming the missing file when no server was started.
const ServerInfo& server();

// Runs tools/pg-server.sh with args[0] as the command and the server's folder inserted as its
// argument, followed by the rest of args: runServerScript({"stop-immediate"}),
// runServerScript({"start-again"}), runServerScript({"restart"}).
// Throws std::runtime_error with the script's output when it exits non-zero.
void runServerScript(const QStringList& args);

} // namespace testsupport
