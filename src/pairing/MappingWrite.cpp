#include "pairing/MappingWrite.h"

#include "db/Errors.h"
#include "db/HeldRow.h"
#include "db/TZConnection.h"
#include "db/TZQuery.h"
#include "pairing/AfterFailure.h"
#include "pairing/DecisionEvents.h"
#include "pairing/OperatorReport.h"
#include "pairing/PairingEvents.h"
#include "pairing/PairingHistory.h"
#include "pairing/WriteTransaction.h"

#include <QPointer>

namespace {

// The session is gone: the connection was lost, or the server ended it (an administrator,
// a shutdown).
bool sessionEnded(const Exception& failure, const TZConnection& connection)
{
    const auto* sql = dynamic_cast<const EZSQLException*>(&failure);
    return isSessionLoss(failure) || !connection.Connected() ||
           (sql && sql->sqlState().startsWith(QLatin1String("57P")));
}

// Not before the operator has read why the work failed: the read may wait behind the same lock
// (up to the session's lock limit) or fail as well. A list open by then is left as it is.
void reopenAfterFailure(TZQuery& list)
{
    AfterFailure::run([query = QPointer<TZQuery>(&list)] {
        if (!query || query->Active()) return;
        TZConnection* connection = query->Connection();
        if (!connection || !connection->Connected() || connection->inTransaction()) return;
        try {
            query->Open();
        } catch (const Exception&) {
            // The first failure is the one reported.
            query->Close();
        }
    });
}

} // namespace

MappingWrite::MappingWrite(TZQuery& billing, TZQuery& logistics, TZQuery& mapping, PairingEvents* events,
                           PairingHistory* history)
    : billing_(billing), logistics_(logistics), mapping_(mapping), events_(events), history_(history)
{
}

QString MappingWrite::word(MappingChange::Kind kind)
{
    switch (kind) {
    case MappingChange::Kind::Undo: return QStringLiteral("visszavonás");
    case MappingChange::Kind::Batch: return QStringLiteral("köteg");
    case MappingChange::Kind::Decision: return QStringLiteral("döntés");
    case MappingChange::Kind::NotPair: return QStringLiteral("\u201Enem pár\u201D jelölés");
    case MappingChange::Kind::Pairing: break;
    }
    return QStringLiteral("párosítás");
}

QString MappingWrite::lockTimeoutText(MappingChange::Kind kind)
{
    // Another operator is working on the same record, or a copy whose computer died left its
    // lock (the server frees it within about a minute).
    if (kind == MappingChange::Kind::Batch)
        return QStringLiteral("egy másik kezelő éppen ugyanezen tételek egyikén dolgozik, ez a köteg nem íródott be; "
                              "próbálja újra egy kis idő múlva");
    return QStringLiteral("Egy másik kezelő éppen ugyanezen a tételen dolgozik, ezért a %1 nem történt meg; semmi sem "
                          "változott. Próbálja újra egy kis idő múlva.")
        .arg(word(kind));
}

void MappingWrite::settle()
{
    mapping_.CheckBrowseMode();
}

TZConnection& MappingWrite::session()
{
    if (!checked_) {
        mapping_.Close();
        mapping_.PingServerAndReconnect();
        checked_ = true;
    }
    return *mapping_.Connection();
}

MappingWrite::Written MappingWrite::write(MappingChange& change)
{
    TZConnection& connection = session();
    answered_ = false;
    try {
        WriteTransaction transaction(connection);
        change.write(connection);
        transaction.commit();
    } catch (const ECommitUnanswered& lost) {
        const commitcheck::Verdict verdict = lookUp(change);
        if (verdict == commitcheck::Verdict::NotStored) throw TZConnection::lostSessionError();
        if (verdict == commitcheck::Verdict::Unknown) {
            if (history_) change.remember(*history_, false);
            return {Commit::Unknown, lost.sqlState()};
        }
        stored(change, true);
        answered_ = true;
        return {Commit::FoundStored, {}};
    } catch (const Exception& e) {
        fail(e, change, connection);
    }
    stored(change, true);
    answered_ = true;
    return {};
}

