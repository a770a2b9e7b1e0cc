// The statement executor of the main window (ExecSqlLines, ExecSqlOn, ExecSql):
// statements that touch no row, statements the server rejects, the short-lived
// query "ExecSQLSQL" and its server check, on a real window and database.

#include "db/Clock.h"
#include "db/DebugLog.h"
#include "db/Errors.h"
#include "db/TZConnection.h"
#include "db/TZQuery.h"
#include "support/QStringPrint.h"
#include "support/TestDatabase.h"
#include "support/TestServer.h"
#include "support/WindowFixture.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

// Test output shows texts as texts.
using namespace testsupport;

namespace {

// Looks through all descendants of the form, so a statement query left behind anywhere below it is
// found. Tests want an empty list after each call, whether the statement worked or not.
QStringList statementQueries(const TForm1& form)
{
    QStringList names;
    for (const TZQuery* q : form.findChildren<TZQuery*>())
        if (q->objectName() == QLatin1String("ExecSQLSQL")) names << q->objectName();
    return names;
}

// Gives each test its own database, log folder and main window. Statements go through the window
// while results are read back through db, so a test sees what has really been committed.
class Executor : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(logDir.isValid());
        // The overrides come before the window is built, so that anything logged while it starts
        // goes to the test's folder too.
        DebugLog::setTempPathOverride(logDir.path());
        DebugLog::setProgramPathOverride(QStringLiteral("/opt/velta/Project1.exe"));
        // The rows have to be there before the window opens its queries. Codes 1, 7 and 8 are the
        // starting point that the tests below compare with.
        db.exec(QStringLiteral(
            "INSERT INTO partner_3 (kod, nev) VALUES (1, 'Alfa'), (2, 'Bravo');"
            "INSERT INTO partner_kodok VALUES (1, 'Alfa', 0, NULL), (7, 'Hét', 0, NULL), (8, 'Nyolc', 0, NULL)"));
        w = std::make_unique<WindowFixture>(db);
        // A failed ASSERT in SetUp keeps the test body from running on a window that did not start
        // properly.
        ASSERT_TRUE(w->failures().isEmpty()) << w->failures().join('\n').toStdString();
    }

    void TearDown() override
    {
        // Clears the clock even when a test ends before its own reset.
        Clock::setOverride({});
        DebugLog::setTempPathOverride(std::nullopt);
        DebugLog::setProgramPathOverride(std::nullopt);
    }

    QStringList mappingCodes() const
    {
        QStringList out;
        for (const QStringList& r : db.rows(QStringLiteral("SELECT partner_kod_3 FROM partner_kodok ORDER BY 1")))
            out << r[0];
        return out;
    }

    QString log() const
    {
        // Project1.exe gives the folder Project1.TMP. With no log written yet the result is an
        // empty string, so a search in it simply fails.
        QFile f(logDir.path() + QStringLiteral("/Project1.TMP/ZConnection1_debug.txt"));
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
    }

    TForm1& form() { return w->form(); }

    QTemporaryDir logDir;
    TestDatabase db;
    // Declared last and so destroyed first: the window goes before the database it is connected
    // to.
    std::unique_ptr<WindowFixture> w;
};

TEST_F(Executor, AStatementThatTouchesNoRowReturnsTrue)
{
    // Code 42 is not among 1, 7 and 8. The result true means that the server accepted the
    // statement, not that it changed a row.
    EXPECT_TRUE(form().ExecSql(QStringLiteral("DELETE FROM partner_kodok WHERE partner_kod_3 = 42")));
    EXPECT_EQ(mappingCodes(), (QStringList{"1", "7", "8"}));
    EXPECT_TRUE(statementQueries(form()).isEmpty());
}

// Committed as it runs: another session sees the change at once.
TEST_F(Executor, AStatementTakesEffectAtOnceWithoutDisturbingTheWindowsQueries)
{
    // The count is taken first so that it can be compared after both statements: running them must
    // neither close the window's list nor change it.
    const int listed = form().ZQuery_partner_3->RecordCount();
    EXPECT_TRUE(form().ExecSql(QStringLiteral("DELETE FROM partner_kodok WHERE partner_kod_3 = -5")));
    EXPECT_TRUE(form().ExecSql(QStringLiteral("DELETE FROM partner_kodok WHERE partner_kod_3 = 7")));
    EXPECT_EQ(mappingCodes(), (QStringList{"1", "8"}));
    EXPECT_FALSE(form().ZConnection1->inTransaction());
    EXPECT_TRUE(form().ZQuery_partner_3->Active());
    EXPECT_EQ(form().ZQuery_partner_3->RecordCount(), listed);
}

// The lines form one statement, joined by line breaks.
TEST_F(Executor, LinesAreOneStatement)
{
    EXPECT_TRUE(
        form().ExecSqlLines({QStringLiteral("DELETE FROM partner_kodok"), QStringLiteral("WHERE partner_kod_3 = 7"),
                             QStringLiteral("   OR partner_kod_3 = 8")},
                            form().ZConnection1));
    // Shows that all three lines took part: the first alone would empty the table, and the first
    // two would leave 8 behind.
    EXPECT_EQ(mappingCodes(), QStringList{"1"});
}

