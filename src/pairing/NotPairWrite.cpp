#include "pairing/NotPairWrite.h"

#include "db/TZConnection.h"
#include "pairing/NotPairStore.h"
#include "pairing/PairingHistory.h"

#include <QUuid>

QString NotPairWrite::noTableText()
{
    return QStringLiteral("Az adatbázisban nincs \u201Enem pár\u201D tábla (parositas_nem_par), ezért a jelölés csak "
                          "ebben a munkamenetben él, és más kezelő nem látja. A táblát az adatbázis gazdája a "
                          "tools/prepare-database.sh futtatásával hozza létre.");
}

void NotPairWrite::write(TZConnection& connection)
{
    added_ = NotPairStore::add(connection, pair_);
    if (added_) NotPairStore::notify(connection, {NotPairEvent::Action::Add, pair_, true});
}

commitcheck::Verdict NotPairWrite::lookUp(TZConnection& connection) const
{
    // Stored by another session meanwhile looks the same: then taking it back is harmless.
    return NotPairStore::stored(connection, pair_) ? commitcheck::Verdict::Stored : commitcheck::Verdict::NotStored;
}

void NotPairWrite::remember(PairingHistory& history, bool) const
{
    if (!added_) return;
    PairingStep step;
    step.workspace = pair_.workspace;
    step.batch = QUuid::createUuid();
    step.notPairs.push_back(pair_);
    history.record(std::move(step));
}

std::vector<NotPairEvent> NotPairWrite::notPairEvents() const
{
    if (!added_) return {};
    return {{NotPairEvent::Action::Add, pair_, true}};
}
