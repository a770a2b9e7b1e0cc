#pragma once

#include <QtGlobal>

class SqlSession;

// Rolls back unless committed. Begins a transaction when the session has none,
// otherwise works on a savepoint inside the one that is open. When the session
// it began on is gone (a reconnect in between), Commit refuses: the work done
// before the reconnect was lost with the old session.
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