commitcheck::Verdict MappingWrite::lookUp(const MappingChange& change)
{
    // The session went away while the COMMIT waited for its answer: the view's server check
    // makes a new session, which tells whether the change was stored. The view stays closed
    // until then.
    try {
        mapping_.PingServerAndReconnect();
        return change.lookUp(*mapping_.Connection());
    } catch (const Exception&) {
        // No new session, or it failed too: what the server holds stays unknown.
        return commitcheck::Verdict::Unknown;
    }
}

void MappingWrite::stored(const MappingChange& change, bool certain)
{
    if (history_) change.remember(*history_, certain);
    announce(change.events());
    if (decisionEvents_) {
        for (const DecisionEvent& e : change.decisionEvents()) decisionEvents_->publish(e);
        for (const NotPairEvent& e : change.notPairEvents()) decisionEvents_->publish(e);
    }
}

void MappingWrite::announce(const std::vector<PairingEvent>& events)
{
    if (events_)
        for (const PairingEvent& e : events) events_->publish(e);
}

void MappingWrite::fail(const Exception& failure, const MappingChange& change, const TZConnection& connection)
{
    if (sessionEnded(failure, connection)) {
        // The session went away inside the transaction and took the work with it. The server
        // check makes a new session now (or says that it could not), as it would before the next
        // statement; the view stays closed until the next refresh.
        mapping_.Close();
        mapping_.PingServerAndReconnect();
        throw TZConnection::lostSessionError();
    }
    // Rolled back by now.
    readViewLater();
    // A reconnect in the middle that was stopped on the operator's word took the work with
    // the session.
    if (dynamic_cast<const EAbort*>(&failure)) throw TZConnection::lostSessionError();
    const auto* sql = dynamic_cast<const EZSQLException*>(&failure);
    if (sql && sql->sqlState() == QLatin1String("55P03"))
        throw EZSQLException(lockTimeoutText(change.kind()), sql->sqlState());
    throw;
}

void MappingWrite::readViewLater()
{
    reopenAfterFailure(mapping_);
}

void MappingWrite::reload(const MappingChange* change)
{
    // The session has just answered a COMMIT: the view is read without another server check.
    const std::vector<std::pair<QString, SqlParam>> rowOnTop =
        change ? change->rowOnTop() : std::vector<std::pair<QString, SqlParam>>{};
    if (change && !change->changesLists()) {
        reopenView(mapping_, !answered_, rowOnTop);
        return;
    }
    reloadLists(mapping_, billing_, logistics_, !answered_, rowOnTop);
}

void MappingWrite::reloadLists(TZQuery& mapping, TZQuery& billing, TZQuery& logistics, bool checkServerFirst,
                               const std::vector<std::pair<QString, SqlParam>>& rowOnTop)
{
    reopenView(mapping, checkServerFirst, rowOnTop);
    billing.Close();
    logistics.Close();
    billing.Open();
    logistics.Open();
}

void MappingWrite::reopenView(TZQuery& mapping, bool checkServerFirst,
                              const std::vector<std::pair<QString, SqlParam>>& rowOnTop)
{
    mapping.Close();
    const bool ping = mapping.PingServerBeforeOpen;
    mapping.PingServerBeforeOpen = ping && checkServerFirst;
    try {
        if (rowOnTop.empty())
            mapping.Open();
        else
            mapping.OpenWithRowOnTop(rowOnTop);
    } catch (...) {
        mapping.PingServerBeforeOpen = ping;
        throw;
    }
    mapping.PingServerBeforeOpen = ping;
}

void MappingWrite::run(MappingChange& change)
{
    settle();
    finish(change);
}

void MappingWrite::finish(MappingChange& change)
{
    const Written w = write(change);
    if (w.commit == Commit::Unknown) {
        readViewLater();
        throw EZSQLException(commitcheck::unknownMessage(word(change.kind())), w.sqlState);
    }
    reload(&change);
    if (w.commit == Commit::FoundStored) OperatorReport::tell(commitcheck::storedMessage(word(change.kind())));
}
