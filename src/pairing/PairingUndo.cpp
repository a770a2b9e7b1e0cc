#include "pairing/PairingUndo.h"

#include "db/SqlValues.h"
#include "db/TZConnection.h"
#include "pairing/DecisionKind.h"
#include "pairing/DecisionStore.h"
#include "pairing/MappingRows.h"
#include "pairing/NotPairStore.h"
#include "pairing/PairingEvents.h"
#include "pairing/PairingHistory.h"
#include "pairing/PairingJournal.h"
#include "pairing/PairingStep.h"
#include "pairing/UndoRefused.h"
#include "pairing/WorkspaceSpec.h"
#include "pairing/WorkspaceTables.h"

#include <QStringList>
#include <algorithm>

namespace {

// Rows of `a` missing from `b`, counting repeats (both sorted).
QList<QByteArray> minus(const QList<QByteArray>& a, const QList<QByteArray>& b)
{
    QList<QByteArray> out;
    // set_difference subtracts by count: a row held three times in `a` and once in `b` comes out
    // twice.
    std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out));
    return out;
}

QString listed(const QList<QByteArray>& rows, const std::function<QString(const QByteArray&)>& readable)
{
    // Seven rows give five readable lines and a closing line that counts the other 2.
    constexpr qsizetype kShown = 5;
    QStringList lines;
    for (qsizetype i = 0; i < std::min(rows.size(), kShown); ++i) lines << QStringLiteral("  ") + readable(rows[i]);
    if (rows.size() > kShown) lines << QStringLiteral("  … és még %1 sor").arg(rows.size() - kShown);
    return lines.join(u'\n');
}

} // namespace

QString PairingUndo::describeChange(const QList<QByteArray>& then, const QList<QByteArray>& now,
                                    const std::function<QString(const QByteArray&)>& readable)
{
    // A row edited in place appears in both lists, its old text as gone and its new text as added.
    const QList<QByteArray> gone = minus(then, now), added = minus(now, then);
    QString text = QStringLiteral("A visszavonás elmaradt, semmi sem változott: a párosítás óta a sorai megváltoztak "
                                  "(más felhasználó vagy a táblázat szerkesztése).");
    if (!gone.isEmpty()) text += QStringLiteral("\nAzóta eltűnt (%1):\n").arg(gone.size()) + listed(gone, readable);
    if (!added.isEmpty()) text += QStringLiteral("\nAzóta új (%1):\n").arg(added.size()) + listed(added, readable);
    return text;
}

std::vector<PairingEvent> PairingUndo::write(TZConnection& connection, const WorkspaceSpec& design,
                                             const PairingStep& step, PairingJournal& journal)
{
    const WorkspaceTables t = tablesOf(design);
    mappingrows::lockCodes(connection, design.lockSpace, step.codes3, step.codes4);
    const std::vector<mappingrows::Located> now =
        mappingrows::rowsNaming(connection, t, step.codes3, step.codes4, true);
    const QList<QByteArray> nowRows = mappingrows::rowsOf(now);
    if (nowRows != step.after)
        throw EUndoRefused(describeChange(step.after, nowRows, [&connection](const QByteArray& row) {
            return mappingrows::readable(connection, row);
        }));

    // The inserted rows, found among the locked ones (equal rows are interchangeable).
    QList<QByteArray> toRemove = step.inserted;
    std::vector<SqlParam> ctids;
    for (const mappingrows::Located& l : now) {
        const qsizetype at = toRemove.indexOf(l.row);
        if (at < 0) continue;
        toRemove.removeAt(at);
        ctids.emplace_back(l.ctid);
    }
    connection.execute(QStringLiteral("DELETE FROM %1 WHERE ctid = ANY($1::tid[])").arg(t.mapping),
                       {sqlvalue::array(ctids)});
    if (!step.deleted.isEmpty())
        connection.execute(QStringLiteral("INSERT INTO %1 SELECT * FROM jsonb_populate_recordset(NULL::%1, %2)")
                               .arg(t.mapping, mappingrows::rowsFromBytes(QStringLiteral("$1"))),
                           {mappingrows::rowsParam(step.deleted)});
    if (journal.available(connection))
        journal.write(connection, step.workspace, PairingJournal::Action::Undo, step.deleted, step.inserted,
                      step.batch);
    // The other windows hear of the pairs taken away and of those put back when this commits.
    std::vector<PairingEvent> events;
    for (const auto& [code3, code4] : step.pairsInserted)
        events.push_back({PairingEvent::Action::Unpair, step.workspace, code3, code4, true});
    for (const auto& [code3, code4] : step.pairsDeleted)
        events.push_back({PairingEvent::Action::Pair, step.workspace, code3, code4, true});
    PairingEvents::notifyAll(connection, events);
    return events;
}

void UndoWrite::write(TZConnection& connection)
{
    events_.clear();
    decisionEvents_.clear();
    notPairEvents_.clear();
    if (step_.touchesMapping()) events_ = PairingUndo::write(connection, design_, step_, journal_);
    restoreDecisions(connection);
    removeNotPairs(connection);
}

void UndoWrite::removeNotPairs(TZConnection& connection)
{
    // One taken away meanwhile (by an undo elsewhere, or by hand) is simply not there to take.
    for (const NotPair& pair : step_.notPairs) {
        if (!NotPairStore::remove(connection, pair)) continue;
        const NotPairEvent e{NotPairEvent::Action::Remove, pair, true};
        NotPairStore::notify(connection, e);
        notPairEvents_.push_back(e);
    }
}

void UndoWrite::restoreDecisions(TZConnection& connection)
{
    // Newest first, each under its record's lock (a pairing's are held already).
    for (auto it = step_.decisions.rbegin(); it != step_.decisions.rend(); ++it) {
        const DecisionStore::Change change =
            DecisionStore::restore(connection, design_, it->side, it->code, it->before);
        if (change.before != it->after) {
            const QString now = change.before
                                    ? QStringLiteral("\u201E%1\u201D").arg(decisionCaption(change.before->kind))
                                    : QStringLiteral("nincs döntése");
            throw EUndoRefused(QStringLiteral("A visszavonás elmaradt, semmi sem változott: a(z) %1 kódú %2 rekordról "
                                              "azóta más döntött (most: %3).")
                                   .arg(it->code)
                                   .arg(sideWord(it->side), now));
        }
        DecisionStore::notify(connection, change);
        for (const DecisionEvent& e : DecisionStore::events(change)) decisionEvents_.push_back(e);
    }
}

commitcheck::Verdict UndoWrite::lookUp(TZConnection& connection) const
{
    if (step_.touchesMapping())
        return commitcheck::check(connection, design_, step_, commitcheck::Direction::Undo, &journal_);
    // A decision or a "nem pár" alone: stored when every record's decision is back as it was
    // before and every "nem pár" gone.
    bool back = true, still = true;
    for (const NotPair& pair : step_.notPairs) {
        const bool there = NotPairStore::stored(connection, pair);
        back = back && !there;
        still = still && there;
    }
    for (const DecisionStep& d : step_.decisions) {
        const std::optional<Decision> now = DecisionStore::of(connection, design_.kind, d.side, d.code);
        back = back && now == d.before;
        still = still && now == d.after;
    }
    if (back) return commitcheck::Verdict::Stored;
    if (still) return commitcheck::Verdict::NotStored;
    return commitcheck::Verdict::Unknown;
}

void UndoWrite::remember(PairingHistory& history, bool certain) const
{
    // Not known whether it was taken back: it stays, and taking it back again changes nothing
    // when its rows are gone.
    if (certain) history.drop(step_.batch);
}
