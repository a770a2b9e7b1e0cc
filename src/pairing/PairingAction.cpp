#include "pairing/PairingAction.h"

#include "db/Errors.h"
#include "db/TZQuery.h"
#include "pairing/DecisionMarks.h"
#include "pairing/DecisionStore.h"
#include "pairing/MappingWrite.h"
#include "pairing/OperatorReport.h"
#include "pairing/PairWriter.h"
#include "pairing/PairingHistory.h"
#include "pairing/WorkspaceSpec.h"

#include <QStringList>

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

void PairingAction::requireCurrentRows() const
{
    if (!hasCurrentRow(billing_) && !hasCurrentRow(logistics_))
        throw Exception(
            QStringLiteral("Nincs kiválasztott sor sem a számlázó, sem a logisztika listában; nem történt párosítás"));
    for (const Side side : kBothSides) requireCurrentRow(side);
}

void PairingAction::requireCurrentRow(Side side) const
{
    if (hasCurrentRow(side == Side::Billing ? billing_ : logistics_)) return;
    if (side == Side::Billing)
        throw Exception(QStringLiteral("Nincs kiválasztott sor a számlázó listában; nem történt párosítás"));
    throw Exception(QStringLiteral("Nincs kiválasztott sor a logisztika listában; nem történt párosítás"));
}

void PairingAction::run()
{
    requireCurrentRows();
    perform(std::nullopt, 0);
}

void PairingAction::runWithCounterpart(Side counterpartSide, int counterpartCode)
{
    if (counterpartSide != Side::Billing && counterpartSide != Side::Logistics)
        throw Exception(QStringLiteral("Ismeretlen oldal: %1; nem történt párosítás").arg(sideNumber(counterpartSide)));
    requireCurrentRow(otherSide(counterpartSide));
    perform(counterpartSide, counterpartCode);
}

RecordPair PairingAction::currentPair(std::optional<Side> counterpart, int counterpartCode) const
{
    const auto record = [&](Side side) {
        if (counterpart == side) return SourceRecord::byCode(side, counterpartCode);
        const TZQuery& list = side == Side::Billing ? billing_ : logistics_;
        return SourceRecord::fromRow(list, design_, side, list.RecNo());
    };
    return {record(Side::Billing), record(Side::Logistics)};
}

bool PairingAction::confirmDecided(const RecordPair& pair) const
{
    if (!decisions_) return true;
    QStringList decided;
    for (const Side side : kBothSides) {
        const SourceRecord& r = pair.of(side);
        if (decisions_->of(side, r.code) != DecisionKind::NoCounterpart) continue;
        const QString which = QStringLiteral("%1, kód: %2").arg(sideWord(side)).arg(r.code);
        // A record known by its code alone (a suggestion's candidate) is named by its code.
        decided << (r.name.isEmpty() ? which : QStringLiteral("\u201E%1\u201D (%2)").arg(r.name, which));
    }
    if (decided.isEmpty()) return true;
    const QString question =
        (decided.size() == 1
             ? QStringLiteral("Erről a rekordról az a döntés áll, hogy \u201Enincs párja\u201D: %1.")
             : QStringLiteral("Ezekről a rekordokról az a döntés áll, hogy \u201Enincs párja\u201D: %1."))
            .arg(decided.join(QStringLiteral(", "))) +
        QStringLiteral("\nMégis párosítja? A párosítás törli a döntést.");
    return OperatorReport::confirm(question);
}

void PairingAction::perform(std::optional<Side> counterpart, int counterpartCode)
{
    MappingWrite write(billing_, logistics_, mapping_, events_, history_);
    write.setDecisionEvents(decisionEvents_);
    // The view is closed and read again below: a row typed into it is written first, or kept
    // on the operator's word, and then nothing is paired.
    write.settle();
    // Writing a held row may have needed a new session, which closed the lists.
    if (counterpart)
        requireCurrentRow(otherSide(*counterpart));
    else
        requireCurrentRows();
    // The values of the current rows are taken now: a reconnect later on closes the lists.
    RecordPair chosen = currentPair(counterpart, counterpartCode);
    // The operator's "no" leaves everything as it was.
    if (!confirmDecided(chosen)) return;
    PairWriter writer(design_, history_ ? &history_->journal() : nullptr);
    DecisionStore ownDecisions;
    writer.setDecisions(decisions_ ? &decisions_->store() : &ownDecisions);
    PairWrite pair(writer, {std::move(chosen)}, PairWriter::Check::Listed, MappingChange::Kind::Pairing);
    write.finish(pair);
}
