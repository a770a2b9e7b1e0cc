#include "pairing/PairingAction.h"

#include "db/Errors.h"
#include "db/StatementExecutor.h"
#include "db/TZConnection.h"
#include "db/TZQuery.h"
#include "db/TransactionGuard.h"
#include "db/Win1250.h"
#include "pairing/MappingRows.h"
#include "pairing/PairingConflict.h"
#include "pairing/PairingEvents.h"
#include "pairing/PairingHistory.h"
#include "pairing/QueryTemplates.h"
#include "pairing/WorkspaceSpec.h"
#include "pairing/WorkspaceTables.h"

#include <QVariant>
#include <algorithm>
#include <optional>
#include <vector>

namespace {
bool hasCurrentRow(const TZQuery& q)
{
    return q.Active() && q.RecNo() >= 0;
}
} // namespace

PairingAction::PairingAction(const WorkspaceSpec& design, TZQuery& billing, TZQuery& logistics, TZQuery& mapping)
    : design_(design), billing_(billing), logistics_(logistics), mapping_(mapping)
{
}

void PairingAction::deleteRows(TZConnection& connection, const QString& text)
{
    StatementExecutor::ExecSqlLines(&mapping_, QStringList{text}, &connection);
}

QString PairingAction::codeColumn(Side side) const
{
    for (const PairField& f : design_.pairFields)
        if (f.side == side && f.kind == FieldKind::Integer) return f.mappingField;
    throw EDatabaseError(QStringLiteral("The mapping table has no code column of side %1").arg(sideNumber(side)));
}

QString PairingAction::nameColumn(Side side) const
{
    for (const PairField& f : design_.pairFields)
        if (f.side == side && f.sourceField == QLatin1String("nev")) return f.mappingField;
    throw EDatabaseError(QStringLiteral("The mapping table has no name column of side %1").arg(sideNumber(side)));
}

bool PairingAction::stillListed(TZConnection& connection, const SourceListSpec& list, int code)
{
    // The list's own statement, narrowed to the one record instead of the name filter.
    QStringList lines = list.makeTemplate();
    lines[templates::kSourceFilterSlot] = QStringLiteral("    AND (%1 = %2)").arg(list.codeColumn).arg(code);
    const ResultSet r =
        connection.execute(QStringLiteral("SELECT count(*) FROM (\n%1\n) AS listed").arg(lines.join(u'\n')));
    return QByteArray(r.rawValue(0, 0)) != "0";
}

void PairingAction::requireStillListed(TZConnection& connection, int code3, const QString& name3, int code4,
                                       const QString& name4) const
{
    std::vector<EPairingConflict::Record> gone;
    const struct {
        Side side;
        const SourceListSpec& list;
        int code;
        QString name;
    } records[] = {{Side::Billing, design_.billing, code3, name3}, {Side::Logistics, design_.logistics, code4, name4}};
    for (const auto& r : records) {
        if (stillListed(connection, r.list, r.code)) continue;
        EPairingConflict::Record s;
        s.side = r.side;
        s.code = r.code;
        s.name = r.name;
        // With whom the record is paired now.
        const Side other = otherSide(r.side);
        const ResultSet partners = connection.execute(
            QStringLiteral("SELECT %1, %2 FROM %3 WHERE %4 = %5 AND %1 IS NOT NULL AND %1 <> 0 ORDER BY %1")
                .arg(codeColumn(other), nameColumn(other), design_.mapping.table, codeColumn(r.side))
                .arg(r.code));
        for (int i = 0; i < partners.rows(); ++i) {
            s.pairedWith.push_back(QByteArray(partners.rawValue(i, 0)).toInt());
            s.pairedNames << win1250::decode(partners.rawValue(i, 1), partners.rawLength(i, 1));
        }
        gone.push_back(std::move(s));
    }
    if (!gone.empty()) throw EPairingConflict(std::move(gone));
}

