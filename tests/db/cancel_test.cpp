// Waiting on the server keeps the event loop running, and a wait can be cancelled: a statement
// held by a lock through the server's cancel request, a connect to a server that never answers
// and a reconnect cycle by giving them up. Each ends with the cancel error (SQLSTATE 57014).

#include "DbTestFixture.h"

#include "db/DebugLog.h"
#include "db/Errors.h"
#include "support/WindowFixture.h"

#include <QElapsedTimer>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

using namespace dbtest;

namespace {

// Counts how often the event loop ran a 10 ms timer while a call waited.
class LoopTicks {
public:
    LoopTicks()
    {
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, [this] { ++ticks; });
        timer_.start();
    }
    int ticks = 0;

private:
    QTimer timer_;
};

// Runs call, pressing cancel on the connection after delayMs; returns the error raised.
template <class F>
EZSQLException cancelledAfter(TZConnection& connection, int delayMs, F call, qint64& tookMs)
{
    QTimer::singleShot(delayMs, [&connection] { connection.requestCancel(); });
    QElapsedTimer clock;
    clock.start();
    try {
        call();
    } catch (const EZSQLException& e) {
        tookMs = clock.elapsed();
        return e;
    }
    ADD_FAILURE() << "the call was not cancelled";
    return EZSQLException(QString());
}

class CancelTest : public ConnectedTest {};

// A TCP port on 127.0.0.1 that takes connections and never says a word.
class SilentServer {
public:
    SilentServer()
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(fd_, 8) != 0 || ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            throw std::runtime_error("cannot listen on 127.0.0.1");
        port_ = ntohs(address.sin_port);
    }
    ~SilentServer() { ::close(fd_); }
    SilentServer(const SilentServer&) = delete;
    SilentServer& operator=(const SilentServer&) = delete;
    int port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
};

} // namespace

TEST_F(CancelTest, StatementHeldByALockIsCancelledWhileTheEventLoopRuns)
{
    db.exec(QStringLiteral("INSERT INTO partner_3 VALUES (1, 'Alfa')"));
    TZConnection locker;
    pointAt(locker, db);
    locker.Connect();
    locker.execute(QStringLiteral("BEGIN"));
    locker.execute(QStringLiteral("LOCK TABLE partner_3 IN ACCESS EXCLUSIVE MODE"));

    int started = 0, ended = 0;
    QObject::connect(&connection, &TZConnection::busyStarted, [&] { ++started; });
    QObject::connect(&connection, &TZConnection::busyEnded, [&] { ++ended; });
    TZQuery query;
    attach(query, {QStringLiteral("SELECT kod, nev FROM partner_3")});

    LoopTicks loop;
    qint64 took = 0;
    const EZSQLException e = cancelledAfter(
        connection, 300, [&] { query.Open(); }, took);
    EXPECT_EQ(e.sqlState(), QStringLiteral("57014"));
    EXPECT_EQ(e.message(), QStringLiteral("A lekérdezés megszakítva (Esc)."));
    EXPECT_FALSE(query.Active());
    EXPECT_GE(loop.ticks, 10) << "the event loop did not run while the statement waited";
    EXPECT_GE(started, 1);
    EXPECT_EQ(started, ended);
    EXPECT_FALSE(connection.isBusy());
    // The server ended the statement: the session is still there and works once the lock is gone.
    ASSERT_TRUE(connection.Connected());
    locker.execute(QStringLiteral("ROLLBACK"));
    query.Open();
    EXPECT_EQ(query.RecordCount(), 1);
}

TEST_F(CancelTest, CancelledWriteInsideATransactionLeavesTheTableAsItWas)
{
    db.exec(QStringLiteral("INSERT INTO partner_kodok VALUES (1, 'a', 2, 'b'), (3, 'c', 4, 'd')"));
    TZConnection locker;
    pointAt(locker, db);
    locker.Connect();
    locker.execute(QStringLiteral("BEGIN"));
    locker.execute(QStringLiteral("SELECT 1 FROM partner_kodok WHERE partner_kod_3 = 3 FOR UPDATE"));

    qint64 took = 0;
    const EZSQLException e = cancelledAfter(
        connection, 300,
        [&] {
            connection.execute(QStringLiteral("BEGIN"));
            connection.execute(QStringLiteral("DELETE FROM partner_kodok WHERE partner_kod_3 = 1"));
            connection.execute(QStringLiteral("DELETE FROM partner_kodok WHERE partner_kod_3 = 3")); // waits
        },
        took);
    EXPECT_EQ(e.sqlState(), QStringLiteral("57014"));
    // The next statement is not hit by a late cancel request.
    connection.execute(QStringLiteral("ROLLBACK"));
    locker.execute(QStringLiteral("ROLLBACK"));
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT count(*) FROM partner_kodok")), QStringLiteral("2"));
}

TEST(CancelConnect, ConnectToAServerThatNeverAnswersIsGivenUp)
{
    SilentServer silent;
    TZConnection connection;
    connection.HostName = QStringLiteral("127.0.0.1");
    connection.Port = silent.port();
    connection.Database = QStringLiteral("Veltaplexum_egyesit_Data");

    LoopTicks loop;
    qint64 took = 0;
    const EZSQLException e = cancelledAfter(
        connection, 300, [&] { connection.Connect(); }, took);
    EXPECT_EQ(e.sqlState(), QStringLiteral("57014"));
    EXPECT_EQ(e.message(), QStringLiteral("A kapcsolódás megszakítva (Esc)."));
    EXPECT_FALSE(connection.Connected());
    EXPECT_GE(loop.ticks, 10);
    EXPECT_LT(took, 5000);
}

TEST(CancelConnect, ReconnectCycleEndsAsAFailedOne)
{
    TZConnection connection;
    connection.setObjectName(QStringLiteral("ZConnection_cancel_test"));
    connection.HostName = QStringLiteral("127.0.0.1");
    connection.Port = testsupport::portWithoutServer();
    TZQuery query;
    query.setObjectName(QStringLiteral("ZQuery_partner_3"));
    query.setConnection(&connection);

    LoopTicks loop;
    qint64 took = 0;
    const EZSQLException e = cancelledAfter(
        connection, 600, [&] { query.PingServerAndReconnect(); }, took);
    EXPECT_EQ(e.sqlState(), QStringLiteral("57014"));
    EXPECT_FALSE(connection.Connected());
    EXPECT_LT(took, 5000) << "the 30 s budget was not cut short";
    EXPECT_GE(loop.ticks, 20);
}
