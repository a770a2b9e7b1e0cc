/*
 * Loads the unpaired records of both sides, gives them to SurePairMatcher and turns the index
 * pairs it returns into SurePair values. Each side is held in parallel vectors where one position
 * means one record, which lets pairOf join the decoded text with the stored bytes. findWithRecords
 * does the work, and find keeps just the pairs. The sides are read by separate statements, so
 * whether they share one snapshot depends on the caller's transaction.
 */
#include "pairing/SurePairFinder.h"

#include "db/TZConnection.h"
#include "db/Win1250.h"
#include "matching/SurePairMatcher.h"
#include "pairing/MappingRows.h"
#include "pairing/WorkspaceSpec.h"
#include "pairing/WorkspaceTables.h"

#include <algorithm>

namespace {

using Read = SurePairFinder::SideRecords;

// A record is unpaired as the lists see it: a present code, a name, and no
// mapping row that pairs its code with a present code of the other side. Names
// and types come as the bytes stored (no character has to fit the connection's
// code page); the matching reads them in the database's encoding.
Read unpaired(TZConnection& connection, const WorkspaceTables& t, Side side, bool utf8)
{
    const QString table = side == Side::Billing ? t.billing : t.logistics;
    // For Billing, a mapping row rules a record out when its code3 equals kod and its code4 is
    // present. A row with a null or 0 code4 does not, so a half-filled mapping leaves the record
    // unpaired.
    const QString own = side == Side::Billing ? t.code3 : t.code4, other = side == Side::Billing ? t.code4 : t.code3;
    // The typed NULL keeps three columns in the result, so column 2 can be read for partners too.
    const QString type = t.hasTypes() ? QStringLiteral("convert_to(s.%1, getdatabaseencoding())").arg(t.typeColumn)
                                      : QStringLiteral("NULL::bytea");
    const ResultSet r = connection.execute(
        QStringLiteral(
            "SELECT s.kod, convert_to(s.%2, getdatabaseencoding()), %3 FROM %1 s WHERE s.kod <> 0 AND s.%2 IS NOT NULL "
            "AND NOT EXISTS (SELECT 1 FROM %4 m WHERE m.%5 = s.kod AND m.%6 <> 0)")
            .arg(table, t.nameColumn, type, t.mapping, own, other));
    const auto text = [utf8](const QByteArray& bytes) {
        return utf8 ? QString::fromUtf8(bytes) : win1250::decodeLossy(bytes.constData(), bytes.size());
    };
    Read out;
    out.records.reserve(size_t(r.rows()));
    out.names.reserve(size_t(r.rows()));
    out.types.reserve(size_t(r.rows()));
    // Each row adds exactly one element to all three vectors; skipping one of them would shift
    // every later record against its bytes.
    for (int i = 0; i < r.rows(); ++i) {
        SureRecord rec;
        rec.code = mappingrows::intAt(r, i, 0);
        out.names.push_back(mappingrows::bytesAt(r, i, 1));
        rec.name = text(out.names.back());
        out.types.push_back(mappingrows::byteaAt(r, i, 2));
        // A NULL type leaves rec.type empty, while out.types still tells NULL from an empty text.
        if (out.types.back()) rec.type = text(*out.types.back());
        out.records.push_back(std::move(rec));
    }
    return out;
}

} // namespace

// i and j are positions in the record lists, not codes, and are not range-checked. The values are
// listed in the field order of SurePair and are copies.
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
    found.billing = unpaired(connection, t, Side::Billing, utf8);
    found.logistics = unpaired(connection, t, Side::Logistics, utf8);
    found.kind = t.hasTypes() ? NameKind::Item : NameKind::Partner;
    for (const auto& [i, j] : SurePairMatcher::match(found.billing.records, found.logistics.records, found.kind))
        found.pairs.push_back(pairOf(found, i, j));
    std::sort(found.pairs.begin(), found.pairs.end(), [](const SurePair& a, const SurePair& b) {
        // The code breaks ties between equal names, because std::sort does not keep the order of
        // equal elements.
        return a.name3 != b.name3 ? a.name3 < b.name3 : a.code3 < b.code3;
    });
    return found;
}

std::vector<SurePair> SurePairFinder::find(TZConnection& connection, const WorkspaceSpec& design)
{
    return findWithRecords(connection, design).pairs;
}