TEST_F(Executor, ExecSqlOnRunsOnTheGivenConnection)
{
    TestDatabase other;
    // Code 7 exists in both databases, so a statement sent over the wrong connection would show in
    // mappingCodes.
    other.exec(QStringLiteral("INSERT INTO partner_kodok VALUES (7, 'Másik', 0, NULL)"));
    TZConnection second;
    second.setObjectName(QStringLiteral("ZConnection2"));
    second.HostName = server().host;
    second.Port = server().port;
    second.Database = other.name();
    second.PassFile = server().passfile;
    second.Connect();

    EXPECT_TRUE(form().ExecSqlOn(QStringLiteral("DELETE FROM partner_kodok WHERE partner_kod_3 = 7"), &second));
    EXPECT_EQ(other.scalar(QStringLiteral("SELECT count(*) FROM partner_kodok")), QStringLiteral("0"));
    EXPECT_EQ(mappingCodes(), (QStringList{"1", "7", "8"}));
}

struct Rejected {
    const char* name;
    const char* sql;
    const char* sqlState;
    const char* serverText;
};

void PrintTo(const Rejected& r, std::ostream* os)
{
    *os << r.name;
}

// Takes the window and database from Executor and adds only the parameter.
class ExecutorRejected : public Executor, public testing::WithParamInterface<Rejected> {};

TEST_P(ExecutorRejected, TheErrorReachesTheCallerAndTheNextCallWorksUnderTheSameName)
{
    const Rejected& c = GetParam();
    // Compared after the error: a rejected statement must leave the window's open list alone.
    const int listed = form().ZQuery_partner_3->RecordCount();
    try {
        form().ExecSql(QString::fromUtf8(c.sql));
        ADD_FAILURE() << "no error";
    } catch (const EZSQLException& e) {
        EXPECT_EQ(e.sqlState(), QString::fromLatin1(c.sqlState));
        EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.serverText))) << e.message().toStdString();
    }
    // The short-lived query has to go on the error path too, otherwise it would stay on the form
    // under its name.
    EXPECT_TRUE(statementQueries(form()).isEmpty());
    EXPECT_FALSE(form().ZConnection1->inTransaction());
    EXPECT_EQ(form().ZQuery_partner_3->RecordCount(), listed);

    // Runs on the same connection straight after the error, which shows that the rejected
    // statement left the session usable.
    EXPECT_TRUE(form().ExecSql(QStringLiteral("DELETE FROM partner_kodok WHERE partner_kod_3 = 7")));
    EXPECT_EQ(mappingCodes(), (QStringList{"1", "8"}));
    EXPECT_TRUE(statementQueries(form()).isEmpty());
}

// "Constraint" relies on SetUp, which has already inserted partner_3 with kod 1, so the second
// insert breaks the primary key. An empty first argument means that the test names get no prefix.
INSTANTIATE_TEST_SUITE_P(, ExecutorRejected,
                         testing::Values(Rejected{"MissingTable", "DELETE FROM partner_kodok_x WHERE partner_kod_3 = 1",
                                                  "42P01", "partner_kodok_x"},
                                         Rejected{"Syntax", "DELETE FROM partner_kodok WHERE", "42601", "syntax"},
                                         Rejected{"Constraint", "INSERT INTO partner_3 (kod, nev) VALUES (1, 'Alfa')",
                                                  "23505", "partner_3_pkey"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The check runs on the statement query itself: its log lines carry the name
// ExecSQLSQL, and a dead connection is brought back before the statement is sent.
TEST_F(Executor, AClosedConnectionIsReconnectedUnderTheNameExecSQLSQL)
{
    // Closes the window's own connection, so the statement can take effect only if ExecSql opens
    // it again first.
    form().ZConnection1->Disconnect();
    EXPECT_TRUE(form().ExecSql(QStringLiteral("DELETE FROM partner_kodok WHERE partner_kod_3 = 8")));
    EXPECT_EQ(mappingCodes(), (QStringList{"1", "7"}));
    const QString text = log();
    EXPECT_TRUE(text.contains(QStringLiteral("--- ExecSQLSQL: TZQuery : Reconnect cycle starting now.\r\n")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("--- ExecSQLSQL: TZQuery : The reconnection process was successful.\r\n")))
        << text.toStdString();
    EXPECT_TRUE(statementQueries(form()).isEmpty());
}

TEST_F(Executor, AServerCheckThatGivesUpSendsNothingAndRaisesPingServerError)
{
    form().ZConnection1->Disconnect();
    // Every reading of the clock is 40 s after the one before: the budget is gone at once.
    Clock::setOverride([t = qint64(0)]() mutable { return t += 40000; });
    // The readings run 40000, 80000 and so on, because the lambda keeps its own t between calls.
    // The check gives up before the statement is sent, so row 8 must still be there.
    EXPECT_THROW(form().ExecSql(QStringLiteral("DELETE FROM partner_kodok WHERE partner_kod_3 = 8")), EPingServerError);
    // The real clock has to be back before the second attempt, or its server check would give up
    // in the same way.
    Clock::setOverride({});
    EXPECT_EQ(mappingCodes(), (QStringList{"1", "7", "8"}));
    EXPECT_TRUE(statementQueries(form()).isEmpty());
    EXPECT_TRUE(log().contains(QStringLiteral("--- ExecSQLSQL: TZQuery : PingServer error!\r\n")));

    // The connection is still to be reopened here. Success shows that a check that gave up does
    // not stop a later one from reconnecting.
    EXPECT_TRUE(form().ExecSql(QStringLiteral("DELETE FROM partner_kodok WHERE partner_kod_3 = 8")));
    EXPECT_EQ(mappingCodes(), (QStringList{"1", "7"}));
}

} // namespace
