#include "pairing/PairWriter.h"

#include "db/Errors.h"
#include "db/SqlText.h"
#include "db/SqlValues.h"
#include "db/TZConnection.h"
#include "db/Win1250.h"
#include "pairing/DecisionStore.h"
#include "pairing/MappingRows.h"
#include "pairing/PairingConflict.h"
#include "pairing/PairingEvents.h"
#include "pairing/PairingHistory.h"
#include "pairing/PairingJournal.h"
#include "pairing/QueryTemplates.h"
#include "pairing/StrictText.h"
#include "pairing/WorkspaceSpec.h"
#include "pairing/WorkspaceTables.h"

#include <QHash>
#include <QSet>
#include <algorithm>

namespace {

// How the texts of one side travel: all pairs of a write read their records alike (from the
// lists, or past the code page for the sure pairs).
TextBytes bytesOf(const std::vector<RecordPair>& pairs, const std::vector<size_t>& which, Side side)
{
    const TextBytes bytes = pairs[which.front()].of(side).bytes;
    for (size_t i : which)
        if (pairs[i].of(side).bytes != bytes)
            throw EDatabaseError(QStringLiteral("Egy kötegben a rekordok szövegei nem egyféle kódolásúak"));
    return bytes;
}

// The pairs' values as one array per pair field, unnested together in the pairs' order:
// "p.v1" … "p.vN" in the statement, the pairs' place in their batch "p.i".
struct PairArrays {
    QString unnest; // "unnest($1::int[], …) WITH ORDINALITY AS p(v1, …, i)"
    std::vector<SqlParam> params;
    QStringList element;         // per field: "p.vK" as the array holds it
    QStringList value;           // per field: the value to store
    QStringList storedAsElement; // per field: a source table's column "s.<column>" as the array holds it

    PairArrays(const WorkspaceSpec& design, const std::vector<RecordPair>& pairs, const std::vector<size_t>& which)
    {
        const size_t n = design.pairFields.size();
        std::vector<std::vector<SqlParam>> columns(n);
        for (size_t i : which) {
            const std::vector<SqlParam> row = pairs[i].values(design);
            for (size_t f = 0; f < n; ++f) columns[f].push_back(row[f]);
        }
        QStringList arrays, names;
        for (size_t f = 0; f < n; ++f) {
            const PairField& field = design.pairFields[f];
            const QString e = QStringLiteral("p.v%1").arg(f + 1);
            const QString column = QStringLiteral("s.%1").arg(field.sourceColumn);
            QString type = QStringLiteral("int[]");
            if (field.kind == FieldKind::Integer) {
                params.push_back(sqlvalue::array(columns[f]));
                value << e;
                storedAsElement << column;
            } else if (bytesOf(pairs, which, field.side) == TextBytes::Database) {
                type = QStringLiteral("bytea[]");
                params.push_back(sqlvalue::byteaArray(columns[f]));
                value << QStringLiteral("convert_from(%1, getdatabaseencoding())").arg(e);
                storedAsElement << QStringLiteral("convert_to(%1, getdatabaseencoding())").arg(column);
            } else {
                type = QStringLiteral("text[]");
                params.push_back(sqlvalue::array(columns[f]));
                value << e;
                storedAsElement << column;
            }
            arrays << QStringLiteral("$%1::%2").arg(f + 1).arg(type);
            names << QStringLiteral("v%1").arg(f + 1);
            element << e;
        }
        unnest = QStringLiteral("unnest(%1) WITH ORDINALITY AS p(%2, i)")
                     .arg(arrays.join(QStringLiteral(", ")), names.join(QStringLiteral(", ")));
    }
};

QSet<int> setOf(const std::vector<int>& codes)
{
    return QSet<int>(codes.begin(), codes.end());
}

// One side's codes of the pairs at `which`, in that order.
std::vector<int> codesAt(const std::vector<RecordPair>& pairs, const std::vector<size_t>& which, Side side)
{
    std::vector<int> codes;
    codes.reserve(which.size());
    for (size_t i : which) codes.push_back(pairs[i].of(side).code);
    return codes;
}

} // namespace

