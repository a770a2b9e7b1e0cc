/*
 * Writes a batch of pairs with set-based statements: the pairs travel as parallel arrays that
 * unnest turns into rows, with an ordinal to keep their order. write locks the codes, checks every
 * pair, sets aside those that no longer hold with a reason, and replaces the mapping rows of the
 * rest. What DELETE and INSERT return then feeds the step, the events and the journal entries. The
 * order matters: the checks count only under the locks, and the commit comes last so that rows,
 * journal and announcements stand or fall together.
 */
#include "pairing/BatchPairing.h"

#include "db/TZConnection.h"
#include "db/TransactionGuard.h"
#include "pairing/MappingRows.h"
#include "pairing/PairingAction.h"
#include "pairing/PairingEvents.h"
#include "pairing/PairingJournal.h"
#include "pairing/QueryTemplates.h"
#include "pairing/WorkspaceSpec.h"
#include "pairing/WorkspaceTables.h"

#include <QHash>
#include <QSet>

namespace {

// A bytea[] parameter value; a missing value is NULL.
QByteArray byteaArrayParam(const std::vector<std::optional<QByteArray>>& values)
{
    // Bytes 41 42 and a missing value give {"\\x4142",NULL}. The backslash is doubled because the
    // array parser takes one away, leaving the hex form that bytea reads; an unquoted NULL is the
    // null element.
    QByteArray out = "{";
    for (size_t i = 0; i < values.size(); ++i) {
        if (i) out += ',';
        out += values[i] ? "\"\\\\x" + values[i]->toHex() + '"' : QByteArray("NULL");
    }
    return out + '}';
}

bool boolAt(const ResultSet& r, int row, int col)
{
    // PostgreSQL sends booleans as t or f in text form. The columns read this way come from
    // EXISTS, which does not yield NULL.
    return r.rawValue(row, col)[0] == 't';
}

} // namespace

std::vector<bool> BatchPairing::listed(Side side, const std::vector<int>& codes) const
{
    // The source list's own statement, narrowed to these records, as a single pairing asks it.
    const SourceListSpec& list = design_.list(side);
    // The template is a copy of the list's lines, so putting the code filter in its slot leaves
    // the design unchanged. The answer follows the order of codes, not of the rows found, so
    // callers can index it like their own arrays.
    QStringList lines = list.makeTemplate();
    lines[templates::kSourceFilterSlot] =
        QStringLiteral("    AND (%1 = ANY('%2'::int[]))")
            .arg(list.codeColumn, QString::fromLatin1(mappingrows::intArrayParam(codes)));
    const ResultSet r = connection_.execute(
        QStringLiteral("SELECT DISTINCT listed.kod FROM (\n%1\n) AS listed").arg(lines.join(u'\n')));
    QSet<int> found;
    for (int i = 0; i < r.rows(); ++i) found.insert(mappingrows::intAt(r, i, 0));
    std::vector<bool> out;
    out.reserve(codes.size());
    for (int code : codes) out.push_back(found.contains(code));
    return out;
}

