#include "db/StatementExecutor.h"

#include "db/TZQuery.h"

#include <memory>

namespace StatementExecutor {

bool ExecSqlLines(QObject* owner, const QStringList& lines, TZConnection* connection)
{
    auto query = std::make_unique<TZQuery>(owner);
    query->setConnection(connection);
    query->setObjectName(QStringLiteral("ExecSQLSQL"));
    query->SQL.append(lines);
    // Executing does not pass through the before-open step: check the server here.
    query->PingServerAndReconnect();
    query->ExecSQL();
    return true;
}

} // namespace StatementExecutor
