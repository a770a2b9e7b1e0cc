#include "app/ProgressDisplay.h"

#include "db/TZConnection.h"
#include "pairing/Workspace.h"

#include <QLabel>

ProgressDisplay::ProgressDisplay(TZConnection& connection, QLabel& label, VisibleWorkspace visible)
    : connection_(connection), label_(label),
      visible_(std::move(visible)), progress_{{WorkspaceKind::Partner, {}}, {WorkspaceKind::Item, {}}}
{
    QObject::connect(
        &counter_, &ProgressCounter::counted, &label_,
        [this](WorkspaceKind workspace, const PairingProgress& progress) { counted(workspace, progress); });
}

ProgressDisplay::~ProgressDisplay() = default;

const PairingProgress& ProgressDisplay::of(const Workspace& workspace) const
{
    return progress_.at(workspace.design().kind);
}

PairingProgress& ProgressDisplay::progressOf(WorkspaceKind workspace)
{
    return progress_.at(workspace);
}

void ProgressDisplay::update(const Workspace& workspace)
{
    // The figure is a help, not a step of any operation: when it cannot be counted it shows
    // as unknown and nothing else stops. Inside a transaction of the window's it would miss
    // what the transaction holds.
    if (connection_.Connected() && !connection_.inTransaction()) {
        counter_.count(workspace.design(), connection_.address());
        return;
    }
    counter_.drop(workspace.design().kind);
    counted(workspace.design().kind, PairingProgress{});
}

void ProgressDisplay::recountAfter(const Workspace& workspace, const std::function<void()>& work)
{
    try {
        work();
    } catch (...) {
        update(workspace);
        throw;
    }
    update(workspace);
}

void ProgressDisplay::counted(WorkspaceKind workspace, const PairingProgress& progress)
{
    progressOf(workspace) = progress;
    show();
    if (counter_.counting()) return;
    const auto then = std::move(whenCounted_);
    whenCounted_.clear();
    for (const auto& f : then) f();
}

void ProgressDisplay::show()
{
    label_.setText(of(visible_()).caption());
}

bool ProgressDisplay::counting() const
{
    return counter_.counting();
}

void ProgressDisplay::whenCounted(std::function<void()> then)
{
    if (!counting()) {
        then();
        return;
    }
    whenCounted_.push_back(std::move(then));
}
