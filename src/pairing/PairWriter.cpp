#include "pairing/PairWriter.h"

#include "db/Errors.h"
#include "db/SqlText.h"
#include "db/TransactionGuard.h"
#include "db/Win1250.h"
#include "pairing/CommitCheck.h"
#include "pairing/MappingRows.h"
#include "pairing/PairingConflict.h"
#include "pairing/PairingEvents.h"
#include "pairing/PairingJournal.h"
#include "pairing/QueryTemplates.h"
#include "pairing/StrictText.h"
#include "pairing/WorkspaceSpec.h"
#include "pairing/WorkspaceTables.h"

#include <QHash>
#include <QSet>
#include <algorithm>

namespace {

// A bytea[] parameter value; a missing value is NULL.
QByteArray byteaArrayParam(const std::vector<std::optional<QByteArray>>& values)
{
    QByteArray out = "{";
    for (size_t i = 0; i < values.size(); ++i) {
        if (i) out += ',';
        out += values[i] ? "\"\\\\x" + values[i]->toHex() + '"' : QByteArray("NULL");
    }
    return out + '}';
}

// Pairs as the batch statements take them: six arrays, unnested together in the pairs' order
// (codes as int[], the names and types as the bytes read from the records, bytea[]).
struct PairColumns {
    std::vector<int> codes3, codes4;
    std::vector<std::optional<QByteArray>> names3, names4, types3, types4;

    void add(const SurePair& p)
    {
        codes3.push_back(p.code3);
        codes4.push_back(p.code4);
        names3.emplace_back(p.stored3);
        names4.emplace_back(p.stored4);
        types3.push_back(p.storedType3);
        types4.push_back(p.storedType4);
    }
    std::vector<SqlParam> params() const
    {
        return {mappingrows::intArrayParam(codes3),
                mappingrows::intArrayParam(codes4),
                byteaArrayParam(names3),
                byteaArrayParam(names4),
                byteaArrayParam(types3),
                byteaArrayParam(types4)};
    }
};

// Commits; a COMMIT left without an answer raises with what the transaction wrote.
template <class Work>
void commitOrRaise(TransactionGuard& transaction, Work& work)
{
    try {
        transaction.Commit();
    } catch (const ECommitUnanswered& lost) {
        throw EUnansweredCommit<Work>(lost, std::move(work));
    }
}

} // namespace

// ---- the parts every write shares -------------------------------------------

void PairWriter::beginSettings(bool ownTransaction)
{
    // The deletions must see a pair that a concurrent pairing committed while
    // this one waited for the locks: each statement needs a fresh snapshot,
    // whatever the server's or the database's default isolation is.
    if (ownTransaction) connection_.execute(QStringLiteral("SET TRANSACTION ISOLATION LEVEL READ COMMITTED"));
    // No endless wait for a lock: a copy of the tool whose computer died in the
    // middle of a pairing keeps its locks until the server ends its session.
    connection_.execute(QStringLiteral("SET LOCAL lock_timeout = %1").arg(kLockTimeoutMs));
}

QString PairWriter::codeColumn(Side side) const
{
    for (const PairField& f : design_.pairFields)
        if (f.side == side && f.kind == FieldKind::Integer) return f.mappingField;
    throw EDatabaseError(QStringLiteral("A párosító táblában nincs kódoszlop a %1. oldalhoz").arg(sideNumber(side)));
}

QString PairWriter::nameColumn(Side side) const
{
    for (const PairField& f : design_.pairFields)
        if (f.side == side && f.sourceField == QLatin1String("nev")) return f.mappingField;
    throw EDatabaseError(QStringLiteral("A párosító táblában nincs névoszlop a %1. oldalhoz").arg(sideNumber(side)));
}

// ---- one pair -----------------------------------------------------------------