// What one write works on, step by step.
struct PairWriter::Batch {
    TZConnection& connection;
    Check check;
    std::vector<RecordPair> pairs;
    std::vector<int> codes3, codes4;       // every pair's codes, in the pairs' order
    std::vector<size_t> good;              // the pairs written, in their order
    std::vector<mappingrows::Located> old; // every row that named a code of a pair, locked
    std::vector<Decision> decided;         // the decisions of the pairs' records, when read
    bool decisionsRead = false;
    Outcome out;
};

PairWriter::Outcome PairWriter::write(TZConnection& connection, std::vector<RecordPair> pairs, Check check)
{
    Batch b{connection, check, std::move(pairs), {}, {}, {}, {}, {}, false, {}};
    PairingStep& step = b.out.step;
    step.workspace = design_.kind;
    step.batch = QUuid::createUuid();
    step.operation = operation_;
    if (b.pairs.empty()) return std::move(b.out);

    for (const RecordPair& p : b.pairs) {
        b.codes3.push_back(p.code3());
        b.codes4.push_back(p.code4());
    }
    // Pairings of the same codes wait for each other. Every writer takes the billing keys before
    // the logistics keys, each in ascending order, so none deadlocks.
    mappingrows::lockCodes(connection, design_.lockSpace, b.codes3, b.codes4);
    // The old rows of every code are locked before the first deletion, all at once and in
    // physical order. Two writers whose old rows cross (one deletes X with Z's row, the other Y
    // with W's) then queue on the first shared row instead of each holding one row the other
    // one needs. They are also the rows the deletions take, kept as stored for undo.
    b.old = mappingrows::rowsNaming(connection, tablesOf(design_), b.codes3, b.codes4, true);
    readKnownByCode(b);
    if (check == Check::Listed)
        requireListed(b);
    else
        skipChanged(b);
    if (b.good.empty()) return std::move(b.out);
    replace(b);
    record(b);
    undecide(b);
    return std::move(b.out);
}

void PairWriter::readKnownByCode(Batch& b) const
{
    for (const Side side : kBothSides) {
        std::vector<int> codes;
        for (const RecordPair& p : b.pairs)
            if (!p.of(side).known()) codes.push_back(p.of(side).code);
        if (codes.empty()) continue;
        // The source list's own select and table, narrowed to the codes: the values come as the
        // list would show them.
        const SourceListSpec& list = design_.list(side);
        const QStringList lines = list.makeTemplate();
        const ResultSet rows =
            b.connection.execute(lines.value(0) + u'\n' + lines.value(1) + u'\n' +
                                     QStringLiteral("WHERE %1 = ANY($1::int[])").arg(list.codeColumn),
                                 {sqlvalue::intArray(codes)});
        QHash<int, int> rowOf;
        const int codeAt = rows.columns() > 0 ? 0 : -1;
        for (int i = 0; i < rows.rows() && codeAt >= 0; ++i) rowOf.insert(mappingrows::intAt(rows, i, codeAt), i);
        for (RecordPair& p : b.pairs) {
            SourceRecord& r = p.of(side);
            if (r.known()) continue;
            const int row = rowOf.value(r.code, -1);
            if (row < 0)
                throw Exception(QStringLiteral("A(z) %1 kódú rekord már nincs a(z) %2 táblában; nem történt párosítás")
                                    .arg(r.code)
                                    .arg(list.table));
            r.bytes = TextBytes::CodePage;
            for (const PairField& f : design_.pairFields) {
                if (f.side != side) continue;
                int col = -1;
                for (int c = 0; c < rows.columns(); ++c)
                    if (rows.columnName(c).compare(f.sourceField, Qt::CaseInsensitive) == 0) col = c;
                if (col < 0)
                    throw EDatabaseError(
                        QStringLiteral("A(z) %1 táblában nincs %2 mező").arg(list.table, f.sourceField));
                // Copied as stored, like the values taken from the lists; a missing code is 0.
                const SqlParam bytes = rows.bytes(row, col);
                r.values.push_back(
                    f.kind == FieldKind::Integer ? SqlParam(QByteArray::number(bytes ? bytes->toInt() : 0)) : bytes);
                // Its name as stored, for a refusal's message.
                if (f.sourceField == QLatin1String("nev"))
                    r.name = bytes ? win1250::decodeLossy(bytes->constData(), bytes->size()) : QString();
            }
        }
    }
}

