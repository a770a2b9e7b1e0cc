// The session's one wait loop serves statements and the server check alike: a deadline
// withdraws the command through the server's cancel request, a cancel from the caller either
// asks the server to stop the command or ends the wait at once, and the session stays usable.

#include "DbTestFixture.h"

#include "db/DbSession.h"
#include "db/EventLoopWait.h"
#include "db/SessionSetup.h"

#include <QElapsedTimer>

using namespace dbtest;

namespace {

class SessionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ServerAddress a;
        a.host = QStringLiteral("127.0.0.1");
        a.port = testsupport::server().port;
        a.database = db.name();
        a.passFile = testsupport::server().passfile;
        ASSERT_TRUE(session.open(SessionSetup::connectParameters(a), {})) << qPrintable(session.failureText());
    }

    DbSession::Outcome run(const char* sql, const DbSession::Wait& wait)
    {
        return session.run([sql](PGconn* c) { return PQsendQuery(c, sql); }, wait);
    }

    QString sqlState(const DbSession::Outcome& out) const
    {
        return out.result ? QString::fromLatin1(PQresultErrorField(out.result.get(), PG_DIAG_SQLSTATE)) : QString();
    }

    // The session answers a plain statement after whatever came before.
    void expectUsable()
    {
        session.waitForPendingCancel();
        const DbSession::Outcome out = run("SELECT 7", {});
        ASSERT_EQ(out.status, DbSession::Status::Done);
        ASSERT_TRUE(out.result);
        EXPECT_EQ(PQresultStatus(out.result.get()), PGRES_TUPLES_OK);
        EXPECT_STREQ(PQgetvalue(out.result.get(), 0, 0), "7");
        EXPECT_FALSE(session.inFlight());
    }

    testsupport::TestDatabase db;
    DbSession session;
};

TEST_F(SessionTest, AnsweredCommandKeepsItsLastResult)
{
    const DbSession::Outcome out = run("SELECT 1; SELECT 2", {});
    EXPECT_EQ(out.status, DbSession::Status::Done);
    ASSERT_TRUE(out.result);
    EXPECT_STREQ(PQgetvalue(out.result.get(), 0, 0), "2");
}

TEST_F(SessionTest, AnErrorResultTakesPrecedenceOverTheOnesAfterIt)
{
    const DbSession::Outcome out = run("SELECT 1/0", {});
    EXPECT_EQ(out.status, DbSession::Status::Done);
    EXPECT_EQ(sqlState(out), QStringLiteral("22012"));
    expectUsable();
}

TEST_F(SessionTest, DeadlineWithdrawsTheCommandOnTheServer)
{
    DbSession::Wait wait;
    wait.deadlineMs = EventLoopWait::steadyMs() + 300;
    QElapsedTimer clock;
    clock.start();
    const DbSession::Outcome out = run("SELECT pg_sleep(30)", wait);
    EXPECT_EQ(out.status, DbSession::Status::TimedOut);
    EXPECT_LT(clock.elapsed(), 20000);
    // The cancel request ended the sleep: the rest of its answer is read, then the
    // session works on.
    QString state;
    while (PGresult* r = PQgetResult(session.raw())) {
        if (PQresultStatus(r) == PGRES_FATAL_ERROR)
            state = QString::fromLatin1(PQresultErrorField(r, PG_DIAG_SQLSTATE));
        PQclear(r);
    }
    EXPECT_EQ(state, QStringLiteral("57014"));
    expectUsable();
}

TEST_F(SessionTest, CallersCancelAsksTheServerToStopTheStatement)
{
    DbSession::Wait wait;
    QElapsedTimer clock;
    clock.start();
    wait.cancelled = [&clock] { return clock.elapsed() > 200; };
    const DbSession::Outcome out = run("SELECT pg_sleep(30)", wait);
    EXPECT_EQ(out.status, DbSession::Status::Done);
    EXPECT_EQ(sqlState(out), QStringLiteral("57014"));
    EXPECT_LT(clock.elapsed(), 20000);
    expectUsable();
}

TEST_F(SessionTest, CancelWithoutTheServerEndsTheWaitAtOnce)
{
    DbSession::Wait wait;
    wait.cancelOnServer = false;
    wait.cancelWhileSending = true;
    QElapsedTimer clock;
    clock.start();
    wait.cancelled = [&clock] { return clock.elapsed() > 200; };
    const DbSession::Outcome out = run("SELECT pg_sleep(2)", wait);
    EXPECT_EQ(out.status, DbSession::Status::Cancelled);
    EXPECT_LT(clock.elapsed(), 1900);
    EXPECT_FALSE(out.result);
}

TEST_F(SessionTest, AClosedSessionRunsNothing)
{
    session.close();
    const DbSession::Outcome out = run("SELECT 1", {});
    EXPECT_EQ(out.status, DbSession::Status::Broken);
    EXPECT_FALSE(out.result);
}

} // namespace