void PairingAction::requireCurrentRows() const
{
    const bool b = hasCurrentRow(billing_), l = hasCurrentRow(logistics_);
    if (b && l) return;
    if (!b && !l)
        throw Exception(QStringLiteral(
            "No row is selected in the billing (számlázó) list or in the logistics (logisztika) list; nothing was paired"));
    if (!b) throw Exception(QStringLiteral("No row is selected in the billing (számlázó) list; nothing was paired"));
    throw Exception(QStringLiteral("No row is selected in the logistics (logisztika) list; nothing was paired"));
}

void PairingAction::requireCurrentRow(Side side) const
{
    if (hasCurrentRow(side == Side::Billing ? billing_ : logistics_)) return;
    if (side == Side::Billing)
        throw Exception(QStringLiteral("No row is selected in the billing (számlázó) list; nothing was paired"));
    throw Exception(QStringLiteral("No row is selected in the logistics (logisztika) list; nothing was paired"));
}

void PairingAction::showStoredRows(const Exception& failure)
{
    mapping_.Close();
    // Without a working session the view stays closed; the next pairing or refresh fills it.
    const auto* sql = dynamic_cast<const EZSQLException*>(&failure);
    if (dynamic_cast<const EPingServerError*>(&failure) || (sql && sql->sqlState().startsWith(QLatin1String("08"))))
        return;
    reopenAfterFailure(mapping_);
}

std::vector<PairingEvent> PairingAction::removedPairs(const ResultSet& oldRows, int code3, int code4) const
{
    std::vector<PairingEvent> removed;
    for (int i = 0; i < oldRows.rows(); ++i) {
        if (oldRows.valueIsNull(i, 0) || oldRows.valueIsNull(i, 1)) continue;
        const int old3 = QByteArray(oldRows.rawValue(i, 0)).toInt(), old4 = QByteArray(oldRows.rawValue(i, 1)).toInt();
        if (old3 == 0 || old4 == 0 || (old3 == code3 && old4 == code4)) continue;
        removed.push_back({PairingEvent::Action::Unpair, design_.key, old3, old4, true});
    }
    return removed;
}

std::vector<PairingEvent> PairingAction::run()
{
    requireCurrentRows();
    return perform(nullptr);
}

std::vector<PairingEvent> PairingAction::runWithCounterpart(Side counterpartSide, int counterpartCode)
{
    if (counterpartSide != Side::Billing && counterpartSide != Side::Logistics)
        throw Exception(QStringLiteral("Unknown side %1; nothing was paired").arg(sideNumber(counterpartSide)));
    requireCurrentRow(otherSide(counterpartSide));
    const Counterpart counterpart{counterpartSide, counterpartCode};
    return perform(&counterpart);
}

void PairingAction::readCounterpart(TZConnection& connection, const Counterpart& counterpart,
                                    std::vector<QVariant>& codes, std::vector<std::optional<QByteArray>>& texts) const
{
    // The source list's own select and table, narrowed to the one code.
    const SourceListSpec& list = design_.list(counterpart.side);
    const QStringList lines = list.makeTemplate();
    const QString table = list.nameColumn.section(u'.', 0, 0);
    const QString sql = lines.value(0) + u'\n' + lines.value(1) + u'\n' +
                        QStringLiteral("WHERE %1.kod = %2").arg(table).arg(counterpart.code);
    const ResultSet rows = connection.execute(sql);
    if (rows.rows() < 1)
        throw Exception(
            QStringLiteral("The record %1 is no longer in %2; nothing was paired").arg(counterpart.code).arg(table));
    for (size_t i = 0; i < design_.pairFields.size(); ++i) {
        const PairField& f = design_.pairFields[i];
        if (f.side != counterpart.side) continue;
        int col = -1;
        for (int c = 0; c < rows.columns(); ++c)
            if (rows.columnName(c).compare(f.sourceField, Qt::CaseInsensitive) == 0) col = c;
        if (col < 0) throw EDatabaseError(QStringLiteral("%1 has no field %2").arg(table, f.sourceField));
        // Copied as stored, like the values taken from the lists.
        const std::optional<QByteArray> bytes =
            rows.valueIsNull(0, col)
                ? std::nullopt
                : std::optional<QByteArray>(QByteArray(rows.rawValue(0, col), rows.rawLength(0, col)));
        if (f.kind == FieldKind::Integer)
            codes[i] = QVariant(bytes ? QString::fromLatin1(*bytes).toInt() : 0);
        else
            texts[i] = bytes;
    }
}