std::vector<bool> PairWriter::listed(TZConnection& connection, const WorkspaceSpec& design, Side side,
                                     const std::vector<int>& codes)
{
    // The source list's own statement, narrowed to these records instead of the name filter.
    const SourceListSpec& list = design.list(side);
    QStringList lines = list.makeTemplate();
    lines[templates::kSourceFilterSlot] = QStringLiteral("    AND (%1 = ANY($1::int[]))").arg(list.codeColumn);
    const ResultSet r =
        connection.execute(QStringLiteral("SELECT DISTINCT listed.kod FROM (\n%1\n) AS listed").arg(lines.join(u'\n')),
                           {sqlvalue::intArray(codes)});
    QSet<int> found;
    for (int i = 0; i < r.rows(); ++i) found.insert(mappingrows::intAt(r, i, 0));
    std::vector<bool> out;
    out.reserve(codes.size());
    for (int code : codes) out.push_back(found.contains(code));
    return out;
}

void PairWriter::requireListed(Batch& b) const
{
    // Each list was loaded before; another operator may have paired a record since. Such a
    // write is refused whole, so that the other operator's fresh pair is not deleted unseen.
    std::vector<bool> still[2];
    for (const Side side : kBothSides)
        still[side == Side::Billing ? 0 : 1] =
            listed(b.connection, design_, side, side == Side::Billing ? b.codes3 : b.codes4);
    std::vector<EPairingConflict::Record> gone;
    for (const Side side : kBothSides) {
        const std::vector<bool>& listedNow = still[side == Side::Billing ? 0 : 1];
        const Side other = otherSide(side);
        const QString own = design_.codeField(side).mappingField, partner = design_.codeField(other).mappingField;
        const PairField* partnerName = design_.fieldFrom(other, QStringLiteral("nev"));
        for (size_t i = 0; i < b.pairs.size(); ++i) {
            if (listedNow[i]) continue;
            const SourceRecord& r = b.pairs[i].of(side);
            EPairingConflict::Record s;
            s.side = side;
            s.code = r.code;
            s.name = r.name;
            // With whom the record is paired now.
            const ResultSet partners = b.connection.execute(
                QStringLiteral("SELECT %1, %2 FROM %3 WHERE %4 = $1 AND %1 IS NOT NULL AND %1 <> 0 ORDER BY %1")
                    .arg(partner, partnerName ? partnerName->mappingField : QStringLiteral("NULL"),
                         design_.mapping.table, own),
                {QByteArray::number(r.code)});
            for (int k = 0; k < partners.rows(); ++k) {
                s.pairedWith.push_back(mappingrows::intAt(partners, k, 0));
                s.pairedNames << strictText(partners, k, 1);
            }
            gone.push_back(std::move(s));
        }
    }
    if (!gone.empty()) throw EPairingConflict(std::move(gone));
    for (size_t i = 0; i < b.pairs.size(); ++i) b.good.push_back(i);
}

