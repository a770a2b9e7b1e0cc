#pragma once

#include "db/FieldDef.h"
#include "db/TZConnection.h"
#include "db/TZQuery.h"
#include "support/TestDatabase.h"
#include "support/TestServer.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <vector>

namespace dbtest {

// Points a connection at one test database of the throwaway server.
inline void pointAt(TZConnection& connection, const testsupport::TestDatabase& db)
{
    connection.HostName = QStringLiteral("127.0.0.1");
    connection.Port = testsupport::server().port;
    connection.Database = db.name();
    connection.PassFile = testsupport::server().passfile;
}

// The fixed field definitions of the three partner queries.
inline std::vector<FieldDef> partnerSourceFields()
{
    return {FieldDef{QStringLiteral("kod"), FieldKind::Integer, 0, true},
            FieldDef{QStringLiteral("nev"), FieldKind::String, 120, true}};
}

inline std::vector<FieldDef> partnerMapFields()
{
    return {FieldDef{QStringLiteral("partner_kod_3"), FieldKind::Integer, 0, false},
            FieldDef{QStringLiteral("nev_3"), FieldKind::String, 500, false},
            FieldDef{QStringLiteral("partner_kod_4"), FieldKind::Integer, 0, false},
            FieldDef{QStringLiteral("nev_4"), FieldKind::String, 500, false}};
}

// A fresh database and a connection to it, connected.
class ConnectedTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        pointAt(connection, db);
        connection.setObjectName(QStringLiteral("ZConnection1"));
        connection.Connect();
    }

    // A query of the connection holding the given template.
    void attach(TZQuery& query, const QStringList& sql, const QString& name = QStringLiteral("ZQuery1"))
    {
        query.setObjectName(name);
        query.setConnection(&connection);
        query.SQL = sql;
    }

    testsupport::TestDatabase db;
    TZConnection connection;
};

// Every row of an open query as "field=value" texts, read through the current row.
inline QList<QStringList> readAll(TZQuery& query)
{
    QList<QStringList> rows;
    for (int row = 0; row < query.RecordCount(); ++row) {
        query.setRecNo(row);
        QStringList values;
        for (int f = 0; f < query.fieldCount(); ++f) values << query.FieldAsString(query.field(f).name);
        rows << values;
    }
    return rows;
}

} // namespace dbtest
