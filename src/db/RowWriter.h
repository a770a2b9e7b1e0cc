#pragma once

#include "db/TZConnection.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

// Writes single rows of one table for a dataset: the INSERT of a new row, and the
// UPDATE and DELETE of a row read before, each located so that it can only hit that row.
// Values travel as the bytes the server sent or receives (Windows-1250 text), NULL as nullopt.
class RowWriter {
public:
    using Values = std::vector<SqlParam>;

    // What is known of a row read from the table.
    struct StoredRow {
        Values original;   // the row's values when read, one per column
        QByteArray rowId;  // physical row id, when rows are located by it
    };

    // columns: the dataset's columns in order; keyColumns: the table's primary key, empty
    // when it has none; rowIds: rows without a key are located by the physical row id.
    RowWriter(TZConnection& connection, QString table, QStringList columns, QStringList keyColumns, bool rowIds);

    // Each returns the row's physical row id afterwards when row ids are used, else empty.
    QByteArray insert(const Values& values);
    QByteArray update(const StoredRow& row, const Values& values);
    void remove(const StoredRow& row);

    // The last statement sent, with its parameter values.
    const QByteArray& lastStatement() const { return lastStatement_; }
    const Values& lastParams() const { return lastParams_; }

private:
    QString locate(const StoredRow& row, Values& params) const;
    int columnIndex(const QString& name) const;

    TZConnection& connection_;
    QString table_;
    QStringList columns_;
    QStringList keyColumns_;
    bool rowIds_ = false;
    QByteArray lastStatement_;
    Values lastParams_;
};