void PairWriter::skipChanged(Batch& b) const
{
    // Each pair as a single pairing would find it now: both records still listed, stored as
    // they were read (every pair field, the name among them: the one rule of "unchanged"), in no
    // complete pair, and neither decided "nincs párja" since it was offered.
    std::vector<size_t> all(b.pairs.size());
    for (size_t i = 0; i < all.size(); ++i) all[i] = i;
    const PairArrays a(design_, b.pairs, all);
    const auto elementOf = [&](const PairField& f) { return a.element[qsizetype(&f - design_.pairFields.data())]; };
    QStringList exists, present;
    for (const Side side : kBothSides) {
        const PairField& code = design_.codeField(side);
        QString same;
        for (const PairField& f : design_.pairFields)
            if (f.side == side && &f != &code)
                same += QStringLiteral(" AND %1 IS NOT DISTINCT FROM %2")
                            .arg(a.storedAsElement[qsizetype(&f - design_.pairFields.data())], elementOf(f));
        exists << QStringLiteral("EXISTS (SELECT 1 FROM %1 s WHERE s.%2 = %3%4)")
                      .arg(design_.list(side).table, code.sourceColumn, elementOf(code), same);
        present << QStringLiteral("EXISTS (SELECT 1 FROM %1 s WHERE s.%2 = %3)")
                       .arg(design_.list(side).table, code.sourceColumn, elementOf(code));
    }
    const PairField &code3 = design_.codeField(Side::Billing), &code4 = design_.codeField(Side::Logistics);
    const ResultSet check = b.connection.execute(
        QStringLiteral("SELECT %1, %2, EXISTS (SELECT 1 FROM %3 m WHERE m.%4 = %6 AND m.%5 <> 0), "
                       "EXISTS (SELECT 1 FROM %3 m WHERE m.%5 = %7 AND m.%4 <> 0), %9, %10 FROM %8 ORDER BY p.i")
            .arg(exists[0], exists[1], design_.mapping.table, code3.mappingField, code4.mappingField, elementOf(code3),
                 elementOf(code4), a.unnest, present[0])
            .arg(present[1]),
        a.params);
    const std::vector<bool> listed3 = listed(b.connection, design_, Side::Billing, b.codes3),
                            listed4 = listed(b.connection, design_, Side::Logistics, b.codes4);
    // The records' decisions as they stand under the locks: a decision committed before this
    // transaction took them is seen, a later one waits for it (and then finds the record paired).
    QSet<int> none3, none4;
    if (decisions_ && decisions_->available(b.connection)) {
        b.decided = DecisionStore::ofRecords(b.connection, design_.kind, b.codes3, b.codes4);
        b.decisionsRead = true;
        for (const Decision& d : b.decided)
            if (d.kind == DecisionKind::NoCounterpart) (d.side == Side::Billing ? none3 : none4).insert(d.code);
    }
    for (int i = 0; i < check.rows(); ++i) {
        const size_t at = size_t(i);
        const RecordPair& p = b.pairs[at];
        if (!check.boolean(i, 4) || !check.boolean(i, 5))
            b.out.skipped.push_back({p, skipReason(Skip::Deleted)});
        else if (!check.boolean(i, 0) || !check.boolean(i, 1))
            b.out.skipped.push_back({p, skipReason(Skip::Rewritten)});
        else if (check.boolean(i, 2) || check.boolean(i, 3) || !listed3[at] || !listed4[at])
            b.out.skipped.push_back({p, skipReason(Skip::Paired)});
        else if (none3.contains(p.code3()))
            b.out.skipped.push_back({p, skipReason(Skip::BillingNoCounterpart)});
        else if (none4.contains(p.code4()))
            b.out.skipped.push_back({p, skipReason(Skip::LogisticsNoCounterpart)});
        else
            b.good.push_back(at);
    }
}

QString PairWriter::skipReason(Skip why)
{
    switch (why) {
    case Skip::Deleted: return QStringLiteral("azóta törölték");
    case Skip::Rewritten: return QStringLiteral("azóta átírták");
    case Skip::Paired: return QStringLiteral("azóta párosították");
    case Skip::BillingNoCounterpart:
        return QStringLiteral("a számlázó rekordról azóta \u201Enincs párja\u201D döntés született");
    case Skip::LogisticsNoCounterpart: break;
    }
    return QStringLiteral("a logisztikai rekordról azóta \u201Enincs párja\u201D döntés született");
}

