#pragma once

#include "db/Errors.h"
#include "db/ResultSet.h"
#include "db/ServerAddress.h"
#include "db/ServerLink.h"
#include "db/SessionSetup.h"
#include "db/SqlParam.h"
#include "db/SqlSession.h"
#include "db/TableCatalog.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class DbSession;
class NotificationListener;
class TZQuery;

// The connection to the one PostgreSQL database. Auto-commit, no login dialog,
// client encoding WIN1250; text crosses this boundary only through the strict codec.
// Its parts see it through narrow faces: the writers of rows and transactions as a
// SqlSession, the server check as a ServerLink, the table catalog as a SqlExecutor.
class TZConnection : public QObject, public SqlSession, public ServerLink {
    Q_OBJECT
public:
    // Bounded waits on a vanished peer and on other sessions' locks (see SessionSetup).
    static constexpr int kKeepaliveIdleSeconds = SessionSetup::kKeepaliveIdleSeconds;
    static constexpr int kKeepaliveIntervalSeconds = SessionSetup::kKeepaliveIntervalSeconds;
    static constexpr int kKeepaliveCount = SessionSetup::kKeepaliveCount;
    static constexpr int kTcpUserTimeoutMs = SessionSetup::kTcpUserTimeoutMs;
    static constexpr int kIdleInTransactionTimeoutMs = SessionSetup::kIdleInTransactionTimeoutMs;
    static constexpr int kLockTimeoutMs = SessionSetup::kLockTimeoutMs;

    explicit TZConnection(QObject* owner = nullptr);
    ~TZConnection() override;

    QString HostName = QStringLiteral("localhost");
    int Port = 0;
    QString Database = QStringLiteral("Veltaplexum_egyesit_Data");
    QString User = QStringLiteral("Veltaplexum_egyesit_User");
    QString PassFile; // libpq password file; empty: libpq's default
    QString ClientCodepage = QStringLiteral("WIN1250");
    std::function<void(TZConnection&)> BeforeConnect;
    // For measuring: called as each statement goes out (answered false) and when its answer
    // is in (answered true); a ping goes out as an empty statement.
    std::function<void(const QByteArray& sql, const std::vector<SqlParam>& params, bool answered)> StatementTrace;

    // HostName, Port, Database, User and PassFile together.
    ServerAddress address() const { return {HostName, Port, Database, User, PassFile}; }
    void setAddress(const ServerAddress& a)
    {
        HostName = a.host;
        Port = a.port;
        Database = a.database;
        User = a.user;
        PassFile = a.passFile;
    }

    // Does nothing when connected. Runs BeforeConnect, then opens the session.
    // Raises EZSQLException("SQL Error: <reason>") and stays closed on failure.
    void Connect() override;
    // Does nothing when not connected. Closes every query of the connection
    // (their errors ignored), then the session.
    void Disconnect() override;
    bool Connected() const override;
    // Each query's changed or added row, before a close the program starts on purpose (see
    // TZQuery::CheckBrowseMode). May raise EAbort.
    void CheckBrowseMode(bool askAgain = false);
    bool hasHeldRow() const; // a query holds a row not yet written
    // Before a reconnect drops the session: each query's row written, or kept apart (see ServerLink).
    void keepUnsavedRowsApart(bool sessionAnswers) override;

    // Empty command, sent without blocking; on no result or a bad session, one
    // reset and a second try. Waits for each answer at most waitMs; when that
    // passes the command is cancelled and the result is TimedOut. A failed or timed
    // out ping leaves the session to the caller, which settles the rows not yet
    // written in the lists before it drops the session.
    PingResult Ping(int waitMs) override;
    bool Ping(); // waits as long as it takes

    // The keyword/value pairs handed to libpq for the current settings (no password),
    // keepalives and the TCP user timeout included.
    static std::vector<std::pair<QString, QString>> connectParameters(const QString& host, int port,
                                                                      const QString& database, const QString& user,
                                                                      const QString& passFile)
    {
        return SessionSetup::connectParameters({host, port, database, user, passFile});
    }

