#include "pairing/SourceRecord.h"

#include "db/TZQuery.h"
#include "pairing/WorkspaceSpec.h"

SourceRecord SourceRecord::fromRow(const TZQuery& list, const WorkspaceSpec& design, Side side, int row)
{
    SourceRecord r;
    r.side = side;
    r.bytes = TextBytes::CodePage;
    for (const PairField& f : design.pairFields) {
        if (f.side != side) continue;
        const int field = list.requireField(f.sourceField);
        if (f.kind == FieldKind::Integer) {
            const int value = list.integer(row, field);
            if (&f == &design.codeField(side)) r.code = value;
            r.values.emplace_back(QByteArray::number(value));
        } else {
            // As the server sent it, so that stored bytes arrive unchanged.
            r.values.push_back(list.bytes(row, field));
        }
    }
    r.name = list.text(row, list.requireField(QStringLiteral("nev")));
    return r;
}

SourceRecord SourceRecord::byCode(Side side, int code)
{
    SourceRecord r;
    r.side = side;
    r.code = code;
    return r;
}

std::vector<SqlParam> RecordPair::values(const WorkspaceSpec& design) const
{
    std::vector<SqlParam> out;
    out.reserve(design.pairFields.size());
    size_t next3 = 0, next4 = 0;
    for (const PairField& f : design.pairFields) {
        const SourceRecord& r = of(f.side);
        size_t& next = f.side == Side::Billing ? next3 : next4;
        out.push_back(next < r.values.size() ? r.values[next] : std::nullopt);
        ++next;
    }
    return out;
}
