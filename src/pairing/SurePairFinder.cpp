#include "pairing/SurePairFinder.h"

#include "db/TZConnection.h"
#include "db/Win1250.h"
#include "matching/ParallelWork.h"
#include "matching/SurePairMatcher.h"
#include "pairing/MappingRows.h"
#include "pairing/WorkspaceSpec.h"
#include "pairing/WorkspaceTables.h"

#include <algorithm>
#include <exception>
#include <thread>

namespace {

using Read = SurePairFinder::SideRecords;

// A record is unpaired as the lists see it: a present code, a name, and no
// mapping row that pairs its code with a present code of the other side. Names
// and types come as the bytes stored (no character has to fit the connection's
// code page); the matching reads them in the database's encoding.
ResultSet readUnpaired(TZConnection& connection, const WorkspaceTables& t, Side side)
{
    const QString table = side == Side::Billing ? t.billing : t.logistics;
    const QString own = side == Side::Billing ? t.code3 : t.code4, other = side == Side::Billing ? t.code4 : t.code3;
    const QString type = t.hasTypes() ? QStringLiteral("convert_to(s.%1, getdatabaseencoding())").arg(t.typeColumn)
                                      : QStringLiteral("NULL::bytea");
    return connection.execute(
        QStringLiteral(
            "SELECT s.kod, convert_to(s.%2, getdatabaseencoding()), %3 FROM %1 s WHERE s.kod <> 0 AND s.%2 IS NOT NULL "
            "AND NOT EXISTS (SELECT 1 FROM %4 m WHERE m.%5 = s.kod AND m.%6 <> 0)")
            .arg(table, t.nameColumn, type, t.mapping, own, other));
}

// The records of a result, decoded on every core, and their keys.
struct Decoded {
    Read read;
    std::vector<QString> keys;
};

Decoded decode(const ResultSet& r, bool utf8, NameKind kind)
{
    const auto text = [utf8](const QByteArray& bytes) {
        return utf8 ? QString::fromUtf8(bytes) : win1250::decodeLossy(bytes.constData(), bytes.size());
    };
    Decoded out;
    const auto rows = size_t(r.rows());
    out.read.records.resize(rows);
    out.read.names.resize(rows);
    out.read.types.resize(rows);
    parallelwork::forRanges(rows, 4096, [&](size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i) {
            SureRecord& rec = out.read.records[i];
            rec.code = mappingrows::intAt(r, int(i), 0);
            out.read.names[i] = mappingrows::bytesAt(r, int(i), 1);
            rec.name = text(out.read.names[i]);
            out.read.types[i] = mappingrows::byteaAt(r, int(i), 2);
            if (out.read.types[i]) rec.type = text(*out.read.types[i]);
        }
    });
    out.keys = SurePairMatcher::keysOf(out.read.records, kind);
    return out;
}

} // namespace

SurePair SurePairFinder::pairOf(const Found& found, size_t i, size_t j)
{
    const SureRecord& b = found.billing.records[i];
    const SureRecord& l = found.logistics.records[j];
    return {b.code,
            b.name,
            b.type,
            l.code,
            l.name,
            l.type,
            found.billing.names[i],
            found.logistics.names[j],
            found.billing.types[i],
            found.logistics.types[j]};
}

SurePairFinder::Found SurePairFinder::findWithRecords(TZConnection& connection, const WorkspaceSpec& design)
{
    const WorkspaceTables& t = tablesOf(design);
    const ResultSet encoding = connection.execute(QStringLiteral("SELECT getdatabaseencoding() = 'UTF8'"));
    const bool utf8 = encoding.boolean(0, 0);
    Found found;
    found.kind = t.hasTypes() ? NameKind::Item : NameKind::Partner;
    // The billing records are decoded and normalised while the logistics ones are read.
    const ResultSet billingRows = readUnpaired(connection, t, Side::Billing);
    Decoded billing;
    std::exception_ptr billingFailure;
    std::thread billingWork([&] {
        try {
            billing = decode(billingRows, utf8, found.kind);
        } catch (...) {
            billingFailure = std::current_exception();
        }
    });
    Decoded logistics;
    try {
        logistics = decode(readUnpaired(connection, t, Side::Logistics), utf8, found.kind);
    } catch (...) {
        billingWork.join();
        throw;
    }
    billingWork.join();
    if (billingFailure) std::rethrow_exception(billingFailure);
    found.billing = std::move(billing.read);
    found.logistics = std::move(logistics.read);
    const std::vector<std::pair<size_t, size_t>> matched = SurePairMatcher::matchKeys(
        found.billing.records, std::move(billing.keys), found.logistics.records, std::move(logistics.keys));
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

std::vector<SurePair> SurePairFinder::find(TZConnection& connection, const WorkspaceSpec& design)
{
    return findWithRecords(connection, design).pairs;
}
