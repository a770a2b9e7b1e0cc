#include "check/CheckResult.h"

#include <algorithm>

QString WorkspaceSummary::text() const
{
    return QStringLiteral("%1: számlázó %2 rekord, párosítva %3, pár nélkül %4; logisztika %5 rekord, "
                          "párosítva %6, pár nélkül %7; kész: %8%")
        .arg(workspaceCaption(workspace))
        .arg(billingRecords)
        .arg(billingPaired)
        .arg(billingUnpaired())
        .arg(logisticsRecords)
        .arg(logisticsPaired)
        .arg(logisticsUnpaired())
        .arg(percent());
}

bool CheckResult::blocksMerge() const
{
    return std::any_of(findings.begin(), findings.end(), [](const Finding& f) { return f.blocksMerge(); });
}

long long CheckResult::count(FindingKind kind) const
{
    return std::count_if(findings.begin(), findings.end(), [kind](const Finding& f) { return f.kind == kind; });
}

const WorkspaceSummary* CheckResult::summary(WorkspaceKind workspace) const
{
    for (const WorkspaceSummary& s : summaries)
        if (s.workspace == workspace) return &s;
    return nullptr;
}
