#pragma once

#include "pairing/WorkspaceKind.h"

// One pair stored or removed in a mapping table, by this window or by another
// session on the same server.
struct PairingEvent {
    enum class Action { Pair, Unpair };
    Action action = Action::Pair;
    WorkspaceKind workspace = WorkspaceKind::Partner;
    int billingCode = 0;
    int logisticsCode = 0;
    bool own = false; // made by this window
};
