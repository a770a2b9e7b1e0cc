#include "app/WorkspaceWindow.h"

#include "app/DBGrid.h"

DBGrid& WorkspaceWindow::grid(WorkspaceKind kind, Side side) const
{
    auto* grid = qobject_cast<DBGrid*>(
        &workspaceControl(kind, side == Side::Billing ? WorkspaceRole::BillingGrid : WorkspaceRole::LogisticsGrid));
    Q_ASSERT(grid);
    return *grid;
}
