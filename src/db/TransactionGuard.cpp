#include "db/TransactionGuard.h"

#include "db/Errors.h"
#include "db/HeldRow.h"
#include "db/SqlSession.h"

namespace {
// Nested guards share this name; PostgreSQL's RELEASE and ROLLBACK TO act on the newest savepoint
// bearing it.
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
    if (savepoint_) {
        // The work commits with the transaction around it; a loss here takes all of it.
        connection_.execute(QStringLiteral("RELEASE SAVEPOINT ") + kSavepoint);
    } else {
        try {
            connection_.execute(QStringLiteral("COMMIT"));
        } catch (const EZSQLException& e) {
            // No answer, only the end of the session: whether the server carried the COMMIT
            // out is not known here.
            if (isSessionLoss(e) || e.sqlState().startsWith(QLatin1String("57P")) || !connection_.Connected())
                throw ECommitUnanswered(e);
            throw;
        }
    }
    done_ = true;
    connection_.popGuardSession();
    popped_ = true;
}
