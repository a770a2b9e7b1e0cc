/*
 * Reads back from the server's own log what a query object sends, so the checks see the statements
 * that arrived and not the client's account of them. The fixture turns statement logging on for
 * its own database and then connects. A ServerLog made just before an action later gives the
 * statements of this connection's backend process.
 */
#include "db/DbTestFixture.h"
#include "pairing/QueryTemplates.h"

#include <gtest/gtest.h>

#include "support/ServerLog.h"

// Test output shows texts as texts.
#include "support/QStringPrint.h"

namespace {

using testsupport::ServerLog;

class StatementLog : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The setting takes effect for sessions that start after it, so it has to come before
        // Connect. Changing log_statement needs superuser rights.
        db.execAsSuperuser(QStringLiteral("ALTER DATABASE %1 SET log_statement = 'all'").arg(db.name()));
        dbtest::pointAt(connection, db);
        connection.Connect();
    }

    testsupport::TestDatabase db;
    TZConnection connection;
};

TEST_F(StatementLog, AnOpenSendsTheTemplateAloneAndTheKeyIsLookedUpAtTheFirstWrite)
{
    db.exec(
        "INSERT INTO tetel_kodok VALUES (1, 'Alma', 'db', 2, 'Alma', 'db'), (3, 'Barack', 'kg', 4, 'Barack', 'kg'), "
        "(5, 'Citrom', 'db', 6, 'Citrom', 'db')");
    db.exec("INSERT INTO partner_3 VALUES (1, 'Alma')");
    const std::pair<QStringList, const char*> lists[] = {{templates::tetelMap(), "tetel_kodok"},
                                                         {templates::partner3(), "partner_3"}};
    for (const auto& [sql, table] : lists) {
        SCOPED_TRACE(table);
        TZQuery q;
        q.setConnection(&connection);
        q.SQL = sql;
        const ServerLog log;
        q.Open();
        // The server check's ping (an empty command) and then the template, nothing else.
        EXPECT_EQ(log.statementsOf(connection.backendPid()), (QStringList{QString(), sql.join(u'\n') + u'\n'}));
    }

    // The first write of a session asks for the table's key, later ones do not.
    TZQuery q;
    q.setConnection(&connection);
    q.SQL = templates::tetelMap();
    q.Open();
    // Made after Open, so the list covers the two deletes and not the template sent before them.
    const ServerLog log;
    q.DeleteCurrent();
    q.DeleteCurrent();
    const QStringList sent = log.statementsOf(connection.backendPid());
    EXPECT_EQ(sent.filter(QStringLiteral("pg_attribute")).size(), 1) << sent.join(u'\n').toStdString();
    EXPECT_EQ(sent.filter(QStringLiteral("DELETE FROM tetel_kodok")).size(), 2) << sent.join(u'\n').toStdString();
    // Three rows less two leaves one, which also shows that the second delete hit another row than
    // the first.
    EXPECT_EQ(db.scalar("SELECT count(*) FROM tetel_kodok"), "1");
}

} // namespace
