#include "app/ProgressDisplay.h"

#include "db/Errors.h"
#include "db/TZConnection.h"
#include "pairing/Workspace.h"
#include "pairing/WorkspaceTables.h"

#include <QLabel>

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

void ProgressDisplay::show() { label_.setText(of(visible_()).caption()); }
