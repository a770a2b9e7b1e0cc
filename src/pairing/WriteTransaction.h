#pragma once

#include "db/TZConnection.h"
#include "db/TransactionGuard.h"

// A transaction on the mapping tables, rolled back unless committed, begun with the one preamble
// that every writer and the look-up after a lost COMMIT send: each statement sees what was
// committed before it (the deletions must see a pair that another session committed while this
// one waited for the locks, whatever the server's or the database's default isolation is), and
// no endless wait for a lock (a copy of the tool whose computer died in the middle of a pairing
// keeps its locks until the server ends its session).
class WriteTransaction {
public:
    static constexpr int kLockTimeoutMs = TZConnection::kLockTimeoutMs;

    explicit WriteTransaction(TZConnection& connection, int lockTimeoutMs = kLockTimeoutMs);
    // Raises ECommitUnanswered when the session goes before the COMMIT is answered.
    void commit() { guard_.Commit(); }

private:
    bool own_;
    TransactionGuard guard_;
};
