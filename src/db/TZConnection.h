#pragma once

#include "db/Errors.h"
#include "db/ResultSet.h"
#include "db/ServerAddress.h"
#include "db/SessionSetup.h"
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

// One bound parameter value as the server receives it (Windows-1250 text), or NULL.
using SqlParam = std::optional<QByteArray>;

// The connection to the one PostgreSQL database. Auto-commit, no login dialog,
// client encoding WIN1250; text crosses this boundary only through the strict codec.
class TZConnection : public QObject {
    Q_OBJECT
public:
    enum class PingResult { Ok, Failed, TimedOut };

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
    void Connect();
    // Does nothing when not connected. Closes every query of the connection
    // (their errors ignored), then the session.
    void Disconnect();
    bool Connected() const;
    // Each query's changed or added row, before the session goes (see TZQuery::CheckBrowseMode;
    // cannotWrite says why nothing can be written now). May raise EAbort.
    void CheckBrowseMode(bool askAgain = false);
    bool hasHeldRow() const; // a query holds a row not yet written
    void CheckBrowseMode(const EZSQLException& cannotWrite);

    // Empty command, sent without blocking; on no result or a bad session, one
    // reset and a second try. Waits for each answer at most waitMs; when that
    // passes the command is cancelled and the result is TimedOut. A failed or timed
    // out ping leaves the session to the caller, which settles the rows not yet
    // written in the lists before it drops the session.
    PingResult Ping(int waitMs);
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
    ResultSet execute(const QByteArray& sql, const std::vector<SqlParam>& params = {});
    ResultSet execute(const QString& sql, const std::vector<SqlParam>& params = {});

    // Counts sessions: a new value after every successful connect. A transaction
    // knows it is gone when the session it began on is no longer the current one.
    quint64 sessionId() const { return sessionId_; }
    bool lastConnectSetEncoding() const { return lastConnectSetEncoding_; }
    QString reportedClientEncoding() const;
    int backendPid() const;
    bool inTransaction() const;

    // A table's columns and primary key as the catalog describes them, asked once per session
    // (when a row of it is first written). oid 0: no such table.
    using TableColumn = TableCatalog::TableColumn;
    using TableShape = TableCatalog::TableShape;
    TableShape tableShape(const QString& table);

    // Waiting on the server. While a statement, a connect or a reconnect cycle waits, the
    // application's event loop keeps running (the window repaints); busyStarted and busyEnded
    // mark the outermost such wait, so that the application can hold back input meanwhile.
    bool isBusy() const { return busyDepth_ > 0; }
    bool cancelRequested() const { return cancelRequested_; }
    // Ends the wait in progress: a running statement through the server's cancel request,
    // sent from a helper thread; a connect by giving it up. The call that waited raises
    // cancelledError(). Does nothing when nothing waits.
    void requestCancel();
    static EZSQLException cancelledError(bool connecting = false);
    static bool isCancel(const EZSQLException& e);

    // Marks a wait on the server (nestable); the reconnect cycle holds one for its whole run.
    class BusyScope {
    public:
        explicit BusyScope(TZConnection& c);
        ~BusyScope();
        BusyScope(const BusyScope&) = delete;
        BusyScope& operator=(const BusyScope&) = delete;

    private:
        TZConnection& c_;
    };

    // A transaction guard marks the session its work belongs to; while it is
    // alive no statement may run on a later session (its transaction is gone).
    void pushGuardSession(quint64 session) { guardSessions_.push_back(session); }
    void popGuardSession()
    {
        if (!guardSessions_.empty()) guardSessions_.pop_back();
    }
    bool inGuardedWork() const { return !guardSessions_.empty(); }
    // The error for a statement that would run on a session other than its transaction's.
    static EZSQLException lostSessionError();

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
