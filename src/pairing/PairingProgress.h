#pragma once

#include "pairing/WorkspaceKind.h"

#include <QMetaType>
#include <QString>

class BackgroundSession;
struct WorkspaceTables;

// How far one side of a workspace is decided, of its records with a present code (not 0). A
// record is decided when it is in a complete pair or decided "nincs párja"; one left for later
// ("később") still counts as left.
struct SideProgress {
    long long total = 0;
    long long decided = 0;       // paired or "nincs párja", each record once
    long long paired = 0;        // in a complete pair
    long long noCounterpart = 0; // decided "nincs párja" (a paired one among them is a finding of the check)
    long long later = 0;         // decided "később" and not paired

    int percent() const { return total > 0 ? int(decided * 100 / total) : 0; } // rounded down
    bool operator==(const SideProgress&) const = default;
};

// How far one workspace is: the figure of the top panel counts its billing records decided.
// Without the decisions table (or when the tool's user may not read it) the decided records
// are the paired ones.
struct PairingProgress {
    SideProgress billing;
    SideProgress logistics;
    bool decisions = false; // the decisions table was read
    bool known = false;

    int percent() const { return billing.percent(); }
    // "eldöntve: D / N (P%)", or "eldöntve: ?" when the figure is not known.
    QString caption() const;
    // Both sides' paired, "nincs párja" and "később" records, one line each; without the
    // decisions table also that and how to get it. Empty when the figure is not known.
    QString details() const;

    // On the session, in its snapshot; raises on failure.
    static PairingProgress count(BackgroundSession& session, WorkspaceKind workspace, const WorkspaceTables& tables);
};
Q_DECLARE_METATYPE(PairingProgress)
