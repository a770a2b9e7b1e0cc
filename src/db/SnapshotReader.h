#pragma once

#include "db/Errors.h"
#include "db/ServerAddress.h"

#include <QDateTime>
#include <QString>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

struct pg_conn;
struct pg_result;
struct pg_cancel;

// Where a snapshot reads from: the same server, database and user as the window's
// connection, and the same password file.
using SnapshotTarget = ServerAddress;

// One row of a statement read in a snapshot. Texts come decoded: UTF-8 from a database
// that converts, the stored bytes as Windows-1250 from an SQL_ASCII database (a byte that
// Windows-1250 leaves undefined reads as U+FFFD).
class SnapshotRow {
public:
    SnapshotRow(const pg_result* result, int row, bool legacyBytes) : r_(result), row_(row), legacy_(legacyBytes) {}
    bool isNull(int col) const;
    QString text(int col) const;      // NULL reads as ""
    long long integer(int col) const; // NULL reads as 0

private:
    const pg_result* r_;
    int row_;
    bool legacy_;
};

// A read-only REPEATABLE READ snapshot on a short-lived session of its own, whose client
// encoding is UTF-8, so that no stored character has to fit a code page (an SQL_ASCII
// database, which converts nothing, sends its bytes as stored). No statement waits
// longer than the lock limit for a lock another session holds. Rows are fetched through a
// cursor in blocks; cancel() may be called from any thread and ends the statement in hand.
// close() ends the transaction and the session as soon as everything is read, so that nothing
// holds the snapshot (and keeps vacuum or an index build waiting) while its findings are shown;
// the destructor closes a reader that is still open.
class SnapshotReader {
public:
    static constexpr int kBlockRows = 20000;

    SnapshotReader(const SnapshotTarget& target, int lockTimeoutMs);
    ~SnapshotReader();
    SnapshotReader(const SnapshotReader&) = delete;
    SnapshotReader& operator=(const SnapshotReader&) = delete;

    // Connects and begins the snapshot. Raises EZSQLException on failure.
    void open();
    // Rolls the transaction back (nothing was written) and closes the session; no error is
    // raised, and a closed reader runs no statement. Thread-safe against cancel().
    void close();
    bool isOpen() const { return conn_ != nullptr; }
    // When the snapshot's transaction began, by the server's clock.
    const QDateTime& startedAt() const { return startedAt_; }
    const SnapshotTarget& target() const { return target_; }
    // The database stores bytes without an encoding (SQL_ASCII): texts are read as Windows-1250.
    bool legacyBytes() const { return legacyBytes_; }
    // Runs a statement; every row goes to onRow. Raises EZSQLException (cancelled: isCancelled()).
    void each(const QString& sql, const std::function<void(const SnapshotRow&)>& onRow);
    // The first column of the first row as an integer.
    long long scalar(const QString& sql);
    // Whether a table (or another relation) of this name exists in the snapshot.
    bool relationExists(const QString& name);

    // Every statement each() and scalar() ran, in order (for measuring them elsewhere).
    const std::vector<QString>& statements() const { return statements_; }

    // Thread-safe: stops the statement in hand and every later one.
    void cancel();
    bool isCancelled() const;

private:
    pg_result* run(const QByteArray& sql); // one statement; the caller owns the result
    [[noreturn]] void raise(const pg_result* r, const QString& context);

    SnapshotTarget target_;
    int lockTimeoutMs_;
    pg_conn* conn_ = nullptr;
    pg_cancel* cancel_ = nullptr; // made on the reader's thread, used by cancel() from any
    bool legacyBytes_ = false;
    QDateTime startedAt_;
    int cursors_ = 0;
    std::vector<QString> statements_;
    mutable std::mutex cancelMutex_;
    bool cancelled_ = false;
};