PairWriter::OldRows PairWriter::lockOne(int code3, int code4)
{
    // Pairings of the same codes wait for each other. Every pairing takes the
    // billing key before the logistics key (ascending keys), so none deadlocks.
    connection_.execute(QStringLiteral("SELECT pg_advisory_xact_lock(%1, %2)")
                            .arg(design_.lockSpace + sideNumber(Side::Billing))
                            .arg(code3));
    connection_.execute(QStringLiteral("SELECT pg_advisory_xact_lock(%1, %2)")
                            .arg(design_.lockSpace + sideNumber(Side::Logistics))
                            .arg(code4));
    // The old rows of either code are locked before the first deletion, all at
    // once and in physical order. Two pairings whose old rows cross (one deletes
    // X with Z's row, the other Y with W's) then queue on the first shared row
    // instead of each holding one row the other one needs.
    // They are also the rows the deletions take, kept as stored for undo.
    const ResultSet rows = connection_.execute(
        QStringLiteral("SELECT %2, %4, %6 FROM %1 WHERE %2 = %3 OR %4 = %5 ORDER BY ctid FOR UPDATE")
            .arg(design_.mapping.table, codeColumn(Side::Billing))
            .arg(code3)
            .arg(codeColumn(Side::Logistics))
            .arg(code4)
            .arg(mappingrows::rowBytes(design_.mapping.table)));
    OldRows old;
    old.codes3 = {code3};
    old.codes4 = {code4};
    for (int i = 0; i < rows.rows(); ++i) {
        old.rows << mappingrows::bytesAt(rows, i, 2);
        const int old3 = mappingrows::intAt(rows, i, 0), old4 = mappingrows::intAt(rows, i, 1);
        old.codes3.push_back(old3);
        old.codes4.push_back(old4);
        if (old3 != 0 && old4 != 0) old.pairs.emplace_back(old3, old4);
    }
    std::sort(old.rows.begin(), old.rows.end());
    return old;
}

std::vector<SqlParam> PairWriter::replaceOne(int code3, int code4, const std::vector<SqlParam>& values)
{
    // Each deletion as one statement of its lines, every line followed by a line break.
    connection_.execute(design_.deleteBillingText + QString::number(code3) + u'\n');
    connection_.execute(design_.deleteLogisticsText + QString::number(code4) + u'\n');
    // Exactly the pair fields, the values bound as the bytes the lists sent.
    QStringList columns, marks;
    for (size_t i = 0; i < design_.pairFields.size(); ++i) {
        columns << sqltext::quoteIdentifier(design_.pairFields[i].mappingField);
        marks << QStringLiteral("$%1").arg(i + 1);
    }
    const QString list = columns.join(QStringLiteral(", "));
    const ResultSet rs =
        connection_.execute(win1250::encode(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3) RETURNING %2")
                                                .arg(design_.mapping.table, list, marks.join(QStringLiteral(", ")))),
                            values);
    std::vector<SqlParam> stored = values;
    if (rs.rows() == 1)
        for (int c = 0; c < rs.columns() && c < int(stored.size()); ++c) stored[size_t(c)] = rs.bytes(0, c);
    return stored;
}

void PairWriter::recordOne(PairingStep& step, const OldRows& old, int code3, int code4)
{
    // Every row that names a code of the pair or of a row it deleted, as it is
    // now: an undo first checks that nothing of it changed since.
    step.deleted = old.rows;
    step.pairsDeleted = old.pairs;
    step.codes3 = mappingrows::codeSet(old.codes3);
    step.codes4 = mappingrows::codeSet(old.codes4);
    const std::vector<mappingrows::Located> after =
        mappingrows::rowsNaming(connection_, tablesOf(design_), step.codes3, step.codes4, false);
    step.after = mappingrows::rowsOf(after);
    for (const mappingrows::Located& row : after)
        if (row.code3 == code3 && row.code4 == code4) step.inserted << row.row;
    if (code3 != 0 && code4 != 0)
        for (qsizetype i = 0; i < step.inserted.size(); ++i) step.pairsInserted.emplace_back(code3, code4);
    if (journal_ && journal_->available(connection_))
        journal_->write(connection_, step.workspace, PairingJournal::Action::Pair, step.inserted, step.deleted,
                        step.batch);
}