std::vector<PairingEvent> PairingAction::perform(const Counterpart* counterpart)
{
    // The view is closed and reopened below: a row typed into it is written first, or kept
    // on the operator's word, and then nothing is paired.
    mapping_.CheckBrowseMode();
    // Writing a held row may have needed a new session, which closed the lists.
    if (counterpart)
        requireCurrentRow(otherSide(counterpart->side));
    else
        requireCurrentRows();
    // The values of the current rows are taken now: a reconnect later on closes the lists. Names
    // and types are copied as the server sent them, so that stored bytes arrive unchanged.
    std::vector<QVariant> codes;
    std::vector<std::optional<QByteArray>> texts;
    for (const PairField& f : design_.pairFields) {
        if (counterpart && f.side == counterpart->side) {
            codes.emplace_back();
            texts.emplace_back();
            continue;
        }
        const TZQuery& src = f.side == Side::Billing ? billing_ : logistics_;
        codes.push_back(f.kind == FieldKind::Integer ? QVariant(src.FieldAsInteger(f.sourceField)) : QVariant());
        texts.push_back(f.kind == FieldKind::Integer ? std::nullopt : src.FieldAsBytes(f.sourceField));
    }
    const int code3 = counterpart && counterpart->side == Side::Billing
                          ? counterpart->code
                          : billing_.FieldAsInteger(QStringLiteral("kod"));
    const int code4 = counterpart && counterpart->side == Side::Logistics
                          ? counterpart->code
                          : logistics_.FieldAsInteger(QStringLiteral("kod"));

    QString name3 =
        counterpart && counterpart->side == Side::Billing ? QString() : billing_.FieldAsString(QStringLiteral("nev"));
    QString name4 = counterpart && counterpart->side == Side::Logistics
                        ? QString()
                        : logistics_.FieldAsString(QStringLiteral("nev"));

    mapping_.PingServerAndReconnect();
    TZConnection& connection = *mapping_.Connection();
    std::vector<PairingEvent> events;
    try {
        const bool ownTransaction = !connection.inTransaction();
        TransactionGuard transaction(connection);
        // The deletions must see a pair that a concurrent pairing committed while
        // this one waited for the locks: each statement needs a fresh snapshot,
        // whatever the server's or the database's default isolation is.
        if (ownTransaction) connection.execute(QStringLiteral("SET TRANSACTION ISOLATION LEVEL READ COMMITTED"));
        // No endless wait for a lock: a copy of the tool whose computer died in the
        // middle of a pairing keeps its locks until the server ends its session.
        connection.execute(QStringLiteral("SET LOCAL lock_timeout = %1").arg(kLockTimeoutMs));
        // Pairings of the same codes wait for each other. Every pairing takes the
        // billing key before the logistics key (ascending keys), so none deadlocks.
        connection.execute(QStringLiteral("SELECT pg_advisory_xact_lock(%1, %2)")
                               .arg(design_.lockSpace + sideNumber(Side::Billing))
                               .arg(code3));
        connection.execute(QStringLiteral("SELECT pg_advisory_xact_lock(%1, %2)")
                               .arg(design_.lockSpace + sideNumber(Side::Logistics))
                               .arg(code4));
        // The old rows of either code are locked before the first deletion, all at
        // once and in physical order. Two pairings whose old rows cross (one deletes
        // X with Z's row, the other Y with W's) then queue on the first shared row
        // instead of each holding one row the other one needs.
        // They are also the rows the deletions take, kept as stored for undo.
        const WorkspaceTables& tables = tablesOf(design_);
        const ResultSet oldRows = connection.execute(
            QStringLiteral("SELECT %2, %4, %6 FROM %1 WHERE %2 = %3 OR %4 = %5 ORDER BY ctid FOR UPDATE")
                .arg(design_.mapping.table, codeColumn(Side::Billing))
                .arg(code3)
                .arg(codeColumn(Side::Logistics))
                .arg(code4)
                .arg(mappingrows::rowBytes(design_.mapping.table)));
        PairingStep step;
        step.workspace = design_.key;
        step.batch = QUuid::createUuid();
        step.pairs = 1;
        std::vector<int> codes3{code3}, codes4{code4};
        for (int i = 0; i < oldRows.rows(); ++i) {
            step.deleted << mappingrows::bytesAt(oldRows, i, 2);
            const int old3 = mappingrows::intAt(oldRows, i, 0), old4 = mappingrows::intAt(oldRows, i, 1);
            codes3.push_back(old3);
            codes4.push_back(old4);
            if (old3 != 0 && old4 != 0) step.pairsDeleted.emplace_back(old3, old4);
        }
        std::sort(step.deleted.begin(), step.deleted.end());
        if (counterpart) {
            readCounterpart(connection, *counterpart, codes, texts);
            // The counterpart's name as stored, for a refusal's message.
            for (size_t i = 0; i < design_.pairFields.size(); ++i) {
                const PairField& f = design_.pairFields[i];
                if (f.side != counterpart->side || f.sourceField != QLatin1String("nev")) continue;
                const QString stored =
                    texts[i] ? win1250::decodeLossy(texts[i]->constData(), texts[i]->size()) : QString();
                (counterpart->side == Side::Billing ? name3 : name4) = stored;
            }
        }
        // Each list was loaded before; another operator may have paired either
        // record since. Such a pairing is refused whole, so that the other
        // operator's fresh pair is not deleted unseen.
        requireStillListed(connection, code3, name3, code4, name4);

        mapping_.Close();
        deleteRows(connection, design_.deleteBillingText + QString::number(code3));
        deleteRows(connection, design_.deleteLogisticsText + QString::number(code4));
        mapping_.Open();
        mapping_.Insert();
        for (size_t i = 0; i < design_.pairFields.size(); ++i) {
            const PairField& f = design_.pairFields[i];
            if (f.kind == FieldKind::Integer)
                mapping_.SetField(f.mappingField, codes[i]);
            else
                mapping_.SetFieldBytes(f.mappingField, texts[i]);
        }
        mapping_.Post();
        if (history_) {
            // Every row that names a code of the pair or of a row it deleted, as
            // it is now: an undo first checks that nothing of it changed since.
            step.codes3 = mappingrows::codeSet(codes3);
            step.codes4 = mappingrows::codeSet(codes4);
            const std::vector<mappingrows::Located> after =
                mappingrows::rowsNaming(connection, tables, step.codes3, step.codes4, false);
            step.after = mappingrows::rowsOf(after);
            for (const mappingrows::Located& row : after)
                if (row.code3 == code3 && row.code4 == code4) step.inserted << row.row;
            if (code3 != 0 && code4 != 0)
                for (qsizetype i = 0; i < step.inserted.size(); ++i) step.pairsInserted.emplace_back(code3, code4);
            PairingJournal& journal = history_->journal();
            if (journal.available(connection))
                journal.write(connection, step.workspace, PairingJournal::Action::Pair, step.inserted, step.deleted,
                              step.batch);
        }
        // The other windows hear of the pairs removed and of the new one when this commits.
        events = removedPairs(oldRows, code3, code4);
        events.push_back({PairingEvent::Action::Pair, design_.key, code3, code4, true});
        for (const PairingEvent& e : events) PairingEvents::notify(connection, e);
        transaction.Commit();
        if (history_) history_->record(std::move(step));
    } catch (const EPairingConflict&) {
        // Refused before anything changed: the view stays as the operator sees it.
        throw;
    } catch (const Exception& e) {
        // Rolled back by now: the view must not keep a row that a later move would store alone.
        showStoredRows(e);
        rethrowForOperator(e, QStringLiteral("párosítás"));
    }

    billing_.Close();
    logistics_.Close();
    billing_.Open();
    logistics_.Open();
    return events;
}
