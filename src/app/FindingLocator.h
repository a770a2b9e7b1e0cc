#pragma once

#include "check/Finding.h"

#include <QString>

class WorkspaceWindow;

// Enter or a double click on a finding: its mapping row is made the current row of the
// mapping grid of its workspace when the view mode chosen there shows it, the page brought
// to the front. Otherwise the answer names the modes that would show it, or says that none
// does; the view mode stays as it is.
class FindingLocator {
public:
    explicit FindingLocator(WorkspaceWindow& form) : form_(form) {}
    // What the check window shows the operator afterwards.
    QString select(const Finding& finding);

private:
    WorkspaceWindow& form_;
};