void PairWriter::readCounterpart(Single& pair) const
{
    const Side side = *pair.counterpart;
    const int code = side == Side::Billing ? pair.code3 : pair.code4;
    // The source list's own select and table, narrowed to the one code.
    const SourceListSpec& list = design_.list(side);
    const QStringList lines = list.makeTemplate();
    const QString table = list.nameColumn.section(u'.', 0, 0);
    const QString sql =
        lines.value(0) + u'\n' + lines.value(1) + u'\n' + QStringLiteral("WHERE %1.kod = %2").arg(table).arg(code);
    const ResultSet rows = connection_.execute(sql);
    if (rows.rows() < 1)
        throw Exception(QStringLiteral("A(z) %1 kódú rekord már nincs a(z) %2 táblában; nem történt párosítás")
                            .arg(code)
                            .arg(table));
    for (size_t i = 0; i < design_.pairFields.size(); ++i) {
        const PairField& f = design_.pairFields[i];
        if (f.side != side) continue;
        int col = -1;
        for (int c = 0; c < rows.columns(); ++c)
            if (rows.columnName(c).compare(f.sourceField, Qt::CaseInsensitive) == 0) col = c;
        if (col < 0) throw EDatabaseError(QStringLiteral("A(z) %1 táblában nincs %2 mező").arg(table, f.sourceField));
        // Copied as stored, like the values taken from the lists; a missing code is 0.
        const SqlParam bytes = rows.bytes(0, col);
        pair.values[i] =
            f.kind == FieldKind::Integer ? SqlParam(QByteArray::number(bytes ? bytes->toInt() : 0)) : bytes;
        // The counterpart's name as stored, for a refusal's message.
        if (f.sourceField == QLatin1String("nev"))
            (side == Side::Billing ? pair.name3 : pair.name4) =
                bytes ? win1250::decodeLossy(bytes->constData(), bytes->size()) : QString();
    }
}

bool PairWriter::stillListed(const SourceListSpec& list, int code) const
{
    // The list's own statement, narrowed to the one record instead of the name filter.
    QStringList lines = list.makeTemplate();
    lines[templates::kSourceFilterSlot] = QStringLiteral("    AND (%1 = %2)").arg(list.codeColumn).arg(code);
    const ResultSet r =
        connection_.execute(QStringLiteral("SELECT count(*) FROM (\n%1\n) AS listed").arg(lines.join(u'\n')));
    return mappingrows::intAt(r, 0, 0) != 0;
}

void PairWriter::requireStillListed(const Single& pair) const
{
    std::vector<EPairingConflict::Record> gone;
    const struct {
        Side side;
        const SourceListSpec& list;
        int code;
        QString name;
    } records[] = {{Side::Billing, design_.billing, pair.code3, pair.name3},
                   {Side::Logistics, design_.logistics, pair.code4, pair.name4}};
    for (const auto& r : records) {
        if (stillListed(r.list, r.code)) continue;
        EPairingConflict::Record s;
        s.side = r.side;
        s.code = r.code;
        s.name = r.name;
        // With whom the record is paired now.
        const Side other = otherSide(r.side);
        const ResultSet partners = connection_.execute(
            QStringLiteral("SELECT %1, %2 FROM %3 WHERE %4 = %5 AND %1 IS NOT NULL AND %1 <> 0 ORDER BY %1")
                .arg(codeColumn(other), nameColumn(other), design_.mapping.table, codeColumn(r.side))
                .arg(r.code));
        for (int i = 0; i < partners.rows(); ++i) {
            s.pairedWith.push_back(mappingrows::intAt(partners, i, 0));
            s.pairedNames << strictText(partners, i, 1);
        }
        gone.push_back(std::move(s));
    }
    if (!gone.empty()) throw EPairingConflict(std::move(gone));
}

PairWriter::Written PairWriter::write(Single pair)
{
    pair.values.resize(design_.pairFields.size());
    Written out;
    PairingStep& step = out.step;
    step.workspace = design_.kind;
    step.batch = QUuid::createUuid();
    step.pairs = 1;

    const bool ownTransaction = !connection_.inTransaction();
    TransactionGuard transaction(connection_);
    beginSettings(ownTransaction);
    const OldRows old = lockOne(pair.code3, pair.code4);
    if (pair.counterpart) readCounterpart(pair);
    // Each list was loaded before; another operator may have paired either
    // record since. Such a pairing is refused whole, so that the other
    // operator's fresh pair is not deleted unseen.
    requireStillListed(pair);
    out.stored = replaceOne(pair.code3, pair.code4, pair.values);
    recordOne(step, old, pair.code3, pair.code4);
    // The other windows hear of the pairs removed and of the new one when this commits.
    for (const auto& [old3, old4] : old.pairs)
        if (old3 != pair.code3 || old4 != pair.code4)
            out.events.push_back({PairingEvent::Action::Unpair, design_.kind, old3, old4, true});
    out.events.push_back({PairingEvent::Action::Pair, design_.kind, pair.code3, pair.code4, true});
    for (const PairingEvent& e : out.events) PairingEvents::notify(connection_, e);
    commitOrRaise(transaction, out);
    return out;
}

// ---- a batch --------------------------------------------------------------------

