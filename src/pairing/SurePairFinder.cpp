#include "pairing/SurePairFinder.h"

#include "db/TZConnection.h"
#include "db/Win1250.h"
#include "matching/SurePairMatcher.h"
#include "pairing/MappingRows.h"
#include "pairing/WorkspaceSpec.h"

#include <QStringList>
#include <algorithm>

namespace {

using Read = SurePairFinder::SideRecords;

// A record is unpaired as the lists see it: a present code, a name, and no mapping row that
// pairs its code with a present code of the other side. Its text pair fields come as the bytes
// stored (no character has to fit the connection's code page); the matching reads its name and
// type in the database's encoding.
Read unpaired(TZConnection& connection, const WorkspaceSpec& design, Side side, bool utf8)
{
    const SourceListSpec& list = design.list(side);
    const PairField& code = design.codeField(side);
    const PairField* name = design.fieldFrom(side, QStringLiteral("nev"));
    QStringList columns{QStringLiteral("s.%1").arg(code.sourceColumn)};
    int nameAt = -1, typeAt = -1;
    for (const PairField& f : design.pairFields) {
        if (f.side != side || &f == &code) continue;
        if (&f == name) nameAt = int(columns.size()) - 1;
        if (f.sourceField == QLatin1String("tipus")) typeAt = int(columns.size()) - 1;
        columns << QStringLiteral("convert_to(s.%1, getdatabaseencoding())").arg(f.sourceColumn);
    }
    const ResultSet r = connection.execute(
        QStringLiteral("SELECT %2 FROM %1 s WHERE s.%3 <> 0 AND s.%4 IS NOT NULL "
                       "AND NOT EXISTS (SELECT 1 FROM %5 m WHERE m.%6 = s.%3 AND m.%7 <> 0)")
            .arg(list.table, columns.join(QStringLiteral(", ")), code.sourceColumn,
                 name ? name->sourceColumn : code.sourceColumn, design.mapping.table,
                 design.codeField(side).mappingField, design.codeField(otherSide(side)).mappingField));
    const auto text = [utf8](const SqlParam& bytes) {
        if (!bytes) return QString();
        return utf8 ? QString::fromUtf8(*bytes) : win1250::decodeLossy(bytes->constData(), bytes->size());
    };
    Read out;
    out.width = size_t(columns.size() - 1);
    out.records.reserve(size_t(r.rows()));
    out.texts.reserve(size_t(r.rows()) * out.width);
    for (int i = 0; i < r.rows(); ++i) {
        SureRecord rec;
        rec.code = mappingrows::intAt(r, i, 0);
        for (int c = 1; c < int(columns.size()); ++c) out.texts.push_back(mappingrows::byteaAt(r, i, c));
        const SqlParam* texts = out.texts.data() + out.texts.size() - out.width;
        if (nameAt >= 0) rec.name = text(texts[nameAt]);
        if (typeAt >= 0) rec.type = text(texts[typeAt]);
        out.records.push_back(std::move(rec));
    }
    return out;
}

SourceRecord recordOf(const WorkspaceSpec& design, Side side, const Read& read, size_t i)
{
    SourceRecord r;
    r.side = side;
    r.code = read.records[i].code;
    r.name = read.records[i].name;
    r.bytes = TextBytes::Database;
    size_t next = i * read.width;
    for (const PairField& f : design.pairFields) {
        if (f.side != side) continue;
        if (&f == &design.codeField(side))
            r.values.emplace_back(QByteArray::number(r.code));
        else
            r.values.push_back(read.texts[next++]);
    }
    return r;
}

} // namespace

RecordPair SurePairFinder::pairOf(const Found& found, size_t i, size_t j)
{
    return {recordOf(*found.design, Side::Billing, found.billing, i),
            recordOf(*found.design, Side::Logistics, found.logistics, j)};
}

SurePairFinder::Found SurePairFinder::findWithRecords(TZConnection& connection, const WorkspaceSpec& design)
{
    const ResultSet encoding = connection.execute(QStringLiteral("SELECT getdatabaseencoding() = 'UTF8'"));
    const bool utf8 = encoding.boolean(0, 0);
    Found found;
    found.design = &design;
    found.billing = unpaired(connection, design, Side::Billing, utf8);
    found.logistics = unpaired(connection, design, Side::Logistics, utf8);
    found.kind = design.kind == WorkspaceKind::Item ? NameKind::Item : NameKind::Partner;
    for (const auto& [i, j] : SurePairMatcher::match(found.billing.records, found.logistics.records, found.kind))
        found.pairs.push_back(pairOf(found, i, j));
    std::sort(found.pairs.begin(), found.pairs.end(), [](const RecordPair& a, const RecordPair& b) {
        return a.billing.name != b.billing.name ? a.billing.name < b.billing.name : a.code3() < b.code3();
    });
    return found;
}

std::vector<RecordPair> SurePairFinder::find(TZConnection& connection, const WorkspaceSpec& design)
{
    return findWithRecords(connection, design).pairs;
}
