/*
 * Remembers that a refresh cycle is still due when a held row stopped it, and calls arm_ once a
 * list reports that row settled. The settling_ flag keeps rows settled by the cycle's own first
 * step from arming another cycle.
 */
#include "app/PostponedRefresh.h"

#include "app/OnExit.h"
#include "db/TZConnection.h"
#include "db/TZQuery.h"

PostponedRefresh::PostponedRefresh(TZConnection& connection, const std::vector<TZQuery*>& lists,
                                   std::function<void()> arm, QObject* parent)
    : QObject(parent), connection_(connection), arm_(std::move(arm))
{
    for (TZQuery* list : lists) connect(list, &TZQuery::heldRowSettled, this, [this, list] { rowSettled(*list); });
}

void PostponedRefresh::settleBeforeCycle()
{
    settling_ = true;
    const OnExit done([this] { settling_ = false; });
    try {
        connection_.CheckBrowseMode();
    } catch (...) {
        // A debt from an earlier attempt survives a failure that leaves no held row.
        owed_ = owed_ || connection_.hasHeldRow();
        throw;
    }
    owed_ = false;
}

void PostponedRefresh::rowSettled(const TZQuery& list)
{
    // Inside the cycle's own first step the cycle simply goes on.
    if (settling_) return;
    // A closed list brings the cycle even when none is owed; an open one does so only when one is.
    if (!owed_ && list.Active()) return;
    owed_ = false;
    arm_();
}
