#include "pairing/SurePairFinder.h"

#include "db/TZConnection.h"
#include "db/Win1250.h"
#include "matching/ParallelWork.h"
#include "matching/SurePairMatcher.h"
#include "pairing/DecisionKind.h"
#include "pairing/MappingRows.h"
#include "pairing/NotPair.h"
#include "pairing/WorkspaceSpec.h"

#include <QStringList>
#include <algorithm>
#include <exception>
#include <thread>

namespace {

using Read = SurePairFinder::SideRecords;

// Where a side's result holds what: its code first, then its text pair fields in the design's
// order; among them the name and the type the matching reads.
struct Columns {
    QStringList select;
    int name = -1, type = -1; // among the texts
};

Columns columnsOf(const WorkspaceSpec& design, Side side)
{
    const PairField& code = design.codeField(side);
    const PairField* name = design.fieldFrom(side, QStringLiteral("nev"));
    Columns c;
    c.select << QStringLiteral("s.%1").arg(code.sourceColumn);
    for (const PairField& f : design.pairFields) {
        if (f.side != side || &f == &code) continue;
        const int text = int(c.select.size()) - 1;
        if (&f == name) c.name = text;
        if (f.sourceField == QLatin1String("tipus")) c.type = text;
        c.select << QStringLiteral("convert_to(s.%1, getdatabaseencoding())").arg(f.sourceColumn);
    }
    return c;
}

// A record is unpaired as the lists see it: a present code, a name, and no mapping row that
// pairs its code with a present code of the other side. Its text pair fields come as the bytes
// stored (no character has to fit the connection's code page); the matching reads its name and
// type in the database's encoding. A record decided "nincs párja" is left out: it is never
// offered as a sure or a likely pair (`decisions`: the decisions table is there to be read).
ResultSet readUnpaired(TZConnection& connection, const WorkspaceSpec& design, Side side, const Columns& c,
                       bool decisions)
{
    const PairField& code = design.codeField(side);
    const PairField* name = design.fieldFrom(side, QStringLiteral("nev"));
    const QString decided =
        decisions ? QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM %1 d WHERE d.munkater = '%2' AND d.oldal = %3 "
                                   "AND d.kod = s.%4 AND d.dontes = '%5')")
                        .arg(QLatin1String(kDecisionTable), storedKey(design.kind))
                        .arg(sideNumber(side))
                        .arg(code.sourceColumn, storedKey(DecisionKind::NoCounterpart))
                  : QString();
    return connection.execute(QStringLiteral("SELECT %2 FROM %1 s WHERE s.%3 <> 0 AND s.%4 IS NOT NULL "
                                             "AND NOT EXISTS (SELECT 1 FROM %5 m WHERE m.%6 = s.%3 AND m.%7 <> 0)%8")
                                  .arg(design.list(side).table, c.select.join(QStringLiteral(", ")), code.sourceColumn,
                                       name ? name->sourceColumn : code.sourceColumn, design.mapping.table,
                                       code.mappingField, design.codeField(otherSide(side)).mappingField, decided));
}

// The records of a result, decoded on every core, and their keys.
struct Decoded {
    Read read;
    std::vector<QString> keys;
};

