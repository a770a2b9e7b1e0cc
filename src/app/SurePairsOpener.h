#pragma once

#include <functional>

class PairingHistory;
class ProgressDisplay;
class QWidget;
class SurePairsDialog;
class Workspace;

// Ctrl+B and "biztos párok": the sure pairs of the visible workspace in one dialog of the
// window; when it is open already it comes to the front.
class SurePairsOpener {
public:
    using VisibleWorkspace = std::function<Workspace&()>;
    using Undo = std::function<void()>;

    // `undo`: the window's Ctrl+Z, which the dialog passes on.
    SurePairsOpener(QWidget& window, PairingHistory& history, ProgressDisplay& progress, VisibleWorkspace visible,
                    Undo undo);

    void open();
    // The dialog on screen; nullptr when none is.
    SurePairsDialog* dialog() const;
    // The likely pairs' score threshold: [matching] likelyThreshold of the tool's settings
    // (0-100), LikelyPairRule::kDefaultThreshold when it is missing or not a number in range.
    static double likelyThreshold();

private:
    QWidget& window_;
    PairingHistory& history_;
    ProgressDisplay& progress_;
    VisibleWorkspace visible_;
    Undo undo_;
};
