#pragma once

#include "pairing/PairingProgress.h"
#include "pairing/ProgressCounter.h"

#include <functional>
#include <map>
#include <vector>

class QLabel;
class TZConnection;
class Workspace;

// How far each workspace is, counted on a background session beside the window's connection
// (the window's own session sends nothing for it), and the label that shows the figure of the
// workspace whose page is in front. A figure shows once its count has come back.
class ProgressDisplay {
public:
    using VisibleWorkspace = std::function<const Workspace&()>;

    ProgressDisplay(TZConnection& connection, QLabel& label, VisibleWorkspace visible);
    ~ProgressDisplay();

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

    TZConnection& connection_;
    QLabel& label_;
    VisibleWorkspace visible_;
    std::map<WorkspaceKind, PairingProgress> progress_;
    ProgressCounter counter_;
    std::vector<std::function<void()>> whenCounted_;
};