void PairWriter::replace(Batch& b) const
{
    TZConnection& connection = b.connection;
    const WorkspaceSpec& d = design_;
    QStringList columns;
    for (const PairField& f : d.pairFields) columns << sqltext::quoteIdentifier(f.mappingField);
    const QString list = columns.join(QStringLiteral(", "));
    if (b.good.size() == 1) {
        // One pair: each deletion as one statement of its lines, every line followed by a line
        // break, then the INSERT of exactly the pair fields with the values bound.
        const RecordPair& p = b.pairs[b.good.front()];
        connection.execute(d.deleteBillingText + QString::number(p.code3()) + u'\n');
        connection.execute(d.deleteLogisticsText + QString::number(p.code4()) + u'\n');
        std::vector<SqlParam> values = p.values(d);
        QStringList marks;
        bool codePage = true;
        for (size_t i = 0; i < d.pairFields.size(); ++i) {
            const PairField& f = d.pairFields[i];
            const QString mark = QStringLiteral("$%1").arg(i + 1);
            if (f.kind != FieldKind::Integer && p.of(f.side).bytes == TextBytes::Database) {
                // Bytes in the database's own encoding, past the connection's code page.
                codePage = false;
                marks << QStringLiteral("convert_from(%1::bytea, getdatabaseencoding())").arg(mark);
                if (values[i]) values[i] = sqlvalue::bytea(*values[i]);
            } else {
                marks << mark;
            }
        }
        // Values that came through the code page come back through it: the row as stored.
        const QString returning = codePage ? QStringLiteral(" RETURNING %1").arg(list) : QString();
        const ResultSet rs = connection.execute(
            win1250::encode(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)%4")
                                .arg(d.mapping.table, list, marks.join(QStringLiteral(", ")), returning)),
            values);
        if (codePage) {
            b.out.stored = values;
            if (rs.rows() == 1)
                for (int c = 0; c < rs.columns() && c < int(values.size()); ++c)
                    b.out.stored[size_t(c)] = rs.bytes(0, c);
        }
        return;
    }
    const std::vector<int> good3 = codesAt(b.pairs, b.good, Side::Billing),
                           good4 = codesAt(b.pairs, b.good, Side::Logistics);
    connection.execute(QStringLiteral("DELETE FROM %1 WHERE %2 = ANY($1::int[]) OR %3 = ANY($2::int[])")
                           .arg(d.mapping.table, d.mapping.code3, d.mapping.code4),
                       {sqlvalue::intArray(good3), sqlvalue::intArray(good4)});
    const PairArrays a(d, b.pairs, b.good);
    connection.execute(QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM %4 ORDER BY p.i")
                           .arg(d.mapping.table, list, a.value.join(QStringLiteral(", ")), a.unnest),
                       a.params);
}

