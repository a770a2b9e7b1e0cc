#pragma once
// The whole mapping table as JSON texts, and the journal table as the prepare
// script makes it, for the undo, journal, suggestion and sure pair tests.

#include "PairingWindow.h"
#include "support/PrepareScript.h"

#include <stdexcept>

namespace pairingtest {

// One JSON text per row, sorted: every column, every byte.
inline QStringList mappingDump(const testsupport::TestDatabase& db, const Ws& ws)
{
    QStringList out;
    for (const QStringList& row :
         db.rows(QStringLiteral("SELECT to_jsonb(t)::text FROM %1 t ORDER BY 1").arg(ws.mappingTable)))
        out << row.first();
    return out;
}

// The journal table as the database's preparation makes it (tools/prepare-database.sh, which
// also builds the search indexes): the table the program writes is the one the script makes.
inline void prepareJournal(const testsupport::TestDatabase& db)
{
    const testsupport::ScriptRun run = testsupport::runPrepareDatabase(db);
    if (run.exitCode != 0) throw std::runtime_error("prepare-database.sh failed: " + run.output.toStdString());
}

} // namespace pairingtest
