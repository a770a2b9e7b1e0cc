#pragma once

#include "check/CheckResult.h"

#include <QDate>
#include <QString>
#include <vector>

// One day of a progress series.
struct ProgressPoint {
    QDate day;
    long long stored = 0; // complete pairs written that day
    double share = 0;     // the share done at the day's end, in percent of the workspace's billing records
};

// The pairs per day and the cumulative share of one workspace, or of one operator on one workspace.
struct ProgressLine {
    WorkspaceKind workspace = WorkspaceKind::Partner;
    QString operatorName;              // empty for a workspace's own line
    std::vector<ProgressPoint> points; // days in order, only days with journal rows
    double startShare = 0;             // the share before the first day (percent)

    QString label() const;
};

// The data behind the "haladás" chart, from the journal's days and the check's figures.
// A workspace's share at a day's end is today's share less what was paired (net) after that
// day, so that pairs older than the journal count too; an operator's share is what that
// operator paired (net) up to the day's end.
class ProgressSeries {
public:
    static std::vector<ProgressLine> perWorkspace(const CheckResult& result);
    static std::vector<ProgressLine> perOperator(const CheckResult& result);
};
