// A transaction guard's COMMIT that gets no answer, only the end of the session, says so
// (ECommitUnanswered, SQLSTATE 08006) whether or not the server carried it out; a COMMIT that
// the server answers with a refusal is that refusal.

#include "DbTestFixture.h"

#include "db/TransactionGuard.h"
#include "support/CommitCutProxy.h"
#include "support/RawSession.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

using Cut = CommitCutProxy::Cut;

struct LostCommit {
    const char* name;
    Cut cut;
    const char* stored; // the row count afterwards
};

void PrintTo(const LostCommit& c, std::ostream* os)
{
    *os << c.name;
}

class UnansweredCommit : public testing::TestWithParam<LostCommit> {};

TEST_P(UnansweredCommit, RaisesTheLossAsUnansweredWhateverTheServerDid)
{
    TestDatabase db;
    CommitCutProxy proxy;
    TZConnection connection;
    dbtest::pointAt(connection, db);
    connection.Port = proxy.port();
    connection.PassFile = proxy.passFile();
    connection.Connect();
    proxy.arm(GetParam().cut, "INSERT INTO partner_3");

    QString state = QStringLiteral("none");
    {
        TransactionGuard transaction(connection);
        connection.execute(QStringLiteral("INSERT INTO partner_3 (kod, nev) VALUES (1, 'Alfa')"));
        try {
            transaction.Commit();
        } catch (const ECommitUnanswered& e) {
            state = e.sqlState();
        }
    }
    EXPECT_EQ(proxy.cuts(), 1);
    EXPECT_EQ(state, "08006");
    RawSession other(db);
    EXPECT_EQ(other.scalar("SELECT count(*) FROM partner_3"), GetParam().stored);
}

INSTANTIATE_TEST_SUITE_P(, UnansweredCommit,
                         testing::Values(LostCommit{"AfterTheServerHadIt", Cut::AfterCommit, "1"},
                                         LostCommit{"BeforeTheServerHadIt", Cut::InsteadOfCommit, "0"}),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(AnsweredCommit, ARefusedCommitIsTheServersRefusal)
{
    TestDatabase db;
    TZConnection connection;
    dbtest::pointAt(connection, db);
    connection.Connect();
    connection.execute(QStringLiteral("CREATE TEMP TABLE egyedi (k int UNIQUE DEFERRABLE INITIALLY DEFERRED)"));
    TransactionGuard transaction(connection);
    connection.execute(QStringLiteral("INSERT INTO egyedi VALUES (1), (1)"));
    QString state;
    try {
        transaction.Commit();
    } catch (const ECommitUnanswered&) {
        state = QStringLiteral("unanswered");
    } catch (const EZSQLException& e) {
        state = e.sqlState();
    }
    EXPECT_EQ(state, "23505");
    EXPECT_TRUE(connection.Connected());
}

} // namespace
