#pragma once

#include <QStringList>

class QObject;
class TZConnection;

// Runs one statement that returns no rows, with the same server check as every
// open, through a short-lived query named "ExecSQLSQL" owned by `owner`.
// Returns true or raises; the query is released on every way out.
namespace StatementExecutor {
bool ExecSqlLines(QObject* owner, const QStringList& lines, TZConnection* connection);
}
