#include "pairing/MappingRows.h"

#include "db/ResultSet.h"
#include "db/SqlValues.h"
#include "db/TZConnection.h"
#include "db/Win1250.h"
#include "pairing/WorkspaceTables.h"

#include <algorithm>

namespace mappingrows {

QString rowBytes(const QString& row)
{
    return QStringLiteral("convert_to(to_jsonb(%1)::text, getdatabaseencoding())").arg(row);
}

QString rowsFromBytes(const QString& param)
{
    return QStringLiteral("convert_from(%1::bytea, getdatabaseencoding())::jsonb").arg(param);
}

QString readable(TZConnection& connection, const QByteArray& row)
{
    const ResultSet r = connection.execute(QStringLiteral("SELECT getdatabaseencoding()"));
    // Any encoding but UTF8 is decoded as Windows-1250 with possible loss, so the text suits
    // messages only and must not be written back.
    return r.text(0, 0) == QLatin1String("UTF8") ? QString::fromUtf8(row)
                                                 : win1250::decodeLossy(row.constData(), row.size());
}

std::optional<QByteArray> byteaAt(const ResultSet& r, int row, int col)
{
    const std::optional<QByteArray> hex = r.bytes(row, col);
    if (!hex) return std::nullopt;
    // "\x4a4b" gives the two bytes 4A 4B; an empty bytea, "\x", gives an empty array and so stays
    // distinct from NULL.
    return QByteArray::fromHex(hex->mid(2)); // past the "\x" of the hex form
}

QByteArray bytesAt(const ResultSet& r, int row, int col)
{
    return byteaAt(r, row, col).value_or(QByteArray());
}

QByteArray rowsParam(const QList<QByteArray>& rows)
{
    QByteArray json = "[";
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (i) json += ',';
        json += rows[i];
    }
    json += ']';
    return sqlvalue::bytea(json);
}

std::vector<int> codeSet(std::vector<int> codes)
{
    codes.erase(std::remove(codes.begin(), codes.end(), 0), codes.end());
    // unique drops only neighbouring repeats, hence the sort first: {5, 0, 3, 5} becomes {3, 5}.
    std::sort(codes.begin(), codes.end());
    codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
    return codes;
}

void lockCodes(TZConnection& connection, int lockSpace, const std::vector<int>& codes3, const std::vector<int>& codes4)
{
    // The function scan returns the array's elements in order and each row
    // takes its lock as it passes, so the locks are taken in array order.
    const QString sql = QStringLiteral("SELECT count(pg_advisory_xact_lock(%1, k)) FROM unnest($1::int[]) AS k");
    if (!codes3.empty()) connection.execute(sql.arg(lockSpace + 3), {sqlvalue::intArray(codeSet(codes3))});
    if (!codes4.empty()) connection.execute(sql.arg(lockSpace + 4), {sqlvalue::intArray(codeSet(codes4))});
}

std::vector<Located> rowsNaming(TZConnection& connection, const WorkspaceTables& t, const std::vector<int>& codes3,
                                const std::vector<int>& codes4, bool lock)
{
    const QString sql =
        QStringLiteral("SELECT m.ctid, m.%3, m.%4, %1 FROM %2 m WHERE m.%3 = ANY($1::int[]) OR m.%4 = ANY($2::int[]) "
                       "ORDER BY m.ctid%5")
            .arg(rowBytes(QStringLiteral("m")), t.mapping, t.code3, t.code4,
                 lock ? QStringLiteral(" FOR UPDATE") : QString());
    const ResultSet r =
        connection.execute(sql, {sqlvalue::intArray(codeSet(codes3)), sqlvalue::intArray(codeSet(codes4))});
    std::vector<Located> out;
    out.reserve(size_t(r.rows()));
    for (int i = 0; i < r.rows(); ++i)
        out.push_back({r.bytes(i, 0).value_or(QByteArray()), bytesAt(r, i, 3), intAt(r, i, 1), intAt(r, i, 2)});
    return out;
}

int intAt(const ResultSet& r, int row, int col)
{
    return int(r.integer(row, col));
}

QList<QByteArray> rowsOf(const std::vector<Located>& located)
{
    QList<QByteArray> rows;
    rows.reserve(qsizetype(located.size()));
    for (const Located& l : located) rows << l.row;
    // Byte order makes two reads of the same rows compare equal wherever the rows lie in the
    // table; repeated rows are kept.
    std::sort(rows.begin(), rows.end());
    return rows;
}

} // namespace mappingrows
