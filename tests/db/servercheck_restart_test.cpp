// The server check against a server that really goes away: stopped and started
// again, kept down, or with the session's backend frozen by SIGSTOP.

#include "ServerCheckFixture.h"

#include "db/Errors.h"

#include <chrono>
#include <csignal>
#include <future>
#include <thread>

#include <sys/types.h>

using namespace servercheck;
using namespace std::chrono_literals;

namespace {

// Lets a frozen backend run again on every way out of the test.
class BackendResumer {
public:
    explicit BackendResumer(pid_t pid) : pid_(pid) {}
    ~BackendResumer()
    {
        if (pid_ > 0) ::kill(pid_, SIGCONT);
    }
    BackendResumer(const BackendResumer&) = delete;
    BackendResumer& operator=(const BackendResumer&) = delete;

private:
    pid_t pid_;
};

class ServerCheckRestartTest : public ServerCheckFixture {
protected:
    void TearDown() override
    {
        if (serverStopped) {
            try {
                testsupport::runServerScript({QStringLiteral("start-again")});
            } catch (const std::exception& e) {
                ADD_FAILURE() << e.what();
            }
        }
        ServerCheckFixture::TearDown();
    }

    void stopServer()
    {
        testsupport::runServerScript({QStringLiteral("stop-immediate")});
        serverStopped = true;
    }

    bool serverStopped = false;
};

TEST_F(ServerCheckRestartTest, ServerBackWithinTheBudgetReconnectsAndClosesTheOtherQueries)
{
    TZQuery& a = openFirstQuery();
    const quint64 session = conn->sessionId();
    stopServer();
    auto starter = std::async(std::launch::async, [] {
        std::this_thread::sleep_for(1s);
        testsupport::runServerScript({QStringLiteral("start-again")});
    });

    TZQuery& b = makeQuery(QStringLiteral("ZQuery_partner_3"));
    // The server's start on a loaded two-core machine may take long; the budget only
    // has to outlast it (the test's own time limit is the outer bound).
    b.PingServerTimeout = 90;
    bool aActiveWhenBOpened = true;
    b.AfterOpen = [&](TZQuery&) { aActiveWhenBOpened = a.Active(); };
    EXPECT_NO_THROW(b.Open());
    ASSERT_NO_THROW(starter.get());
    serverStopped = false;

    const QStringList log = logMessages();
    ASSERT_GE(log.size(), 3) << log.join(u'|').toStdString();
    EXPECT_EQ(log.first(), kCycleStart); // a dead session is no slow ping
    EXPECT_EQ(log.last(), kReconnected);
    EXPECT_EQ(log.mid(1, log.size() - 2), QStringList(log.size() - 2, kUnsuccessful));
    EXPECT_EQ(connectAttempts, log.size() - 1); // every attempt but the last failed

    EXPECT_TRUE(b.Active());
    EXPECT_EQ(b.RecordCount(), 3);
    EXPECT_NE(conn->sessionId(), session);
    EXPECT_FALSE(aActiveWhenBOpened);
    EXPECT_FALSE(a.Active());
    EXPECT_EQ(cycleMarks, kCycleMarked);
}

TEST_F(ServerCheckRestartTest, ServerKeptDownGivesUpAfterTheBudgetWithFewAttempts)
{
    TZQuery& a = openFirstQuery();
    stopServer();

    TZQuery& b = makeQuery(QStringLiteral("ZQuery_partner_3"));
    b.PingServerTimeout = 3;
    try {
        b.Open();
        ADD_FAILURE() << "the open succeeded without a server";
    } catch (const EPingServerError& e) {
        EXPECT_EQ(e.message(), kGaveUp);
    }

    const QStringList log = logMessages();
    ASSERT_GE(log.size(), 3) << log.join(u'|').toStdString();
    EXPECT_EQ(log.first(), kCycleStart);
    EXPECT_EQ(log.last(), kGaveUp);
    const qsizetype unsuccessful = log.size() - 2;
    EXPECT_EQ(log.mid(1, unsuccessful), QStringList(unsuccessful, kUnsuccessful));
    // Refusals come back at once; the pause between attempts keeps their number small.
    EXPECT_LT(unsuccessful, 10);
    EXPECT_EQ(connectAttempts, unsuccessful);

    EXPECT_FALSE(conn->Connected());
    EXPECT_FALSE(a.Active());
    EXPECT_FALSE(b.Active());
    EXPECT_EQ(cycleMarks, kCycleMarked);
}

TEST_F(ServerCheckRestartTest, FrozenBackendPingIsWithdrawnAtItsDeadline)
{
    conn->Connect();
    const int pid = conn->backendPid();
    ASSERT_GT(pid, 0);
    ASSERT_EQ(::kill(pid, SIGSTOP), 0);
    BackendResumer resumer(pid);

    EXPECT_EQ(conn->Ping(300), TZConnection::PingResult::TimedOut);
    EXPECT_TRUE(conn->Connected()); // the caller decides what becomes of the session
    conn->Disconnect();
    EXPECT_FALSE(conn->Connected());
}

TEST_F(ServerCheckRestartTest, PingThatNeverAnswersCountsAsSlowAndTheOpenGoesOnOverANewSession)
{
    TZQuery::setPingThresholdMs(500);
    TZQuery& a = openFirstQuery();
    const int pid = conn->backendPid();
    ASSERT_GT(pid, 0);
    ASSERT_EQ(::kill(pid, SIGSTOP), 0);
    BackendResumer resumer(pid);

    TZQuery& b = makeQuery(QStringLiteral("ZQuery_partner_3"));
    b.PingServerTimeout = 5;
    EXPECT_NO_THROW(b.Open());

    EXPECT_EQ(logMessages(), (QStringList{kPingTimeout, kCycleStart, kReconnected}));
    EXPECT_TRUE(b.Active());
    EXPECT_EQ(b.RecordCount(), 3);
    EXPECT_NE(conn->backendPid(), pid);
    EXPECT_FALSE(a.Active());
    EXPECT_EQ(cycleMarks, kCycleMarked);
}

} // namespace