void PairWriter::record(Batch& b) const
{
    PairingStep& step = b.out.step;
    const std::vector<int> good3 = codesAt(b.pairs, b.good, Side::Billing),
                           good4 = codesAt(b.pairs, b.good, Side::Logistics);
    const QSet<int> set3 = setOf(good3), set4 = setOf(good4);
    // Each deleted row belongs to the pair of its billing code or of its logistics code.
    QHash<int, int> pairOf3, pairOf4;
    for (int i = 0; i < int(good3.size()); ++i) {
        pairOf3.insert(good3[size_t(i)], i);
        pairOf4.insert(good4[size_t(i)], i);
    }
    QSet<QPair<int, int>> written;
    for (size_t i = 0; i < good3.size(); ++i) written.insert({good3[i], good4[i]});

    QList<PairingJournal::Entry> entries(qsizetype(good3.size()));
    std::vector<int> touched3 = good3, touched4 = good4;
    for (const mappingrows::Located& row : b.old) {
        if (!set3.contains(row.code3) && !set4.contains(row.code4)) continue;
        step.deleted << row.row;
        touched3.push_back(row.code3);
        touched4.push_back(row.code4);
        if (row.code3 != 0 && row.code4 != 0) {
            step.pairsDeleted.emplace_back(row.code3, row.code4);
            if (!written.contains({row.code3, row.code4}))
                b.out.events.push_back({PairingEvent::Action::Unpair, design_.kind, row.code3, row.code4, true});
        }
        const int owner = pairOf3.contains(row.code3) ? pairOf3.value(row.code3) : pairOf4.value(row.code4, -1);
        if (owner >= 0) entries[owner].deleted << row.row;
    }
    std::sort(step.deleted.begin(), step.deleted.end());
    step.pairs = int(good3.size());
    step.codes3 = mappingrows::codeSet(touched3);
    step.codes4 = mappingrows::codeSet(touched4);
    // Every row that names a code of the pairs or of a row they deleted, as it is now: an undo
    // first checks that nothing of it changed since.
    const std::vector<mappingrows::Located> after =
        mappingrows::rowsNaming(b.connection, tablesOf(design_), step.codes3, step.codes4, false);
    step.after = mappingrows::rowsOf(after);
    for (const mappingrows::Located& row : after) {
        if (!written.contains({row.code3, row.code4})) continue;
        step.inserted << row.row;
        if (row.code3 != 0 && row.code4 != 0) step.pairsInserted.emplace_back(row.code3, row.code4);
        entries[pairOf3.value(row.code3)].inserted << row.row;
    }
    if (journal_ && journal_->available(b.connection))
        journal_->writeMany(b.connection, step.workspace, PairingJournal::Action::Pair, entries, step.batch);
    // The other windows hear of the pairs removed and of the new ones when this commits.
    for (size_t i = 0; i < good3.size(); ++i)
        b.out.events.push_back({PairingEvent::Action::Pair, design_.kind, good3[i], good4[i], true});
    PairingEvents::notifyAll(b.connection, b.out.events);
}

void PairWriter::undecide(Batch& b) const
{
    if (!decisions_ || !decisions_->available(b.connection)) return;
    // Under the pairing's locks, in their order: billing records first, then logistics. When the
    // check has read the records' decisions, only the decided ones are looked at.
    const auto decided = [&b](Side side, int code) {
        return !b.decisionsRead || std::any_of(b.decided.begin(), b.decided.end(),
                                               [&](const Decision& d) { return d.side == side && d.code == code; });
    };
    for (const Side side : kBothSides)
        for (size_t i : b.good) {
            const int code = b.pairs[i].of(side).code;
            if (!decided(side, code)) continue;
            const DecisionStore::Change change = DecisionStore::remove(b.connection, design_, side, code);
            if (!change.changed()) continue;
            b.out.step.decisions.push_back({side, code, change.before, change.after});
            DecisionStore::notify(b.connection, change);
            for (const DecisionEvent& e : DecisionStore::events(change)) b.out.decisionEvents.push_back(e);
        }
}

// ---- as a change of MappingWrite ----------------------------------------------------------

void PairWrite::write(TZConnection& connection)
{
    outcome_ = writer_.write(connection, pairs_, check_);
}

commitcheck::Verdict PairWrite::lookUp(TZConnection& connection) const
{
    return commitcheck::check(connection, writer_.design(), outcome_.step, commitcheck::Direction::Pair,
                              writer_.journal());
}

void PairWrite::remember(PairingHistory& history, bool) const
{
    // Also when it is not known whether it was stored: an undo takes back only rows exactly as
    // the write left them, and changes nothing otherwise.
    if (outcome_.step.pairs > 0) history.record(outcome_.step);
}

std::vector<std::pair<QString, SqlParam>> PairWrite::rowOnTop() const
{
    std::vector<std::pair<QString, SqlParam>> row;
    const WorkspaceSpec& d = writer_.design();
    for (size_t i = 0; i < d.pairFields.size() && i < outcome_.stored.size(); ++i)
        row.emplace_back(d.pairFields[i].mappingField, outcome_.stored[i]);
    return row;
}
