#pragma once

#include "pairing/PairingProgress.h"

#include <functional>

class QLabel;
class TZConnection;
class Workspace;

// How far each workspace is, counted on the window's connection, and the label that
// shows the figure of the workspace whose page is in front.
class ProgressDisplay {
public:
    using VisibleWorkspace = std::function<const Workspace&()>;

    ProgressDisplay(TZConnection& connection, QLabel& label, const Workspace& partner, VisibleWorkspace visible);

    // Counts one workspace's progress again and shows it when its page is in front.
    void update(const Workspace& workspace);
    // Runs work that changes a workspace's pairs, then counts again. When the work fails the
    // count waits until the operator has read why: it might wait behind the same lock.
    void recountAfter(const Workspace& workspace, const std::function<void()>& work);
    // Shows the figure counted last for the page in front; reads nothing.
    void show();
    const PairingProgress& of(const Workspace& workspace) const;

private:
    PairingProgress& progressOf(const Workspace& workspace);

    TZConnection& connection_;
    QLabel& label_;
    const Workspace& partner_;
    VisibleWorkspace visible_;
    PairingProgress partnerProgress_;
    PairingProgress itemProgress_;
};
