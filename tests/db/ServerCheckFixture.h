#pragma once
// Shared set-up of the server check tests: a cloned database with three partners,
// a connection named ZConnection1 to it, queries over partner_3, and the debug log
// redirected into a temporary folder so that each test reads only its own lines.

#include "db/Clock.h"
#include "db/DebugLog.h"
#include "db/TZConnection.h"
#include "db/TZQuery.h"
#include "support/TestDatabase.h"
#include "support/TestServer.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <memory>
#include <vector>

namespace servercheck {

inline const QString kPingTimeout = QStringLiteral("Ping timeout (>20sec)");
inline const QString kCycleStart = QStringLiteral("Reconnect cycle starting now.");
inline const QString kUnsuccessful = QStringLiteral("* reconnect: Unsuccessful");
inline const QString kGaveUp = QStringLiteral("PingServer error!");
inline const QString kReconnected = QStringLiteral("The reconnection process was successful.");
// The marks the connection gives around its reconnect cycle (the window shows the hourglass between them).
inline const QStringList kCycleMarked{QStringLiteral("started"), QStringLiteral("ended")};

// A clock that gives the readings in order and then keeps giving the last one.
inline std::function<qint64()> clockReadings(std::vector<qint64> readings)
{
    auto next = std::make_shared<size_t>(0);
    return [readings = std::move(readings), next] {
        const qint64 value = readings[std::min(*next, readings.size() - 1)];
        ++*next;
        return value;
    };
}

class ServerCheckFixture : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(logDir.isValid());
        DebugLog::setTempPathOverride(logDir.path());
        DebugLog::setProgramPathOverride(QStringLiteral("/opt/velta/Project1.exe"));

        db = std::make_unique<testsupport::TestDatabase>();
        db->exec(QStringLiteral("INSERT INTO partner_3 (kod, nev) VALUES "
                                "(1, 'Alfa Kft.'), (2, 'Béta Bt.'), (3, 'Gamma Zrt.')"));

        conn = std::make_unique<TZConnection>();
        conn->setObjectName(QStringLiteral("ZConnection1"));
        conn->HostName = QStringLiteral("127.0.0.1");
        conn->Port = testsupport::server().port;
        conn->Database = db->name();
        conn->PassFile = testsupport::server().passfile;
        conn->BeforeConnect = [this](TZConnection&) {
            ++connectAttempts;
            if (onBeforeConnect) onBeforeConnect();
        };
        QObject::connect(conn.get(), &TZConnection::reconnectStarted,
                         [this] { cycleMarks << QStringLiteral("started"); });
        QObject::connect(conn.get(), &TZConnection::reconnectEnded, [this] { cycleMarks << QStringLiteral("ended"); });
    }

    void TearDown() override
    {
        Clock::setOverride({});
        TZQuery::setPingThresholdMs(20000);
        DebugLog::setTempPathOverride(std::nullopt);
        DebugLog::setProgramPathOverride(std::nullopt);
    }

    TZQuery& makeQuery(const QString& name)
    {
        queries.push_back(std::make_unique<TZQuery>());
        TZQuery& q = *queries.back();
        q.setObjectName(name);
        q.setConnection(conn.get());
        q.SQL = QStringList{QStringLiteral("SELECT kod, nev FROM partner_3"), QStringLiteral("ORDER BY kod")};
        return q;
    }

    // A connected session with query A (over partner_4) open over it, opened through a healthy
    // check; the connect attempts are counted from here on.
    TZQuery& openFirstQuery()
    {
        conn->Connect();
        TZQuery& a = makeQuery(QStringLiteral("ZQuery_partner_4"));
        a.Open();
        connectAttempts = 0;
        return a;
    }

    QString logFile() const { return logDir.path() + QStringLiteral("/Project1.TMP/ZConnection1_debug.txt"); }

    QByteArray logBytes() const
    {
        QFile f(logFile());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // The message piece of every line, in order.
    QStringList logMessages() const
    {
        QStringList out;
        for (const QString& line : QString::fromLatin1(logBytes()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
            const qsizetype at = line.indexOf(QStringLiteral(": TZQuery : "));
            out << (at < 0 ? line : line.mid(at + 12));
        }
        return out;
    }

    QTemporaryDir logDir;
    std::unique_ptr<testsupport::TestDatabase> db;
    std::unique_ptr<TZConnection> conn;
    std::vector<std::unique_ptr<TZQuery>> queries;
    int connectAttempts = 0;
    std::function<void()> onBeforeConnect;
    QStringList cycleMarks;
};

} // namespace servercheck
