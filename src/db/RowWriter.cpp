#include "db/RowWriter.h"

#include "db/Errors.h"
#include "db/SqlText.h"
#include "db/TransactionGuard.h"
#include "db/Win1250.h"

RowWriter::RowWriter(TZConnection& connection, QString table, QStringList columns, QStringList keyColumns, bool rowIds)
    : connection_(connection), table_(std::move(table)), columns_(std::move(columns)), keyColumns_(std::move(keyColumns)),
      rowIds_(rowIds)
{
}

int RowWriter::columnIndex(const QString& name) const
{
    for (int i = 0; i < columns_.size(); ++i)
        if (columns_[i].compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

QString RowWriter::locate(const StoredRow& row, Values& params) const
{
    QStringList parts;
    if (!keyColumns_.isEmpty()) {
        for (const QString& key : keyColumns_) {
            const int f = columnIndex(key);
            if (f < 0) throw EDatabaseError(QStringLiteral("The row cannot be located: the key column %1 is not in the list.").arg(key));
            params.push_back(row.original[size_t(f)]);
            parts << QStringLiteral("%1 = $%2").arg(sqltext::quoteIdentifier(key)).arg(params.size());
        }
    } else if (!row.rowId.isEmpty()) {
        params.push_back(row.rowId);
        parts << QStringLiteral("ctid = $%1::tid").arg(params.size());
    } else {
        throw EDatabaseError(QStringLiteral("The row cannot be located: its table has no primary key and no row id was read."));
    }
    return parts.join(QStringLiteral(" AND "));
}

QByteArray RowWriter::insert(const Values& values)
{
    QStringList columns, marks;
    for (int f = 0; f < columns_.size(); ++f) {
        columns << sqltext::quoteIdentifier(columns_[f]);
        marks << QStringLiteral("$%1").arg(f + 1);
    }
    const QString returning = rowIds_ ? QStringLiteral(" RETURNING ctid") : QString();
    lastStatement_ = win1250::encode(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)%4")
                                         .arg(table_, columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")), returning));
    lastParams_ = values;
    const ResultSet rs = connection_.execute(lastStatement_, lastParams_);
    if (rowIds_ && rs.rows() == 1) return QByteArray(rs.rawValue(0, 0), rs.rawLength(0, 0));
    return {};
}

QByteArray RowWriter::update(const StoredRow& row, const Values& values)
{
    Values params = values;
    QStringList sets;
    for (int f = 0; f < columns_.size(); ++f)
        sets << QStringLiteral("%1 = $%2").arg(sqltext::quoteIdentifier(columns_[f])).arg(f + 1);
    const QString where = locate(row, params);
    const QString returning = rowIds_ ? QStringLiteral(" RETURNING ctid") : QString();
    lastStatement_ = win1250::encode(
        QStringLiteral("UPDATE %1 SET %2 WHERE %3%4").arg(table_, sets.join(QStringLiteral(", ")), where, returning));
    lastParams_ = params;
    TransactionGuard guard(connection_);
    const ResultSet rs = connection_.execute(lastStatement_, lastParams_);
    if (rs.affectedRows() != 1)
        throw EDatabaseError(rs.affectedRows() == 0
                                 ? QStringLiteral("The row was not found in table %1 (changed or deleted meanwhile); nothing was changed.").arg(table_)
                                 : QStringLiteral("The change would hit %1 rows of table %2; nothing was changed.").arg(rs.affectedRows()).arg(table_));
    guard.Commit();
    if (rowIds_ && rs.rows() == 1) return QByteArray(rs.rawValue(0, 0), rs.rawLength(0, 0));
    return row.rowId;
}

void RowWriter::remove(const StoredRow& row)
{
    Values params;
    const QString where = locate(row, params);
    lastStatement_ = win1250::encode(QStringLiteral("DELETE FROM %1 WHERE %2").arg(table_, where));
    lastParams_ = params;
    TransactionGuard guard(connection_);
    const ResultSet rs = connection_.execute(lastStatement_, lastParams_);
    if (rs.affectedRows() != 1)
        throw EDatabaseError(rs.affectedRows() == 0
                                 ? QStringLiteral("The row was not found in table %1 (changed or deleted meanwhile); nothing was deleted.").arg(table_)
                                 : QStringLiteral("The deletion would hit %1 rows of table %2; nothing was deleted.").arg(rs.affectedRows()).arg(table_));
    guard.Commit();
}
