#pragma once

#include "pairing/Side.h"
#include "pairing/WorkspaceSpec.h"

#include <QString>
#include <functional>

// What a workspace reads and shows beside its three lists: the two search boxes, the count of
// each list, the view's mode and the automatic filter. The window implements it over its widgets.
class WorkspaceView {
public:
    enum class List { Billing, Logistics, Mapping };

    virtual ~WorkspaceView() = default;

    virtual QString searchText(Side side) const = 0;
    virtual void setSearchText(Side side, const QString& text) = 0;
    // Called whenever a search box's text changes, typed or set.
    virtual void followSearchTexts(std::function<void(Side side, const QString& text)> changed) = 0;
    virtual void showCount(List list, int count) = 0;
    // The mode the view's buttons choose.
    virtual ViewMode viewMode() const = 0;
    // Whether a move in the logistics list searches the billing list for its name.
    virtual bool autoFilter() const = 0;
};
