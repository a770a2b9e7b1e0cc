#pragma once

#include "db/SqlParam.h"
#include "pairing/CommitCheck.h"
#include "pairing/Decision.h"
#include "pairing/NotPair.h"
#include "pairing/PairingEvent.h"

#include <QString>
#include <utility>
#include <vector>

class PairingHistory;
class TZConnection;

// One kind of change that MappingWrite writes on the window's connection: a pairing, a batch of
// sure or likely pairs, a decision about one record, a "nem pár", an undo. MappingWrite does everything around it (the typed row settled,
// the server checked once, the transaction and its preamble, the failures, a lost COMMIT looked
// up, the history, the announcement, the reload); a change only says what it writes and how it
// is found again. Another kind of change is one more subclass and one more Kind.
class MappingChange {
public:
    // How the operator's messages name it.
    enum class Kind {
        Pairing,  // "párosítás": the button and the suggestion window, told in a message box
        Batch,    // a batch of the sure pairs window, told in that window's report
        Undo,     // "visszavonás"
        Decision, // "döntés": "nincs párja" or "később" for one record
        NotPair,  // "„nem pár” jelölés": a candidate taken off a record's suggestion list
    };

    virtual ~MappingChange() = default;
    virtual Kind kind() const = 0;
    // Its statements, inside the transaction after its preamble; raises to roll back.
    virtual void write(TZConnection& connection) = 0;
    // After a COMMIT left without an answer, on the new session: whether it was stored.
    virtual commitcheck::Verdict lookUp(TZConnection& connection) const = 0;
    // Stored (certain) or perhaps stored: what the history keeps of it for Ctrl+Z.
    virtual void remember(PairingHistory& history, bool certain) const = 0;
    // The pairs it stored and took away, already announced to the other sessions in its
    // transaction: this window hears of them once it is stored.
    virtual std::vector<PairingEvent> events() const = 0;
    // The decisions it stored and took away, announced alike.
    virtual std::vector<DecisionEvent> decisionEvents() const { return {}; }
    // The "nem pár"s it stored and took away, announced alike.
    virtual std::vector<NotPairEvent> notPairEvents() const { return {}; }
    // Whether the source lists are read again after it: a change that leaves every list's
    // rows as they were (a decision) reads only the mapping view again, and the lists keep
    // their current rows.
    virtual bool changesLists() const { return true; }
    // A stored row to show on top of the mapping view when it is read again (none: none).
    virtual std::vector<std::pair<QString, SqlParam>> rowOnTop() const { return {}; }
};
