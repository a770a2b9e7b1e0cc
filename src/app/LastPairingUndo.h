#pragma once

#include "pairing/WorkspaceKind.h"

#include <functional>

class PairingHistory;
class ProgressDisplay;
class QWidget;
class Workspace;

// Ctrl+Z: takes the window's last pairing back. Every batch of one sure pairs write goes
// back together, newest first, each in its own transaction, after one question naming all
// its pairs.
class LastPairingUndo {
public:
    using WorkspaceOf = std::function<Workspace&(WorkspaceKind kind)>;
    using Busy = std::function<bool()>;

    // `busy`: a write is between two batches; the undo waits for it.
    LastPairingUndo(QWidget& window, PairingHistory& history, WorkspaceOf workspaceOf, ProgressDisplay& progress,
                    Busy busy);

    void run();

private:
    QWidget& window_;
    PairingHistory& history_;
    WorkspaceOf workspaceOf_;
    ProgressDisplay& progress_;
    Busy busy_;
};
