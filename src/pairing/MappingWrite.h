#pragma once

#include "db/SqlParam.h"
#include "pairing/MappingChange.h"

#include <QString>
#include <utility>
#include <vector>

class DecisionEvents;
class Exception;
class PairingEvents;
class PairingHistory;
class TZConnection;
class TZQuery;

// The one way a change reaches a workspace's mapping table on the window's connection, for the
// "párosítás" button, the suggestion window, the sure and likely pairs and the undo:
//   1. a row typed into the mapping view is settled (written, or kept on the operator's word:
//      then nothing is written);
//   2. the view is closed (it is read again afterwards) and the server checked, once per
//      operation, before its first transaction and never inside one;
//   3. each change in a transaction of its own (WriteTransaction: the one preamble), its
//      statements, COMMIT;
//   4. a failure rolls back and is told to the operator by one policy (below); a COMMIT left
//      without an answer is looked up on a new session;
//   5. what was stored goes into the history for Ctrl+Z and is announced to this window
//      (the suggestion indexes, the marks); the other sessions hear of it from its transaction;
//   6. the view and both lists are read again (the view alone after a change that leaves the
//      lists' rows as they were).
//
// The failure policy: the session gone inside the transaction took the work with it, so a new
// session is made at once (the view stays closed until the next refresh) and the operator reads
// that nothing was written; a lock held by another operator past the limit says so in its own
// words; anything else is told as it is, and the view is read again as stored once the
// operator has read it. A COMMIT found stored goes on as one answered (the operator is told
// after the reload); found not stored, it is a lost session; not known, the history keeps what
// may have been stored and the operator is told that it cannot be known.
class MappingWrite {
public:
    enum class Commit {
        Answered,    // COMMIT answered
        FoundStored, // its answer lost, the change found stored on the new session
        Unknown,     // its answer lost, and whether it was stored cannot be known now
    };
    struct Written {
        Commit commit = Commit::Answered;
        QString sqlState; // of the loss, for Unknown
    };

    // A workspace's lists and mapping view; its events hear what was stored, its history keeps it
    // (either may be none).
    MappingWrite(TZQuery& billing, TZQuery& logistics, TZQuery& mapping, PairingEvents* events,
                 PairingHistory* history);

    // Where this window hears of the decisions a change stored or took away (none: nowhere).
    void setDecisionEvents(DecisionEvents* events) { decisionEvents_ = events; }

    // Step 1. EAbort when the operator keeps the row for correction.
    void settle();
    // Step 2 (at its first call): the connection the changes are written on.
    TZConnection& session();
    // Steps 3 to 5 for one change. Raises what the operator reads (the policy above); Unknown
    // is returned, the history keeping the change as it may have been stored.
    Written write(MappingChange& change);
    // Step 6: the view read again (with the change's row on top, when it has one), then the
    // billing and the logistics list closed and opened with their search texts.
    void reload(const MappingChange* change = nullptr);
    // Steps 1 to 6 for one change; a change found stored after its answer was lost is told
    // after the reload, one whose fate is unknown raises.
    void run(MappingChange& change);
    // The same when the caller has settled (and read what it needs after settling).
    void finish(MappingChange& change);

    // Stored changes told to this window (write() does it for its own).
    void announce(const std::vector<PairingEvent>& events);
    // Once the operator has read a failure: a closed view is read again as stored, when its
    // session still works outside a transaction.
    void readViewLater();

    // The lists and the view read again: as reload() after a write, for the refresh of a
    // workspace after a batch.
    static void reloadLists(TZQuery& mapping, TZQuery& billing, TZQuery& logistics, bool checkServerFirst,
                            const std::vector<std::pair<QString, SqlParam>>& rowOnTop = {});
    // The mapping view alone read again (with a row on top, when given).
    static void reopenView(TZQuery& mapping, bool checkServerFirst,
                           const std::vector<std::pair<QString, SqlParam>>& rowOnTop = {});
    // What the operator's messages call a change ("párosítás", "visszavonás").
    static QString word(MappingChange::Kind kind);
    // What the operator reads when another operator's lock was held past the limit.
    static QString lockTimeoutText(MappingChange::Kind kind);

private:
    commitcheck::Verdict lookUp(const MappingChange& change);
    void stored(const MappingChange& change, bool certain);
    [[noreturn]] void fail(const Exception& failure, const MappingChange& change, const TZConnection& connection);

    TZQuery& billing_;
    TZQuery& logistics_;
    TZQuery& mapping_;
    PairingEvents* events_ = nullptr;
    DecisionEvents* decisionEvents_ = nullptr;
    PairingHistory* history_ = nullptr;
    bool checked_ = false;  // the server was checked for this operation
    bool answered_ = false; // the session has just answered a COMMIT
};
