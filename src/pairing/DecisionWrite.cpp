#include "pairing/DecisionWrite.h"

#include "db/Errors.h"
#include "db/TZConnection.h"
#include "pairing/PairWriter.h"
#include "pairing/PairingHistory.h"
#include "pairing/WorkspaceSpec.h"

#include <QUuid>

QString DecisionWrite::noTableText()
{
    return QStringLiteral("Az adatbázisban nincs döntéstábla (parositas_dontes), ezért a \u201Enincs párja\u201D és a "
                          "\u201Ekésőbb\u201D döntés nem menthető; semmi sem változott. Döntéstáblát az adatbázis "
                          "gazdája a tools/prepare-database.sh futtatásával hoz létre; attól kezdve a döntések is "
                          "bekerülnek.");
}

void DecisionWrite::write(TZConnection& connection)
{
    change_ = {};
    const QString refused = QStringLiteral("A(z) %1 kódú %2 rekord már nincs a listájában (időközben párosították "
                                           "vagy törölték); a \u201E%3\u201D döntés nem íródott be.")
                                .arg(code_)
                                .arg(sideWord(side_), decisionCaption(kind_));
    // The record's lock first, then whether its list still shows it: a pairing of it waits.
    const std::optional<DecisionStore::Change> change = DecisionStore::decide(connection, design_, side_, code_, kind_);
    if (!change || !PairWriter::listed(connection, design_, side_, {code_}).front()) throw Exception(refused);
    change_ = *change;
    DecisionStore::notify(connection, change_);
}

commitcheck::Verdict DecisionWrite::lookUp(TZConnection& connection) const
{
    const std::optional<Decision> now = DecisionStore::of(connection, design_.kind, side_, code_);
    if (now == change_.after) return commitcheck::Verdict::Stored;
    if (now == change_.before) return commitcheck::Verdict::NotStored;
    return commitcheck::Verdict::Unknown;
}

void DecisionWrite::remember(PairingHistory& history, bool) const
{
    // Also when it is not known whether it was stored: the undo puts the old decision back only
    // when the record's decision is still this one, and changes nothing otherwise.
    if (!change_.after) return;
    PairingStep step;
    step.workspace = design_.kind;
    step.batch = QUuid::createUuid();
    step.decisions.push_back({side_, code_, change_.before, change_.after});
    history.record(std::move(step));
}
