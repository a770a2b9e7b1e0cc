#include "pairing/PairingAction.h"

#include "db/Errors.h"
#include "db/HeldRow.h"
#include "db/TZConnection.h"
#include "db/TZQuery.h"
#include "pairing/CommitCheck.h"
#include "pairing/OperatorReport.h"
#include "pairing/PairingConflict.h"
#include "pairing/PairingHistory.h"
#include "pairing/WorkspaceSpec.h"

#include <vector>

namespace {
bool hasCurrentRow(const TZQuery& q)
{
    return q.Active() && q.RecNo() >= 0;
}

// The session is gone: the connection was lost, or the server ended it (an administrator,
// a shutdown).
bool sessionEnded(const Exception& failure, const TZConnection& connection)
{
    const auto* sql = dynamic_cast<const EZSQLException*>(&failure);
    return isSessionLoss(failure) || !connection.Connected() ||
           (sql && sql->sqlState().startsWith(QLatin1String("57P")));
}
} // namespace

PairingAction::PairingAction(const WorkspaceSpec& design, TZQuery& billing, TZQuery& logistics, TZQuery& mapping)
    : design_(design), billing_(billing), logistics_(logistics), mapping_(mapping)
{
}

void PairingAction::requireCurrentRows() const
{
    const bool b = hasCurrentRow(billing_), l = hasCurrentRow(logistics_);
    if (b && l) return;
    if (!b && !l)
        throw Exception(
            QStringLiteral("Nincs kiválasztott sor sem a számlázó, sem a logisztika listában; nem történt párosítás"));
    if (!b) throw Exception(QStringLiteral("Nincs kiválasztott sor a számlázó listában; nem történt párosítás"));
    throw Exception(QStringLiteral("Nincs kiválasztott sor a logisztika listában; nem történt párosítás"));
}

void PairingAction::requireCurrentRow(Side side) const
{
    if (hasCurrentRow(side == Side::Billing ? billing_ : logistics_)) return;
    if (side == Side::Billing)
        throw Exception(QStringLiteral("Nincs kiválasztott sor a számlázó listában; nem történt párosítás"));
    throw Exception(QStringLiteral("Nincs kiválasztott sor a logisztika listában; nem történt párosítás"));
}

void PairingAction::showStoredRows(const Exception& failure)
{
    mapping_.Close();
    // Without a working session the view stays closed; the next pairing or refresh fills it.
    if (isSessionLoss(failure)) return;
    reopenAfterFailure(mapping_);
}

std::vector<PairingEvent> PairingAction::run()
{
    requireCurrentRows();
    return perform(std::nullopt, 0);
}

std::vector<PairingEvent> PairingAction::runWithCounterpart(Side counterpartSide, int counterpartCode)
{
    if (counterpartSide != Side::Billing && counterpartSide != Side::Logistics)
        throw Exception(QStringLiteral("Ismeretlen oldal: %1; nem történt párosítás").arg(sideNumber(counterpartSide)));
    requireCurrentRow(otherSide(counterpartSide));
    return perform(counterpartSide, counterpartCode);
}

PairWriter::Single PairingAction::currentPair(std::optional<Side> counterpart, int counterpartCode) const
{
    // Names and types are copied as the server sent them, so that stored bytes arrive unchanged.
    PairWriter::Single pair;
    pair.counterpart = counterpart;
    for (const PairField& f : design_.pairFields) {
        if (counterpart && f.side == *counterpart) {
            pair.values.emplace_back();
            continue;
        }
        const TZQuery& src = f.side == Side::Billing ? billing_ : logistics_;
        pair.values.push_back(f.kind == FieldKind::Integer
                                  ? SqlParam(QByteArray::number(src.FieldAsInteger(f.sourceField)))
                                  : src.FieldAsBytes(f.sourceField));
    }
    pair.code3 = counterpart == Side::Billing ? counterpartCode : billing_.FieldAsInteger(QStringLiteral("kod"));
    pair.code4 = counterpart == Side::Logistics ? counterpartCode : logistics_.FieldAsInteger(QStringLiteral("kod"));
    // The counterpart's name is read with its values.
    if (counterpart != Side::Billing) pair.name3 = billing_.FieldAsString(QStringLiteral("nev"));
    if (counterpart != Side::Logistics) pair.name4 = logistics_.FieldAsString(QStringLiteral("nev"));
    return pair;
}