BatchPairing::Outcome BatchPairing::write(const std::vector<SurePair>& pairs)
{
    const WorkspaceTables& t = tablesOf(design_);
    Outcome outcome;
    PairingStep& step = outcome.step;
    step.workspace = design_.key;
    step.batch = QUuid::createUuid();
    step.operation = operation_;
    // An empty batch returns before any transaction or lock; the step carries only its
    // identifiers.
    if (pairs.empty()) return outcome;

    std::vector<int> codes3, codes4;
    std::vector<std::optional<QByteArray>> names3, names4, types3, types4;
    for (const SurePair& p : pairs) {
        codes3.push_back(p.code3);
        codes4.push_back(p.code4);
        names3.emplace_back(p.stored3);
        names4.emplace_back(p.stored4);
        types3.push_back(p.storedType3);
        types4.push_back(p.storedType4);
    }

    // Asked before the guard is made, to know whether this call opens the transaction. The
    // isolation level can be set only before the first query, so in a caller's transaction it is
    // left alone. Under READ COMMITTED each statement sees what was committed before it began, so
    // the checks see changes made while this one waited for locks.
    const bool ownTransaction = !connection_.inTransaction();
    TransactionGuard transaction(connection_);
    if (ownTransaction) connection_.execute(QStringLiteral("SET TRANSACTION ISOLATION LEVEL READ COMMITTED"));
    // As in a single pairing: no endless wait for a lock that a dead copy of the tool still holds.
    connection_.execute(QStringLiteral("SET LOCAL lock_timeout = %1").arg(PairingAction::kLockTimeoutMs));
    // Must come before the checks: a pair found free without the locks could be taken by another
    // session before the insert.
    mappingrows::lockCodes(connection_, design_.lockSpace, codes3, codes4);

    // Each pair as a single pairing would find it now: both records still listed,
    // with the bytes read, and neither in a complete pair.
    const QString typeCheck3 =
        t.hasTypes()
            ? QStringLiteral(" AND convert_to(s.%1, getdatabaseencoding()) IS NOT DISTINCT FROM p.t3").arg(t.typeColumn)
            : QString();
    // IS NOT DISTINCT FROM lets a missing type match a missing type; with a plain equals sign the
    // comparison would be NULL and the record would seem changed.
    const QString typeCheck4 =
        t.hasTypes()
            ? QStringLiteral(" AND convert_to(s.%1, getdatabaseencoding()) IS NOT DISTINCT FROM p.t4").arg(t.typeColumn)
            : QString();
    // One row for each pair, in the order of pairs, so row i speaks of pairs[i]. The first two
    // columns say that the records still hold the same bytes, the last two that a code already has
    // a partner. A mapping row with 0 on the other side is no pair and does not block.
    const ResultSet check = connection_.execute(
        QStringLiteral(
            "SELECT EXISTS (SELECT 1 FROM %1 s WHERE s.kod = p.k3 AND convert_to(s.%3, getdatabaseencoding()) = p.n3%7), "
            "EXISTS (SELECT 1 FROM %2 s WHERE s.kod = p.k4 AND convert_to(s.%3, getdatabaseencoding()) = p.n4%8), "
            "EXISTS (SELECT 1 FROM %4 m WHERE m.%5 = p.k3 AND m.%6 <> 0), "
            "EXISTS (SELECT 1 FROM %4 m WHERE m.%6 = p.k4 AND m.%5 <> 0) "
            "FROM unnest($1::int[], $2::int[], $3::bytea[], $4::bytea[], $5::bytea[], $6::bytea[]) "
            "WITH ORDINALITY AS p(k3, k4, n3, n4, t3, t4, i) ORDER BY p.i")
            .arg(t.billing, t.logistics, t.nameColumn, t.mapping, t.code3, t.code4, typeCheck3, typeCheck4),
        {mappingrows::intArrayParam(codes3), mappingrows::intArrayParam(codes4), byteaArrayParam(names3),
         byteaArrayParam(names4), byteaArrayParam(types3), byteaArrayParam(types4)});
    const std::vector<bool> listed3 = listed(Side::Billing, codes3), listed4 = listed(Side::Logistics, codes4);

    std::vector<size_t> good;
    for (int i = 0; i < check.rows(); ++i) {
        const SurePair& p = pairs[size_t(i)];
        // Deletion or change is tested first, so a record that is gone is reported as such even
        // though it is also missing from the list. A skipped pair does not stop the others.
        if (!boolAt(check, i, 0) || !boolAt(check, i, 1))
            outcome.skipped.push_back({p, QStringLiteral("azóta törölték vagy átírták")});
        else if (boolAt(check, i, 2) || boolAt(check, i, 3) || !listed3[size_t(i)] || !listed4[size_t(i)])
            outcome.skipped.push_back({p, QStringLiteral("azóta párosították")});
        else
            good.push_back(size_t(i));
    }
    if (good.empty()) {
        transaction.Commit();
        return outcome;
    }

    // From here on the arrays hold only the good pairs, and an index into them is also the index
    // of the pair's journal entry.
    std::vector<int> ok3, ok4;
    std::vector<std::optional<QByteArray>> okNames3, okNames4, okTypes3, okTypes4;
    for (size_t i : good) {
        ok3.push_back(codes3[i]);
        ok4.push_back(codes4[i]);
        okNames3.push_back(names3[i]);
        okNames4.push_back(names4[i]);
        okTypes3.push_back(types3[i]);
        okTypes4.push_back(types4[i]);
    }

    // The old rows are locked in physical order before they go, as a single
    // pairing locks them, so that crossing writers queue instead of deadlocking.
    mappingrows::rowsNaming(connection_, t, ok3, ok4, true);
    // Either code is enough to match, so half rows go too: for the pair 5 and 9, both (5, 0) and
    // (0, 9) are deleted. RETURNING hands back their content, which the step and the journal keep.
    const ResultSet gone = connection_.execute(
        QStringLiteral("DELETE FROM %1 WHERE %2 = ANY($1::int[]) OR %3 = ANY($2::int[]) RETURNING %2, %3, %4")
            .arg(t.mapping, t.code3, t.code4, mappingrows::rowBytes(t.mapping)),
        {mappingrows::intArrayParam(ok3), mappingrows::intArrayParam(ok4)});

    // Names and types as the bytes read from the records, as a single pairing copies them.
    const QString columns = t.hasTypes() ? QStringList{t.code3, t.name3, t.type3, t.code4, t.name4, t.type4}.join(u',')
                                         : QStringList{t.code3, t.name3, t.code4, t.name4}.join(u',');
    // Turns the bytes back into text in the database's own encoding, the reverse of convert_to in
    // the checks, so the stored name is the one that was compared.
    const QString text = QStringLiteral("convert_from(p.%1, getdatabaseencoding())");
    const QString values =
        t.hasTypes()
            ? QStringList{QStringLiteral("p.k3"), text.arg(u"n3"), text.arg(u"t3"),
                          QStringLiteral("p.k4"), text.arg(u"n4"), text.arg(u"t4")}
                  .join(u", ")
            : QStringList{QStringLiteral("p.k3"), text.arg(u"n3"), QStringLiteral("p.k4"), text.arg(u"n4")}.join(u", ");
    const ResultSet added = connection_.execute(
        QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM unnest($1::int[], $2::int[], $3::bytea[], $4::bytea[], "
                       "$5::bytea[], $6::bytea[]) WITH ORDINALITY AS p(k3, k4, n3, n4, t3, t4, i) ORDER BY p.i "
                       "RETURNING %4, %5, %6")
            .arg(t.mapping, columns, values, t.code3, t.code4, mappingrows::rowBytes(t.mapping)),
        {mappingrows::intArrayParam(ok3), mappingrows::intArrayParam(ok4), byteaArrayParam(okNames3),
         byteaArrayParam(okNames4), byteaArrayParam(okTypes3), byteaArrayParam(okTypes4)});

    // Each deleted row belongs to the pair of its billing code or of its logistics code.
    QHash<int, int> pairOf3, pairOf4;
    for (int i = 0; i < int(ok3.size()); ++i) {
        pairOf3.insert(ok3[size_t(i)], i);
        pairOf4.insert(ok4[size_t(i)], i);
    }
    QList<PairingJournal::Entry> entries(qsizetype(ok3.size()));
    // The partner codes of deleted rows are added below, so the state recorded after the write
    // also covers records that are not in this batch.
    std::vector<int> touched3 = ok3, touched4 = ok4;
    for (int i = 0; i < gone.rows(); ++i) {
        const int c3 = mappingrows::intAt(gone, i, 0), c4 = mappingrows::intAt(gone, i, 1);
        const QByteArray row = mappingrows::bytesAt(gone, i, 2);
        step.deleted << row;
        touched3.push_back(c3);
        touched4.push_back(c4);
        if (c3 != 0 && c4 != 0) {
            step.pairsDeleted.emplace_back(c3, c4);
            outcome.events.push_back({PairingEvent::Action::Unpair, design_.key, c3, c4, true});
        }
        // The billing code decides first. For the pair 5 and 9, the row (5, 0) is found by 5, and
        // (0, 9) by 9 because 0 is no billing code of the batch. A row that neither finds stays in
        // the step but gets no journal entry.
        const int owner = pairOf3.contains(c3) ? pairOf3.value(c3) : pairOf4.value(c4, -1);
        if (owner >= 0) entries[owner].deleted << row;
    }
    for (int i = 0; i < added.rows(); ++i) {
        const int c3 = mappingrows::intAt(added, i, 0), c4 = mappingrows::intAt(added, i, 1);
        const QByteArray row = mappingrows::bytesAt(added, i, 2);
        step.inserted << row;
        step.pairsInserted.emplace_back(c3, c4);
        outcome.events.push_back({PairingEvent::Action::Pair, design_.key, c3, c4, true});
        const int owner = pairOf3.value(c3, -1);
        if (owner >= 0) entries[owner].inserted << row;
    }
    // DELETE returns rows in no promised order; sorting makes the list independent of it.
    std::sort(step.deleted.begin(), step.deleted.end());
    step.pairs = int(ok3.size());
    step.codes3 = mappingrows::codeSet(touched3);
    step.codes4 = mappingrows::codeSet(touched4);
    // Read back inside the transaction, after both statements, so it shows the rows as this write
    // leaves them.
    step.after = mappingrows::rowsOf(mappingrows::rowsNaming(connection_, t, step.codes3, step.codes4, false));
    // The journal is optional: without one, or when it is not available on this connection, the
    // pairs are still written and announced.
    if (journal_ && journal_->available(connection_))
        journal_->writeMany(connection_, step.workspace, PairingJournal::Action::Pair, entries, step.batch);
    // The other windows hear of the pairs when this commits.
    PairingEvents::notifyAll(connection_, outcome.events);
    transaction.Commit();
    return outcome;
}
