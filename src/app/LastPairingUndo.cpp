#include "app/LastPairingUndo.h"

#include "app/ProgressDisplay.h"
#include "app/YesNoQuestion.h"
#include "pairing/PairingHistory.h"
#include "pairing/UndoRefused.h"
#include "pairing/Workspace.h"

LastPairingUndo::LastPairingUndo(QWidget& window, PairingHistory& history, WorkspaceOf workspaceOf,
                                 ProgressDisplay& progress, Busy busy)
    : window_(window), history_(history), workspaceOf_(std::move(workspaceOf)), progress_(progress),
      busy_(std::move(busy))
{
}

void LastPairingUndo::run()
{
    // Between two batches of a sure pairs write the lists are not read again: the undo waits.
    if (history_.empty() || busy_()) return;
    // Copies: while a question is open, other work may add to the history. Every batch of
    // one sure pairs write goes back with one Ctrl+Z, newest first, each in its own transaction.
    const std::vector<PairingStep> steps = history_.lastOperation();
    const PairingStep& newest = steps.front();
    Workspace& workspace = workspaceOf_(newest.workspace);
    int pairs = 0;
    for (const PairingStep& step : steps) pairs += step.pairs;
    if (pairs > 1) {
        if (!YesNoQuestion::ask(&window_, QStringLiteral("Visszavonja a köteg mind a %1 párosítását?").arg(pairs)))
            return;
    }
    progress_.recountAfter(workspace, [&] {
        for (const PairingStep& step : steps) {
            // Once taken back, the step leaves the history.
            try {
                workspace.undo(step, history_.journal());
            } catch (const EUndoRefused&) {
                // What changed since stays; this step can no longer be taken back. The batches
                // taken back before it stay taken back, the older ones stay for the next Ctrl+Z.
                history_.drop(step.batch);
                throw;
            }
        }
    });
}