Decoded decode(const ResultSet& r, const Columns& c, bool utf8, NameKind kind)
{
    const auto text = [utf8](const SqlParam& bytes) {
        if (!bytes) return QString();
        return utf8 ? QString::fromUtf8(*bytes) : win1250::decodeLossy(bytes->constData(), bytes->size());
    };
    Decoded out;
    const auto rows = size_t(r.rows());
    const size_t width = size_t(c.select.size()) - 1;
    out.read.width = width;
    out.read.records.resize(rows);
    out.read.texts.resize(rows * width);
    parallelwork::forRanges(rows, 4096, [&](size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i) {
            SureRecord& rec = out.read.records[i];
            rec.code = mappingrows::intAt(r, int(i), 0);
            SqlParam* texts = out.read.texts.data() + i * width;
            for (size_t k = 0; k < width; ++k) texts[k] = mappingrows::byteaAt(r, int(i), int(k) + 1);
            if (c.name >= 0) rec.name = text(texts[c.name]);
            if (c.type >= 0) rec.type = text(texts[c.type]);
        }
    });
    out.keys = SurePairMatcher::keysOf(out.read.records, kind);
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
    const ResultSet server =
        connection.execute(QStringLiteral("SELECT getdatabaseencoding() = 'UTF8', to_regclass('%1') IS NOT NULL "
                                          "AND has_table_privilege(to_regclass('%1'), 'SELECT'), "
                                          "to_regclass('%2') IS NOT NULL AND has_table_privilege(to_regclass('%2'), "
                                          "'SELECT')")
                               .arg(QLatin1String(kDecisionTable), QLatin1String(kNotPairTable)));
    const bool utf8 = server.boolean(0, 0);
    const bool decisions = server.boolean(0, 1);
    Found found;
    found.design = &design;
    if (server.boolean(0, 2)) {
        const ResultSet notPairs = connection.execute(
            QStringLiteral("SELECT kod_3, kod_4 FROM %1 WHERE munkater = $1::text").arg(QLatin1String(kNotPairTable)),
            {storedKey(design.kind).toLatin1()});
        for (int i = 0; i < notPairs.rows(); ++i)
            found.notPairs.insert({mappingrows::intAt(notPairs, i, 0), mappingrows::intAt(notPairs, i, 1)});
    }
    found.kind = design.kind == WorkspaceKind::Item ? NameKind::Item : NameKind::Partner;
    const Columns columns3 = columnsOf(design, Side::Billing), columns4 = columnsOf(design, Side::Logistics);
    // The billing records are decoded and normalised while the logistics ones are read.
    const ResultSet billingRows = readUnpaired(connection, design, Side::Billing, columns3, decisions);
    Decoded billing;
    std::exception_ptr billingFailure;
    std::thread billingWork([&] {
        try {
            billing = decode(billingRows, columns3, utf8, found.kind);
        } catch (...) {
            billingFailure = std::current_exception();
        }
    });
    Decoded logistics;
    try {
        logistics =
            decode(readUnpaired(connection, design, Side::Logistics, columns4, decisions), columns4, utf8, found.kind);
    } catch (...) {
        billingWork.join();
        throw;
    }
    billingWork.join();
    if (billingFailure) std::rethrow_exception(billingFailure);
    found.billing = std::move(billing.read);
    found.logistics = std::move(logistics.read);
    std::vector<std::pair<size_t, size_t>> matched = SurePairMatcher::matchKeys(
        found.billing.records, std::move(billing.keys), found.logistics.records, std::move(logistics.keys));
    // A pair an operator said is "nem pár" (two firms of one name) is no sure pair.
    if (!found.notPairs.isEmpty())
        std::erase_if(matched, [&](const std::pair<size_t, size_t>& m) {
            return found.notPairs.contains(
                {found.billing.records[m.first].code, found.logistics.records[m.second].code});
        });
    // Ordered by billing name, then code: no two pairs share a billing code.
    std::vector<std::pair<size_t, size_t>> order = matched;
    const std::vector<SureRecord>& records3 = found.billing.records;
    parallelwork::sort(order, [&records3](const std::pair<size_t, size_t>& x, const std::pair<size_t, size_t>& y) {
        const SureRecord& a = records3[x.first];
        const SureRecord& b = records3[y.first];
        return a.name != b.name ? a.name < b.name : a.code < b.code;
    });
    found.pairs.resize(order.size());
    parallelwork::forRanges(order.size(), 4096, [&](size_t begin, size_t end) {
        for (size_t k = begin; k < end; ++k) found.pairs[k] = pairOf(found, order[k].first, order[k].second);
    });
    return found;
}

std::vector<RecordPair> SurePairFinder::find(TZConnection& connection, const WorkspaceSpec& design)
{
    return findWithRecords(connection, design).pairs;
}
