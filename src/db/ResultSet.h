#pragma once

#include "db/SqlParam.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

struct pg_result;

// A finished statement's result, shared between a dataset and whoever reads it.
// Values stay as the server sent them (Windows-1250 text) until they are asked for.
// Every read of a result the server sent goes through here; the session (DbSession) only
// receives them.
class ResultSet {
public:
    // How the statement ended.
    enum class Kind {
        Command,    // a command without rows
        Rows,       // a statement that returns rows (possibly none)
        EmptyQuery, // an empty command: the server check's ping
        Error,      // failed; also a result that never came (no memory for it)
        Other,      // anything else (COPY): the tool sends none
    };

    ResultSet() = default;
    explicit ResultSet(pg_result* adopted);
    // A result made here, not received: text columns of these names holding these rows (NULL
    // as nullopt), read by no table. For the parts that work on a result without a server.
    static ResultSet made(const QStringList& columns, const std::vector<std::vector<SqlParam>>& rows);

    bool isNull() const { return !res_; }
    Kind kind() const;
    // The SQLSTATE of a failed statement; empty when there is none.
    QString errorState() const;
    // The server's message as it sent it, in the session's client encoding; "" when none.
    const char* errorMessage() const;
    int rows() const;
    int columns() const;
    QString columnName(int col) const; // decoded
    const char* rawColumnName(int col) const;
    int columnNumber(const char* name) const; // -1 when there is none of that name
    unsigned columnType(int col) const;       // server type oid
    // The table (oid) and its column number that a result column reads; 0 for a computed column.
    unsigned columnTable(int col) const;
    int columnTableColumn(int col) const;
    bool valueIsNull(int row, int col) const;
    const char* rawValue(int row, int col) const;
    int rawLength(int row, int col) const;

    // Typed reads of one value. NULL reads as 0, false, "" or nullopt.
    long long integer(int row, int col) const;
    bool boolean(int row, int col) const; // the server's "t"
    QString text(int row, int col) const; // decoded; a byte the code page leaves undefined reads as U+FFFD
    std::optional<QByteArray> bytes(int row, int col) const; // as the server sent it
    long long affectedRows() const;
    size_t memorySize() const;

private:
    std::shared_ptr<pg_result> res_;
};
