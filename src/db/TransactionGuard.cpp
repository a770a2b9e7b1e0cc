#include "db/TransactionGuard.h"

#include "db/Errors.h"
#include "db/SqlSession.h"

namespace {
const QString kSavepoint = QStringLiteral("velta_guard");
}

TransactionGuard::TransactionGuard(SqlSession& connection) : connection_(connection)
{
    savepoint_ = connection_.inTransaction();
    connection_.execute(savepoint_ ? QStringLiteral("SAVEPOINT ") + kSavepoint : QStringLiteral("BEGIN"));
    session_ = connection_.sessionId();
    connection_.pushGuardSession(session_);
}

TransactionGuard::~TransactionGuard()
{
    const bool rollBack = !done_ && !sessionLost();
    if (!popped_) connection_.popGuardSession();
    if (!rollBack) return;
    try {
        connection_.execute(savepoint_ ? QStringLiteral("ROLLBACK TO SAVEPOINT ") + kSavepoint
                                       : QStringLiteral("ROLLBACK"));
    } catch (...) {
    }
}

bool TransactionGuard::sessionLost() const
{
    return connection_.sessionId() != session_ || !connection_.Connected();
}

void TransactionGuard::requireSameSession() const
{
    if (sessionLost()) throw dberror::lostSession();
}

void TransactionGuard::Commit()
{
    requireSameSession();
    connection_.execute(savepoint_ ? QStringLiteral("RELEASE SAVEPOINT ") + kSavepoint : QStringLiteral("COMMIT"));
    done_ = true;
    connection_.popGuardSession();
    popped_ = true;
}
