#pragma once

#include "pairing/DecisionKind.h"
#include "pairing/Side.h"
#include "pairing/WorkspaceKind.h"

// "nem pár": the operator's word that a billing and a logistics record are not one thing, said
// in the suggestion window by taking the candidate off the record's list. It holds both ways:
// neither record is offered to the other again. `side` is the side of the record whose list it
// was said on (the candidate is of the other side).
struct NotPair {
    WorkspaceKind workspace = WorkspaceKind::Partner;
    int code3 = 0;
    int code4 = 0;
    Side side = Side::Billing;

    int recordCode() const { return side == Side::Billing ? code3 : code4; }
    int candidateCode() const { return side == Side::Billing ? code4 : code3; }
    bool operator==(const NotPair&) const = default;
};

// One "nem pár" stored or taken back, by this window or by another session on the same server.
struct NotPairEvent {
    enum class Action { Add, Remove };
    Action action = Action::Add;
    NotPair pair;
    bool own = false;   // made by this window
    bool stored = true; // in the table (false: said without the table, known to this window only)
};

// The table that keeps them: kNotPairTable (pairing/DecisionKind.h).
