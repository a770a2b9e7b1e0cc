#include "db/RowWriter.h"

#include "db/Errors.h"
#include "db/SqlSession.h"
#include "db/SqlText.h"
#include "db/TransactionGuard.h"
#include "db/Win1250.h"

RowWriter::RowWriter(SqlSession& session, QString table, std::vector<Source> sources, SentStatement* sent)
    : session_(session), table_(std::move(table)), sources_(std::move(sources)), sent_(sent ? sent : &own_)
{
    resolve();
}

QString RowWriter::staleRowMessage()
{
    return QStringLiteral("A sort közben valaki más módosította vagy törölte; frissítse a listát.");
}

void RowWriter::resolve()
{
    const TableCatalog::TableShape shape = session_.tableShape(table_);
    if (shape.oid == 0) throw EDatabaseError(QStringLiteral("A módosítandó %1 tábla nem létezik.").arg(table_));
    columnOf_.assign(sources_.size(), QString());
    isKey_.assign(sources_.size(), false);
    std::vector<bool> keySeen(shape.columns.size(), false);
    for (size_t i = 0; i < sources_.size(); ++i) {
        if (sources_[i].table != shape.oid) continue;
        for (size_t c = 0; c < shape.columns.size(); ++c) {
            if (shape.columns[c].number != sources_[i].column) continue;
            columnOf_[i] = shape.columns[c].name;
            isKey_[i] = shape.columns[c].key;
            keySeen[c] = true;
        }
    }
    keyComplete_ = false;
    bool anyKey = false;
    for (size_t c = 0; c < shape.columns.size(); ++c) {
        if (!shape.columns[c].key) continue;
        anyKey = true;
        if (!keySeen[c]) return;
    }
    keyComplete_ = anyKey;
}

QString RowWriter::matchAll(const Values& values, Values& params) const
{
    QStringList match;
    for (size_t i = 0; i < columnOf_.size(); ++i) {
        if (columnOf_[i].isEmpty()) continue;
        params.push_back(values[i]);
        const QString column = sqltext::quoteIdentifier(columnOf_[i]);
        // The key by its own type, so that its index finds the row; every other column as the
        // text it was read as, which any type has and which NULL matches as well.
        match << (keyComplete_ && isKey_[i]
                      ? QStringLiteral("%1 = $%2").arg(column).arg(params.size())
                      : QStringLiteral("%1::text IS NOT DISTINCT FROM $%2::text").arg(column).arg(params.size()));
    }
    if (match.isEmpty())
        throw EDatabaseError(
            QStringLiteral("A sor nem kereshető meg: a lista a(z) %1 tábla egyetlen oszlopát sem olvassa.")
                .arg(table_));
    return match.join(QStringLiteral(" AND "));
}

QString RowWriter::locate(const Values& original, Values& params) const
{
    const QString condition = matchAll(original, params);
    // The condition covers the other columns read as well as the key, so a row changed by someone
    // else no longer matches.
    if (keyComplete_) return condition;
    // Identical rows cannot be told apart: exactly one of them is taken.
    return QStringLiteral("ctid = (SELECT ctid FROM %1 WHERE %2 LIMIT 1 FOR UPDATE)").arg(table_, condition);
}

QString RowWriter::returningList() const
{
    QStringList columns;
    for (const QString& c : columnOf_)
        if (!c.isEmpty()) columns << sqltext::quoteIdentifier(c);
    return columns.join(QStringLiteral(", "));
}

RowWriter::Values RowWriter::stored(const ResultSet& rs, const Values& given) const
{
    Values out = given;
    if (rs.rows() != 1) return out;
    // Counts the returned columns separately, as they skip those outside the table: for a table
    // column, a computed one and another table column, result columns 0 and 1 go to out[0] and
    // out[2].
    int col = 0;
    for (size_t i = 0; i < columnOf_.size(); ++i) {
        if (columnOf_[i].isEmpty()) continue;
        out[i] = rs.bytes(0, col);
        ++col;
    }
    return out;
}

void RowWriter::run(const QString& sql, const Values& params, ResultSet& out)
{
    sent_->text = win1250::encode(sql);
    sent_->params = params;
    out = session_.execute(sent_->text, sent_->params);
}

RowWriter::Values RowWriter::insert(const Values& values)
{
    QStringList columns, marks;
    Values params;
    for (size_t i = 0; i < columnOf_.size(); ++i) {
        if (columnOf_[i].isEmpty()) continue;
        params.push_back(values[i]);
        columns << sqltext::quoteIdentifier(columnOf_[i]);
        marks << QStringLiteral("$%1").arg(params.size());
    }
    if (columns.isEmpty())
        throw EDatabaseError(
            QStringLiteral("A sor nem menthető: a lista a(z) %1 tábla egyetlen oszlopát sem olvassa.").arg(table_));
    ResultSet rs;
    run(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3) RETURNING %4")
            .arg(table_, columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")), returningList()),
        params, rs);
    return stored(rs, values);
}

RowWriter::Values RowWriter::update(const Values& original, const Values& values)
{
    Values params;
    QStringList sets;
    for (size_t i = 0; i < columnOf_.size(); ++i) {
        if (columnOf_[i].isEmpty()) continue;
        params.push_back(values[i]);
        sets << QStringLiteral("%1 = $%2").arg(sqltext::quoteIdentifier(columnOf_[i])).arg(params.size());
    }
    const QString where = locate(original, params);
    TransactionGuard guard(session_);
    ResultSet rs;
    run(QStringLiteral("UPDATE %1 SET %2 WHERE %3 RETURNING %4")
            .arg(table_, sets.join(QStringLiteral(", ")), where, returningList()),
        params, rs);
    if (rs.affectedRows() != 1) throw EDatabaseError(staleRowMessage());
    guard.Commit();
    return stored(rs, values);
}

std::optional<RowWriter::Values> RowWriter::find(const Values& values)
{
    Values params;
    // Takes the plain condition instead of locate's, so nothing is locked and no single row has to
    // be singled out.
    const QString condition = matchAll(values, params);
    ResultSet rs;
    run(QStringLiteral("SELECT %1 FROM %2 WHERE %3 LIMIT 1").arg(returningList(), table_, condition), params, rs);
    if (rs.rows() != 1) return std::nullopt;
    return stored(rs, values);
}

void RowWriter::remove(const Values& original)
{
    Values params;
    const QString where = locate(original, params);
    TransactionGuard guard(session_);
    ResultSet rs;
    run(QStringLiteral("DELETE FROM %1 WHERE %2").arg(table_, where), params, rs);
    if (rs.affectedRows() != 1) throw EDatabaseError(staleRowMessage());
    guard.Commit();
}
