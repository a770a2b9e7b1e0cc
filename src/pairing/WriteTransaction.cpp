#include "pairing/WriteTransaction.h"

WriteTransaction::WriteTransaction(TZConnection& connection, int lockTimeoutMs)
    : own_(!connection.inTransaction()), guard_(connection)
{
    // Inside a transaction that is already open (a savepoint) the isolation is that one's.
    if (own_) connection.execute(QStringLiteral("SET TRANSACTION ISOLATION LEVEL READ COMMITTED"));
    connection.execute(QStringLiteral("SET LOCAL lock_timeout = %1").arg(lockTimeoutMs));
}
