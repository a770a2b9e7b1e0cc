#pragma once

#include "pairing/PairingProgress.h"
#include "pairing/ProgressCounter.h"

#include <functional>
#include <map>
#include <vector>

class DecisionEvents;
class PairingEvents;
class QLabel;
class QTimer;
class TZConnection;
class Workspace;

// How far each workspace is, counted on a background session beside the window's connection
// (the window's own session sends nothing for it), and the label that shows the figure of the
// workspace whose page is in front, with both sides' details as its tooltip. A figure shows once
// its count has come back. Pairings and decisions of other sessions count their workspace again
// (kFollowDelayMs after the first of them, so that a batch's notifications make one count);
// this window's own writes count again where they are made (recountAfter, update).
class ProgressDisplay {
public:
    using VisibleWorkspace = std::function<const Workspace&()>;

    static constexpr int kFollowDelayMs = 250;

    ProgressDisplay(TZConnection& connection, QLabel& label, VisibleWorkspace visible);
    ~ProgressDisplay();

    // Follows the pairings and the decisions of other sessions as they arrive.
    void follow(PairingEvents& pairings, DecisionEvents& decisions);
    // Counts one workspace's progress again and shows it when its page is in front.
    void update(const Workspace& workspace);
    // Runs work that changes a workspace's pairs, then counts again, whether the work failed or not.
    void recountAfter(const Workspace& workspace, const std::function<void()>& work);
    // Shows the figure counted last for the page in front; reads nothing.
    void show();
    const PairingProgress& of(const Workspace& workspace) const;
    // A count asked for has not come back yet.
    bool counting() const;
    // Runs then once no count is under way (at once when none is).
    void whenCounted(std::function<void()> then);

private:
    PairingProgress& progressOf(WorkspaceKind workspace);
    void counted(WorkspaceKind workspace, const PairingProgress& progress);
    // Another session changed the workspace: counted again after the delay.
    void followChange(WorkspaceKind workspace);

    TZConnection& connection_;
    QLabel& label_;
    VisibleWorkspace visible_;
    std::map<WorkspaceKind, PairingProgress> progress_;
    std::map<WorkspaceKind, QTimer*> following_; // children of the label
    ProgressCounter counter_;
    std::vector<std::function<void()>> whenCounted_;
};
