#pragma once

#include "db/Errors.h"

#include <QtGlobal>

class SqlSession;

// The COMMIT went out and the session was gone before its answer came: the transaction may
// have been carried out on the server or not. The SQLSTATE and the message are the loss's own.
class ECommitUnanswered : public EZSQLException {
public:
    explicit ECommitUnanswered(const EZSQLException& loss) : EZSQLException(loss) {}
};

// Rolls back unless committed. Begins a transaction when the session has none,
// otherwise works on a savepoint inside the one that is open. When the session
// it began on is gone (a reconnect in between), Commit refuses: the work done
// before the reconnect was lost with the old session. When the session goes away
// while the COMMIT waits for its answer, Commit raises ECommitUnanswered.
class TransactionGuard {
public:
    explicit TransactionGuard(SqlSession& connection);
    ~TransactionGuard();
    TransactionGuard(const TransactionGuard&) = delete;
    TransactionGuard& operator=(const TransactionGuard&) = delete;

    void Commit();
    bool sessionLost() const;
    // Raises when the session changed since the guard began.
    void requireSameSession() const;

private:
    SqlSession& connection_;
    quint64 session_ = 0;
    bool savepoint_ = false;
    bool done_ = false;
    bool popped_ = false;
};