void PairingAction::showNewPair(const std::vector<SqlParam>& stored)
{
    std::vector<std::pair<QString, SqlParam>> row;
    for (size_t i = 0; i < design_.pairFields.size() && i < stored.size(); ++i)
        row.emplace_back(design_.pairFields[i].mappingField, stored[i]);
    // The session has just committed: the view is read without another server check.
    const bool ping = mapping_.PingServerBeforeOpen;
    mapping_.PingServerBeforeOpen = false;
    try {
        mapping_.OpenWithRowOnTop(row);
    } catch (...) {
        mapping_.PingServerBeforeOpen = ping;
        throw;
    }
    mapping_.PingServerBeforeOpen = ping;
}

std::vector<PairingEvent> PairingAction::perform(std::optional<Side> counterpart, int counterpartCode)
{
    // The view is closed and read again below: a row typed into it is written first, or kept
    // on the operator's word, and then nothing is paired.
    mapping_.CheckBrowseMode();
    // Writing a held row may have needed a new session, which closed the lists.
    if (counterpart)
        requireCurrentRow(otherSide(*counterpart));
    else
        requireCurrentRows();
    // The values of the current rows are taken now: a reconnect later on closes the lists.
    PairWriter::Single pair = currentPair(counterpart, counterpartCode);

    // The one server check of the pairing, before its transaction begins.
    mapping_.PingServerAndReconnect();
    TZConnection& connection = *mapping_.Connection();
    PairingJournal* journal = history_ ? &history_->journal() : nullptr;
    PairWriter::Written written;
    bool storedUnanswered = false;
    try {
        PairWriter writer(connection, design_, journal);
        written = writer.write(std::move(pair));
    } catch (const EPairingConflict&) {
        // Refused before anything changed: the view stays as the operator sees it.
        throw;
    } catch (const EUnansweredCommit<PairWriter::Written>& lost) {
        // The session went away while the COMMIT waited for its answer: the new session tells
        // whether the pair was stored. The view stays closed until then.
        mapping_.Close();
        switch (commitcheck::afterLoss(mapping_, design_, lost.work.step, commitcheck::Direction::Pair, journal)) {
        case commitcheck::Verdict::Stored:
            written = lost.work;
            storedUnanswered = true;
            break;
        case commitcheck::Verdict::NotStored: throw TZConnection::lostSessionError();
        case commitcheck::Verdict::Unknown:
            // Kept for Ctrl+Z all the same: an undo takes back only rows exactly as the pairing
            // left them, and changes nothing otherwise.
            if (history_) history_->record(lost.work.step);
            throw EZSQLException(commitcheck::unknownMessage(QStringLiteral("párosítás")), lost.sqlState());
        }
    } catch (const Exception& e) {
        if (sessionEnded(e, connection)) {
            // The session went away inside the transaction and took the work with it. The
            // server check makes a new session now (or says that it could not), as it would
            // before the next statement; the view stays closed until the next refresh.
            mapping_.Close();
            mapping_.PingServerAndReconnect();
            throw TZConnection::lostSessionError();
        }
        // Rolled back by now: the view is read again as stored.
        showStoredRows(e);
        rethrowForOperator(e, QStringLiteral("párosítás"));
    }
    if (history_) history_->record(std::move(written.step));

    mapping_.Close();
    showNewPair(written.stored);
    billing_.Close();
    logistics_.Close();
    billing_.Open();
    logistics_.Open();
    if (storedUnanswered) OperatorReport::tell(commitcheck::storedMessage(QStringLiteral("párosítás")));
    return written.events;
}
