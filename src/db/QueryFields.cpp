#include "db/QueryFields.h"

#include "db/Errors.h"
#include "db/Win1250.h"

namespace {

bool isIntegerType(unsigned oid)
{
    return oid == 20 || oid == 21 || oid == 23;
}

EDatabaseError notFound(const QString& query, const QString& field)
{
    return EDatabaseError(QStringLiteral("%1: a(z) '%2' mező nem található").arg(query, field));
}

} // namespace

void QueryFields::setDefs(std::vector<FieldDef> defs)
{
    defs_ = std::move(defs);
    fields_ = defs_;
}

// Returns the result column for each field, in field order: definitions name, id against columns
// id, name, note give {1, 0}. Columns without a definition are ignored, and of equal names the
// first is taken. Case must match here, unlike in find().
std::vector<int> QueryFields::bind(const ResultSet& result, const QString& queryName)
{
    const int columns = result.columns();
    std::vector<int> columnOf;
    fields_.clear();
    if (defs_.empty()) {
        for (int i = 0; i < columns; ++i) {
            fields_.push_back(FieldDef{result.columnName(i),
                                       isIntegerType(result.columnType(i)) ? FieldKind::Integer : FieldKind::String});
            columnOf.push_back(i);
        }
        return columnOf;
    }
    for (const FieldDef& def : defs_) {
        int col = -1;
        for (int i = 0; i < columns && col < 0; ++i)
            if (result.columnName(i) == def.name) col = i;
        if (col < 0) {
            // Replaces the half-built list before the throw.
            fields_ = defs_;
            throw notFound(queryName, def.name);
        }
        fields_.push_back(def);
        columnOf.push_back(col);
    }
    return columnOf;
}

void QueryFields::closed()
{
    if (defs_.empty()) fields_.clear();
}

int QueryFields::find(const QString& name) const
{
    for (size_t i = 0; i < fields_.size(); ++i)
        if (fields_[i].name.compare(name, Qt::CaseInsensitive) == 0) return int(i);
    return -1;
}

int QueryFields::require(const QString& name, const QString& queryName) const
{
    const int f = find(name);
    if (f < 0) throw notFound(queryName, name);
    return f;
}

SqlParam QueryFields::fromVariant(const FieldDef& def, const QVariant& value)
{
    if (value.isNull()) return std::nullopt;
    QString t = value.toString();
    if (def.kind == FieldKind::Integer) {
        bool ok = false;
        const qlonglong n = t.trimmed().toLongLong(&ok);
        if (!ok) throw EDatabaseError(QStringLiteral("A(z) '%1' nem érvényes egész szám").arg(t));
        t = QString::number(n);
    }
    // Refused here, before a fixed size cuts the text (one byte is one character).
    return fitted(def, win1250::encode(t));
}

std::optional<SqlParam> QueryFields::fromTyped(const FieldDef& def, const QString& text)
{
    if (text.isEmpty() && def.kind == FieldKind::Integer) return SqlParam();
    try {
        return fromVariant(def, QVariant(text));
    } catch (const EDatabaseError&) {
    } catch (const EEncodingError&) {
    }
    return std::nullopt;
}

// A String field of size 5 given 7 bytes keeps the first 5; a null value, an Integer field or size
// 0 passes unchanged.
SqlParam QueryFields::fitted(const FieldDef& def, SqlParam value)
{
    if (value && def.kind == FieldKind::String && def.size > 0 && value->size() > def.size) value->truncate(def.size);
    return value;
}
