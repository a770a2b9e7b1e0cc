#pragma once

#include "db/Errors.h"
#include "db/ServerAddress.h"
#include "db/SqlParam.h"

#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

// When the server cannot send a list because a stored text holds a character that
// Windows-1250 has no byte for, this finds the records that hold such characters: it runs
// the list's statement once more, on a background session of its own that receives UTF-8,
// keeping only rows with a character outside the code page. The window waits for it: the
// search is part of the failure it reports.
class UnreadableText {
public:
    static constexpr int kMostNamed = 10;

    // One line per record found (at most kMostNamed): table, code, the character.
    // Empty when none was found or the search itself failed.
    static QStringList find(const ServerAddress& address, const QString& table, const QByteArray& statement,
                            const std::vector<SqlParam>& params);

    // The operator's message for a list that could not be read: the records, or the
    // server's own words when none could be named.
    static QString message(const QString& table, const QStringList& records, const QString& serverText);

    // The error of a list whose statement the server could not send in the code page (22P05),
    // naming the records that hold such characters; nullopt: the error stays as it came.
    static std::optional<EZSQLException> explain(const ServerAddress& address, const QString& table,
                                                 const QByteArray& statement, const std::vector<SqlParam>& params,
                                                 const EZSQLException& error);
};
