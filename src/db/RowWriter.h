#pragma once

#include "db/ResultSet.h"
#include "db/SqlParam.h"

#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

class SqlSession;

// Writes single rows of one table for a dataset: the INSERT of a new row, and the UPDATE
// and DELETE of a row read before. A row is found by the table's primary key when the list
// read it, otherwise by the values of every column read; among identical rows exactly one
// is changed. A row that no longer holds the values it was read with is left alone and the
// write is refused. Values travel as the bytes the server sent (Windows-1250 text or the
// stored bytes as they are), NULL as nullopt, so that what is only copied stays unchanged.
class RowWriter {
public:
    using Values = std::vector<SqlParam>;

    // Where a dataset column came from: the table's oid and column number the server
    // reported for it (0 and 0 for a computed column).
    struct Source {
        unsigned table = 0;
        int column = 0;
    };

    // sent, when given, is told of every statement sent, also of one that failed.
    RowWriter(SqlSession& session, QString table, std::vector<Source> sources, SentStatement* sent = nullptr);
    RowWriter(const RowWriter&) = delete;
    RowWriter& operator=(const RowWriter&) = delete;

    // Both return the row as stored afterwards, one value per dataset column; columns that
    // are not of the table keep the value given.
    Values insert(const Values& values);
    Values update(const Values& original, const Values& values);
    void remove(const Values& original);
    // A stored row that holds exactly these values (every column the list reads), as stored;
    // nullopt when there is none. Identical rows are allowed: this tells that one exists.
    std::optional<Values> find(const Values& values);

    // The last statement sent, with its parameter values.
    const QByteArray& lastStatement() const { return sent_->text; }
    const Values& lastParams() const { return sent_->params; }

    // The refusal of a write whose row changed or went away since it was read.
    static QString staleRowMessage();

private:
    void resolve();
    // Every column the list reads equal to the given values, numbered after params.
    QString matchAll(const Values& values, Values& params) const;
    QString locate(const Values& original, Values& params) const;
    QString returningList() const;
    Values stored(const ResultSet& rs, const Values& given) const;
    void run(const QString& sql, const Values& params, ResultSet& out);

    SqlSession& session_;
    QString table_;
    std::vector<Source> sources_;
    std::vector<QString> columnOf_; // per dataset column: the table column, empty when none
    std::vector<bool> isKey_;
    bool keyComplete_ = false; // every key column of the table was read
    SentStatement own_;
    SentStatement* sent_ = &own_;
};