std::vector<bool> PairWriter::listed(Side side, const std::vector<int>& codes) const
{
    // The source list's own statement, narrowed to these records, as a single pairing asks it.
    const SourceListSpec& list = design_.list(side);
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

std::vector<SqlParam> PairWriter::valuesOf(const SurePair& p) const
{
    std::vector<SqlParam> values;
    for (const PairField& f : design_.pairFields) {
        const bool billing = f.side == Side::Billing;
        if (f.kind == FieldKind::Integer)
            values.emplace_back(QByteArray::number(billing ? p.code3 : p.code4));
        else if (f.sourceField == QLatin1String("nev"))
            values.emplace_back(billing ? p.stored3 : p.stored4);
        else
            values.push_back(billing ? p.storedType3 : p.storedType4);
    }
    return values;
}

PairWriter::Outcome PairWriter::write(const std::vector<SurePair>& pairs)
{
    const WorkspaceTables& t = tablesOf(design_);
    Outcome outcome;
    PairingStep& step = outcome.step;
    step.workspace = design_.kind;
    step.batch = QUuid::createUuid();
    step.operation = operation_;
    if (pairs.empty()) return outcome;

    PairColumns all;
    for (const SurePair& p : pairs) all.add(p);
    const std::vector<int>& codes3 = all.codes3;
    const std::vector<int>& codes4 = all.codes4;

    const bool ownTransaction = !connection_.inTransaction();
    TransactionGuard transaction(connection_);
    beginSettings(ownTransaction);
    // One pair takes its locks and its old rows as a single pairing does.
    std::optional<OldRows> old;
    if (pairs.size() == 1)
        old = lockOne(codes3.front(), codes4.front());
    else
        mappingrows::lockCodes(connection_, design_.lockSpace, codes3, codes4);

    // Each pair as a single pairing would find it now: both records still listed,
    // with the bytes read, and neither in a complete pair.
    const QString typeCheck3 =
        t.hasTypes()
            ? QStringLiteral(" AND convert_to(s.%1, getdatabaseencoding()) IS NOT DISTINCT FROM p.t3").arg(t.typeColumn)
            : QString();
    const QString typeCheck4 =
        t.hasTypes()
            ? QStringLiteral(" AND convert_to(s.%1, getdatabaseencoding()) IS NOT DISTINCT FROM p.t4").arg(t.typeColumn)
            : QString();
    const ResultSet check = connection_.execute(
        QStringLiteral(
            "SELECT EXISTS (SELECT 1 FROM %1 s WHERE s.kod = p.k3 AND convert_to(s.%3, getdatabaseencoding()) = p.n3%7), "
            "EXISTS (SELECT 1 FROM %2 s WHERE s.kod = p.k4 AND convert_to(s.%3, getdatabaseencoding()) = p.n4%8), "
            "EXISTS (SELECT 1 FROM %4 m WHERE m.%5 = p.k3 AND m.%6 <> 0), "
            "EXISTS (SELECT 1 FROM %4 m WHERE m.%6 = p.k4 AND m.%5 <> 0) "
            "FROM unnest($1::int[], $2::int[], $3::bytea[], $4::bytea[], $5::bytea[], $6::bytea[]) "
            "WITH ORDINALITY AS p(k3, k4, n3, n4, t3, t4, i) ORDER BY p.i")
            .arg(t.billing, t.logistics, t.nameColumn, t.mapping, t.code3, t.code4, typeCheck3, typeCheck4),
        all.params());
    const std::vector<bool> listed3 = listed(Side::Billing, codes3), listed4 = listed(Side::Logistics, codes4);

    std::vector<size_t> good;
    for (int i = 0; i < check.rows(); ++i) {
        const SurePair& p = pairs[size_t(i)];
        if (!check.boolean(i, 0) || !check.boolean(i, 1))
            outcome.skipped.push_back({p, QStringLiteral("azóta törölték vagy átírták")});
        else if (check.boolean(i, 2) || check.boolean(i, 3) || !listed3[size_t(i)] || !listed4[size_t(i)])
            outcome.skipped.push_back({p, QStringLiteral("azóta párosították")});
        else
            good.push_back(size_t(i));
    }
    if (good.empty()) {
        transaction.Commit();
        return outcome;
    }
    if (old) {
        // The single pairing's statements, its journal row and its announcements.
        const SurePair& p = pairs.front();
        replaceOne(p.code3, p.code4, valuesOf(p));
        step.pairs = 1;
        recordOne(step, *old, p.code3, p.code4);
        for (const auto& [old3, old4] : old->pairs)
            outcome.events.push_back({PairingEvent::Action::Unpair, design_.kind, old3, old4, true});
        for (qsizetype i = 0; i < step.inserted.size(); ++i)
            outcome.events.push_back({PairingEvent::Action::Pair, design_.kind, p.code3, p.code4, true});
        for (const PairingEvent& e : outcome.events) PairingEvents::notify(connection_, e);
        commitOrRaise(transaction, outcome);
        return outcome;
    }
    outcome = writeMany(pairs, good, std::move(outcome));
    commitOrRaise(transaction, outcome);
    return outcome;
}

PairWriter::Outcome PairWriter::writeMany(const std::vector<SurePair>& pairs, const std::vector<size_t>& good,
                                          Outcome outcome)
{
    const WorkspaceTables& t = tablesOf(design_);
    PairingStep& step = outcome.step;
    PairColumns ok;
    for (size_t i : good) ok.add(pairs[i]);
    const std::vector<int>& ok3 = ok.codes3;
    const std::vector<int>& ok4 = ok.codes4;

    // The old rows are locked in physical order before they go, as a single
    // pairing locks them, so that crossing writers queue instead of deadlocking.
    mappingrows::rowsNaming(connection_, t, ok3, ok4, true);
    const ResultSet gone = connection_.execute(
        QStringLiteral("DELETE FROM %1 WHERE %2 = ANY($1::int[]) OR %3 = ANY($2::int[]) RETURNING %2, %3, %4")
            .arg(t.mapping, t.code3, t.code4, mappingrows::rowBytes(t.mapping)),
        {mappingrows::intArrayParam(ok3), mappingrows::intArrayParam(ok4)});

    // Names and types as the bytes read from the records, as a single pairing copies them.
    const QString columns = t.hasTypes() ? QStringList{t.code3, t.name3, t.type3, t.code4, t.name4, t.type4}.join(u',')
                                         : QStringList{t.code3, t.name3, t.code4, t.name4}.join(u',');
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
        ok.params());

    // Each deleted row belongs to the pair of its billing code or of its logistics code.
    QHash<int, int> pairOf3, pairOf4;
    for (int i = 0; i < int(ok3.size()); ++i) {
        pairOf3.insert(ok3[size_t(i)], i);
        pairOf4.insert(ok4[size_t(i)], i);
    }
    QList<PairingJournal::Entry> entries(qsizetype(ok3.size()));
    std::vector<int> touched3 = ok3, touched4 = ok4;
    for (int i = 0; i < gone.rows(); ++i) {
        const int c3 = mappingrows::intAt(gone, i, 0), c4 = mappingrows::intAt(gone, i, 1);
        const QByteArray row = mappingrows::bytesAt(gone, i, 2);
        step.deleted << row;
        touched3.push_back(c3);
        touched4.push_back(c4);
        if (c3 != 0 && c4 != 0) {
            step.pairsDeleted.emplace_back(c3, c4);
            outcome.events.push_back({PairingEvent::Action::Unpair, design_.kind, c3, c4, true});
        }
        const int owner = pairOf3.contains(c3) ? pairOf3.value(c3) : pairOf4.value(c4, -1);
        if (owner >= 0) entries[owner].deleted << row;
    }
    for (int i = 0; i < added.rows(); ++i) {
        const int c3 = mappingrows::intAt(added, i, 0), c4 = mappingrows::intAt(added, i, 1);
        const QByteArray row = mappingrows::bytesAt(added, i, 2);
        step.inserted << row;
        step.pairsInserted.emplace_back(c3, c4);
        outcome.events.push_back({PairingEvent::Action::Pair, design_.kind, c3, c4, true});
        const int owner = pairOf3.value(c3, -1);
        if (owner >= 0) entries[owner].inserted << row;
    }
    std::sort(step.deleted.begin(), step.deleted.end());
    step.pairs = int(ok3.size());
    step.codes3 = mappingrows::codeSet(touched3);
    step.codes4 = mappingrows::codeSet(touched4);
    step.after = mappingrows::rowsOf(mappingrows::rowsNaming(connection_, t, step.codes3, step.codes4, false));
    if (journal_ && journal_->available(connection_))
        journal_->writeMany(connection_, step.workspace, PairingJournal::Action::Pair, entries, step.batch);
    // The other windows hear of the pairs when this commits.
    PairingEvents::notifyAll(connection_, outcome.events);
    return outcome;
}
