#pragma once

#include <QString>
#include <QStringList>

namespace testsupport {

class TestDatabase;

// What one run of tools/prepare-database.sh did.
struct ScriptRun {
    int exitCode = -1;
    QString output; // standard output and error, merged
};

// Runs tools/prepare-database.sh with args against the test database. By default it reaches
// the server through libpq's environment (PGHOST, PGPORT, PGDATABASE, PGUSER, PGPASSFILE);
// with settingsOnly it gets only PGDATABASE and finds the rest in a settings file of the
// tool written into a temporary configuration folder. The caller's PG* variables never leak in.
ScriptRun runPrepareDatabase(const TestDatabase& db, const QStringList& args = {}, bool settingsOnly = false);

} // namespace testsupport
