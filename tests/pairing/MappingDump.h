#pragma once
// The whole mapping table as JSON texts, and the journal table as the prepare
// script makes it, for the undo, journal and sure pair tests.

#include "PairingWindow.h"

namespace pairingtest {

// One JSON text per row, sorted: every column, every byte.
inline QStringList mappingDump(const testsupport::TestDatabase& db, const Ws& ws)
{
    QStringList out;
    for (const QStringList& row : db.rows(QStringLiteral("SELECT to_jsonb(t)::text FROM %1 t ORDER BY 1").arg(ws.mappingTable)))
        out << row.first();
    return out;
}

inline const char* journalTableSql()
{
    return "CREATE TABLE parositas_naplo ("
           " id bigserial PRIMARY KEY, ido timestamptz NOT NULL DEFAULT now(),"
           " db_felhasznalo text NOT NULL DEFAULT current_user, os_felhasznalo text,"
           " munkater text NOT NULL CHECK (munkater IN ('partner', 'tetel')),"
           " muvelet text NOT NULL CHECK (muvelet IN ('pair', 'unpair', 'undo')),"
           " beszurt jsonb, torolt jsonb, koteg uuid)";
}

} // namespace pairingtest
