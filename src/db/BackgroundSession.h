#pragma once

#include "db/DbSession.h"
#include "db/Errors.h"
#include "db/ResultSet.h"
#include "db/ServerAddress.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

// One row of a statement read on a background session. Texts come decoded as the session
// receives them: UTF-8, or Windows-1250 bytes (a session in the window's code page, or an
// SQL_ASCII database, which sends its bytes as stored).
class BackgroundRow {
public:
    BackgroundRow(const ResultSet& result, int row, bool win1250Bytes) : r_(&result), row_(row), win1250_(win1250Bytes)
    {
    }
    int columns() const;
    QString columnName(int col) const;
    int column(const char* name) const; // -1 when there is none of that name
    bool isNull(int col) const;
    // NULL reads as ""; a byte Windows-1250 leaves undefined reads as U+FFFD.
    QString text(int col) const;
    // As text, but such a byte raises EEncodingError.
    QString strictText(int col) const;
    long long integer(int col) const;               // NULL reads as 0
    std::optional<QByteArray> bytea(int col) const; // a bytea value's bytes; NULL as nullopt

private:
    const ResultSet* r_;
    int row_;
    bool win1250_;
};

// A session of its own beside the window's connection, for work that reads off the window's
// thread (and for the window's own reads that must not touch its connection): a REPEATABLE
// READ READ ONLY snapshot, begun by open() and ended with the session by close() or the
// destructor, nothing written. Rows are fetched through a cursor in blocks. No statement waits
// longer than the lock limit for a lock another session holds.
//
// A job may also write its own small data on it (the learned weights, which are no pair and
// touch no mapping table): open(Transaction::Write) begins one READ WRITE transaction at READ
// COMMITTED, execute() runs its statements and commit() ends it; closed without commit(),
// nothing of it stays. Pairs and decisions are never written here: they go through the
// window's connection.
//
// cancel() may be called from any thread: it ends the connect or the statement in hand (the
// server cancels it) and makes every later call raise cancelledError(). A request that
// reaches the server between two statements ends nothing; WorkerThread repeats it until the
// work has returned.
class BackgroundSession {
public:
    // How the session receives text. Utf8: no stored character has to fit a code page (an
    // SQL_ASCII database, which converts nothing, sends its bytes as stored). WindowCodePage:
    // Windows-1250 bytes, exactly as the window's lists receive them.
    enum class Texts { Utf8, WindowCodePage };
    struct Options {
        QString applicationName; // how the server lists the session
        Texts texts = Texts::Utf8;
        int lockTimeoutMs = 10000;
    };

    static constexpr int kBlockRows = 20000;
    static constexpr int kConnectTimeoutSeconds = 10;
    // The SQLSTATE of a failed connect: 08001, the server could not be reached (no server, wrong
    // host or port, or refused before any password); 08004, it refused the session at or after
    // the password (wrong or missing password, no such database or user).
    static inline const QString kUnreachableState = QStringLiteral("08001");
    static inline const QString kRefusedState = QStringLiteral("08004");

    BackgroundSession(const ServerAddress& at, Options options);
    ~BackgroundSession();
    BackgroundSession(const BackgroundSession&) = delete;
    BackgroundSession& operator=(const BackgroundSession&) = delete;

    // What open() begins: the read-only snapshot, or a transaction that writes.
    enum class Transaction { Snapshot, Write };

    // Connects and begins the snapshot (or the writing transaction). Raises EZSQLException on
    // failure (a failed connect with kUnreachableState or kRefusedState).
    void open(Transaction transaction = Transaction::Snapshot);
    // Ends the snapshot and the session; nothing was written. Later statements raise. The
    // rollback's answer is awaited (unless a statement is in hand on another thread), so that
    // the server no longer counts the session as in a transaction when this returns: nothing
    // holds the snapshot, and keeps vacuum or an index build waiting, once its reads are done.
    void close();
    bool isOpen() const;
    // When the snapshot's transaction began, by the server's clock.
    QDateTime snapshotTime();
    const ServerAddress& address() const { return at_; }
    // The database stores bytes without an encoding (SQL_ASCII).
    bool legacyBytes() const { return legacyBytes_; }
    // The server process serving the session; 0 when it is not open.
    int backendPid() const;

    // Runs a statement; every row goes to onRow. Raises EZSQLException (cancelled: isCancelled()).
    void each(const QString& sql, const std::function<void(const BackgroundRow&)>& onRow);
    // The same with values bound to $1, $2, ... (text in the session's encoding; nullopt is NULL).
    void each(const QString& sql, const std::vector<std::optional<QByteArray>>& params,
              const std::function<void(const BackgroundRow&)>& onRow);
    // The first column of the first row as an integer.
    long long scalar(const QString& sql);
    // Whether a table (or another relation) of this name exists in the snapshot.
    bool relationExists(const QString& name);
    // Whether the session's user may run statements of these privileges ("SELECT", "SELECT,
    // INSERT", ...: all of them) on the table; false when there is no such table.
    bool tableAllows(const QString& name, const QString& privileges);

    // A statement whose rows are not read, with values bound to $1, $2, ... (a write of the
    // Write transaction). Raises EZSQLException.
    void execute(const QString& sql, const std::vector<std::optional<QByteArray>>& params = {});
    // Commits the Write transaction and closes the session. Raises EZSQLException when the
    // server refused the commit or did not answer it (then it may or may not have stored it).
    void commit();

    // Every statement each() and scalar() ran, in order (for measuring them elsewhere).
    const std::vector<QString>& statements() const { return statements_; }

    // Thread-safe: ends the connect or the statement in hand and every later one.
    void cancel();
    bool isCancelled() const;

private:
    void connect();
    // One statement, its result succeeded; raises otherwise.
    ResultSet run(const QByteArray& sql, const std::vector<std::optional<QByteArray>>* params = nullptr);
    [[noreturn]] void raise(const ResultSet& r);

    ServerAddress at_;
    Options options_;
    std::unique_ptr<DbSession> session_;
    DbSession::Canceller canceller_; // made on the session's thread, used by cancel() from any
    bool legacyBytes_ = false;
    int cursors_ = 0;
    std::vector<QString> statements_;
    mutable std::mutex mutex_; // guards session_ and canceller_ against cancel(), and the flags
    bool cancelled_ = false;
    bool inStatement_ = false;
};
