#pragma once

#include "db/ResultSet.h"
#include "db/SqlParam.h"
#include "db/Win1250.h"

#include <QByteArray>
#include <QString>
#include <vector>

// Runs one statement on a session and hands back its result: the narrow face of a connection
// that a part needs which only asks the server something (the table catalog).
class SqlExecutor {
public:
    // Raises EZSQLException carrying the SQLSTATE.
    virtual ResultSet execute(const QByteArray& sql, const std::vector<SqlParam>& params) = 0;
    // The statement as text, sent through the strict codec.
    ResultSet execute(const QString& sql, const std::vector<SqlParam>& params = {})
    {
        return execute(win1250::encode(sql), params);
    }

protected:
    ~SqlExecutor() = default;
};
