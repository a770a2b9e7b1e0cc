#include "app/ProgressDisplay.h"

#include "db/TZConnection.h"
#include "pairing/DecisionEvents.h"
#include "pairing/PairingEvents.h"
#include "pairing/Workspace.h"

#include <QLabel>
#include <QTimer>

namespace {

const WorkspaceSpec& designOf(WorkspaceKind workspace)
{
    return workspace == WorkspaceKind::Partner ? partnerWorkspace() : itemWorkspace();
}

} // namespace

ProgressDisplay::ProgressDisplay(TZConnection& connection, QLabel& label, VisibleWorkspace visible)
    : connection_(connection), label_(label),
      visible_(std::move(visible)), progress_{{WorkspaceKind::Partner, {}}, {WorkspaceKind::Item, {}}}
{
    QObject::connect(
        &counter_, &ProgressCounter::counted, &label_,
        [this](WorkspaceKind workspace, const PairingProgress& progress) { counted(workspace, progress); });
    for (WorkspaceKind workspace : {WorkspaceKind::Partner, WorkspaceKind::Item}) {
        auto* timer = new QTimer(&label_);
        timer->setSingleShot(true);
        timer->setInterval(kFollowDelayMs);
        QObject::connect(timer, &QTimer::timeout, &label_, [this, workspace] {
            // Between a refresh cycle's disconnect and connect there is no server to count on:
            // the cycle counts itself once it has connected.
            if (connection_.Connected()) counter_.count(designOf(workspace), connection_.address());
        });
        following_[workspace] = timer;
    }
}

ProgressDisplay::~ProgressDisplay() = default;

void ProgressDisplay::follow(PairingEvents& pairings, DecisionEvents& decisions)
{
    QObject::connect(&pairings, &PairingEvents::happened, &label_, [this](const PairingEvent& e) {
        if (!e.own) followChange(e.workspace);
    });
    QObject::connect(&decisions, &DecisionEvents::happened, &label_, [this](const DecisionEvent& e) {
        if (!e.own) followChange(e.workspace);
    });
}

void ProgressDisplay::followChange(WorkspaceKind workspace)
{
    QTimer* timer = following_.at(workspace);
    if (!timer->isActive()) timer->start();
}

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
    following_.at(workspace.design().kind)->stop();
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
    const PairingProgress& p = of(visible_());
    label_.setText(p.caption());
    label_.setToolTip(p.details());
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