    // Statement execution for the datasets. Raises EZSQLException carrying the SQLSTATE.
    ResultSet execute(const QByteArray& sql, const std::vector<SqlParam>& params = {}) override;
    using SqlExecutor::execute; // the statement as text

    // Counts sessions: a new value after every successful connect. A transaction
    // knows it is gone when the session it began on is no longer the current one.
    quint64 sessionId() const override { return sessionId_; }
    bool lastConnectSetEncoding() const { return lastConnectSetEncoding_; }
    QString reportedClientEncoding() const;
    int backendPid() const;
    bool inTransaction() const override;

    // A table's columns and primary key as the catalog describes them, asked once per session
    // (when a row of it is first written). oid 0: no such table.
    using TableColumn = TableCatalog::TableColumn;
    using TableShape = TableCatalog::TableShape;
    TableShape tableShape(const QString& table) override;

    // Waiting on the server. While a statement, a connect or a reconnect cycle waits, the
    // application's event loop keeps running (the window repaints); busyStarted and busyEnded
    // mark the outermost such wait, so that the application can hold back input meanwhile.
    bool isBusy() const { return busyDepth_ > 0; }
    bool cancelRequested() const override { return cancelRequested_; }
    // Ends the wait in progress: a running statement through the server's cancel request,
    // sent from a helper thread; a connect by giving it up. The call that waited raises
    // cancelledError(). Does nothing when nothing waits.
    void requestCancel();
    static EZSQLException cancelledError(bool connecting = false) { return dberror::cancelled(connecting); }
    static bool isCancel(const EZSQLException& e) { return dberror::isCancel(e); }

    // Marks a wait on the server (nestable); the server check holds one for its whole run.
    void beginBusy() override;
    void endBusy() override;

    // A transaction guard marks the session its work belongs to; while it is
    // alive no statement may run on a later session (its transaction is gone).
    void pushGuardSession(quint64 session) override { guardSessions_.push_back(session); }
    void popGuardSession() override
    {
        if (!guardSessions_.empty()) guardSessions_.pop_back();
    }
    bool inGuardedWork() const { return !guardSessions_.empty(); }
    // The error for a statement that would run on a session other than its transaction's.
    static EZSQLException lostSessionError() { return dberror::lostSession(); }

    // The reconnect cycle of the server check starts (true) and ends (false); see reconnectStarted.
    void reconnectCycle(bool running) override;

    void registerQuery(TZQuery* q);
    void unregisterQuery(TZQuery* q);

    // Listens on a notification channel: LISTEN is sent now when connected and
    // again on every new session (connect, reconnect, reset). Notifications are
    // read as they arrive on the socket, without blocking, and come out of
    // `notified` from the event loop, never from inside a statement.
    void listenTo(const QString& channel);
    // Every channel of listenTo is listened on in the current session.
    bool isListening() const;

signals:
    void busyStarted();
    void busyEnded();
    // The reconnect cycle runs between these two, which come on every way out of it: the window
    // shows the hourglass meanwhile.
    void reconnectStarted();
    void reconnectEnded();
    void notified(const QString& channel, const QString& payload, bool fromThisSession);

private:
    bool pingOnce(int waitMs, bool& timedOut);
    bool resetSession(); // PQreset plus the session settings; false: no usable session
    // Everything a new session needs, after every connect and every reset: the
    // client encoding, the keepalives, the idle-in-transaction limit and the lock limit.
    bool applySessionSettings();
    void dropSession();                     // closes every query of the connection, then the session
    void requireNoStatementRunning() const; // 55000 while a statement waits further up the stack

    std::unique_ptr<DbSession> session_;
    NotificationListener* listener_ = nullptr; // a child of this object
    TableCatalog catalog_;
    bool ready_ = false; // connected, the session's settings applied
    std::vector<TZQuery*> queries_;
    quint64 sessionId_ = 0;
    bool lastConnectSetEncoding_ = false;
    std::vector<quint64> guardSessions_;
    int busyDepth_ = 0;
    bool cancelRequested_ = false;
};
