#include "app/ProgressDisplay.h"

#include "app/FailureReport.h"
#include "db/Errors.h"
#include "db/TZConnection.h"
#include "pairing/Workspace.h"
#include "pairing/WorkspaceTables.h"

#include <QLabel>
#include <QPointer>

ProgressDisplay::ProgressDisplay(TZConnection& connection, QLabel& label, const Workspace& partner,
                                 VisibleWorkspace visible)
    : connection_(connection), label_(label), partner_(partner), visible_(std::move(visible))
{
}

const PairingProgress& ProgressDisplay::of(const Workspace& workspace) const
{
    return &workspace == &partner_ ? partnerProgress_ : itemProgress_;
}

PairingProgress& ProgressDisplay::progressOf(const Workspace& workspace)
{
    return &workspace == &partner_ ? partnerProgress_ : itemProgress_;
}

void ProgressDisplay::update(const Workspace& workspace)
{
    PairingProgress& progress = progressOf(workspace);
    // The figure is a help, not a step of any operation: when it cannot be
    // counted it shows as unknown and nothing else stops.
    try {
        progress = connection_.Connected() && !connection_.inTransaction()
                       ? PairingProgress::count(connection_, tablesOf(workspace.design()))
                       : PairingProgress{};
    } catch (const Exception&) {
        progress = PairingProgress{};
    }
    show();
}

void ProgressDisplay::recountAfter(const Workspace& workspace, const std::function<void()>& work)
{
    try {
        work();
    } catch (...) {
        FailureReport::afterReport([this, &workspace, label = QPointer<QLabel>(&label_)] {
            if (label) update(workspace); // the window is still there
        });
        throw;
    }
    update(workspace);
}

void ProgressDisplay::show()
{
    label_.setText(of(visible_()).caption());
}
