// The session's one wait loop serves statements and the server check alike: a deadline
// withdraws the command through the server's cancel request, a cancel from the caller either
// asks the server to stop the command or ends the wait at once, and the session stays usable.

#include "DbTestFixture.h"

#include "db/DbSession.h"
#include "db/EventLoopWait.h"
#include "db/PgHandles.h"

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
        ASSERT_TRUE(session.open(a, {})) << qPrintable(session.failureText());
    }

    DbSession::Outcome run(const char* sql, const DbSession::Wait& wait) { return session.run(sql, wait); }

    // The session answers a plain statement after whatever came before.
    void expectUsable()
    {
        session.waitForPendingCancel();
        const DbSession::Outcome out = run("SELECT 7", {});
        ASSERT_EQ(out.status, DbSession::Status::Done);
        ASSERT_FALSE(out.result.isNull());
        EXPECT_EQ(out.result.kind(), ResultSet::Kind::Rows);
        EXPECT_EQ(out.result.integer(0, 0), 7);
        EXPECT_FALSE(session.inFlight());
    }

    testsupport::TestDatabase db;
    DbSession session;
};

TEST_F(SessionTest, AnsweredCommandKeepsItsLastResult)
{
    const DbSession::Outcome out = run("SELECT 1; SELECT 2", {});
    EXPECT_EQ(out.status, DbSession::Status::Done);
    ASSERT_FALSE(out.result.isNull());
    EXPECT_EQ(out.result.integer(0, 0), 2);
}

// The window's commands (sent without blocking) and a background session's (blocking) end the
// same ways, and their results read alike.
TEST_F(SessionTest, BothWaysOfRunningACommandTellHowItEnded)
{
    struct Case {
        const char* sql;
        ResultSet::Kind kind;
        const char* state;
    };
    const Case cases[] = {
        {"SELECT 1", ResultSet::Kind::Rows, ""},
        {"SET lock_timeout = 1000", ResultSet::Kind::Command, ""},
        {"", ResultSet::Kind::EmptyQuery, ""},
        {"SELECT 1/0", ResultSet::Kind::Error, "22012"},
        {"SELECT * FROM nincs_ilyen_tabla", ResultSet::Kind::Error, "42P01"},
    };
    for (const Case& c : cases) {
        const ResultSet sent = run(c.sql, {}).result;
        const ResultSet blocked = session.exec(c.sql);
        for (const ResultSet* r : {&sent, &blocked}) {
            EXPECT_EQ(r->kind(), c.kind) << c.sql;
            EXPECT_EQ(r->errorState(), QString::fromLatin1(c.state)) << c.sql;
            EXPECT_EQ(QByteArray(r->errorMessage()).isEmpty(), c.kind != ResultSet::Kind::Error) << c.sql;
        }
    }
    // Bound values, NULL among them, both ways.
    const std::vector<SqlParam> params{QByteArray("41"), std::nullopt};
    const QByteArray sql = "SELECT $1::int + 1, $2::text IS NULL";
    const ResultSet sent = session.runBound(sql, params, {}).result;
    const ResultSet blocked = session.execBound(sql, params);
    for (const ResultSet* r : {&sent, &blocked}) {
        ASSERT_EQ(r->kind(), ResultSet::Kind::Rows);
        EXPECT_EQ(r->integer(0, 0), 42);
        EXPECT_TRUE(r->boolean(0, 1));
    }
    // A result that never came reads as a failure without a state.
    EXPECT_EQ(ResultSet().kind(), ResultSet::Kind::Error);
    EXPECT_EQ(ResultSet().errorState(), QString());
    expectUsable();
}

TEST_F(SessionTest, AnErrorResultTakesPrecedenceOverTheOnesAfterIt)
{
    const DbSession::Outcome out = run("SELECT 1/0", {});
    EXPECT_EQ(out.status, DbSession::Status::Done);
    EXPECT_EQ(out.result.kind(), ResultSet::Kind::Error);
    EXPECT_EQ(out.result.errorState(), QStringLiteral("22012"));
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
    for (ResultSet r(PQgetResult(session.raw())); !r.isNull(); r = ResultSet(PQgetResult(session.raw())))
        if (r.kind() == ResultSet::Kind::Error) state = r.errorState();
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
    EXPECT_EQ(out.result.errorState(), QStringLiteral("57014"));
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
    EXPECT_TRUE(out.result.isNull());
}

TEST_F(SessionTest, AClosedSessionRunsNothing)
{
    session.close();
    const DbSession::Outcome out = run("SELECT 1", {});
    EXPECT_EQ(out.status, DbSession::Status::Broken);
    EXPECT_TRUE(out.result.isNull());
}

} // namespace
