#include "check/ProgressSeries.h"

#include <algorithm>
#include <map>

namespace {
double percentOf(long long part, long long whole)
{
    // Also the path for an operator whose workspace has no summary: perOperator() then passes 0 as
    // the whole.
    if (whole <= 0) return 0;
    // Net counts can be negative or exceed the records, so the share is held within 0 to 100.
    return std::clamp(100.0 * double(part) / double(whole), 0.0, 100.0);
}

struct DayTotals {
    long long stored = 0;
    long long net = 0;
};
} // namespace

QString ProgressLine::label() const
{
    const QString ws = workspaceCaption(workspace);
    return operatorName.isEmpty() ? ws : QStringLiteral("%1 (%2)").arg(operatorName, ws);
}

std::vector<ProgressLine> ProgressSeries::perWorkspace(const CheckResult& result)
{
    std::vector<ProgressLine> lines;
    for (const WorkspaceSummary& s : result.summaries) {
        std::map<QDate, DayTotals> days;
        for (const JournalDay& d : result.journal) {
            if (d.workspace != s.workspace) continue;
            days[d.day].stored += d.stored;
            days[d.day].net += d.net;
        }
        ProgressLine line;
        line.workspace = s.workspace;
        long long later = 0; // net pairs after the day in hand
        // With 200 billing records, 100 paired now, net 30 on the first day and 20 on the second:
        // the second day gets 50%, the first 40%, and startShare 25%.
        for (auto it = days.rbegin(); it != days.rend(); ++it) {
            line.points.push_back({it->first, it->second.stored, percentOf(s.billingPaired - later, s.billingRecords)});
            later += it->second.net;
        }
        std::reverse(line.points.begin(), line.points.end());
        line.startShare = percentOf(s.billingPaired - later, s.billingRecords);
        lines.push_back(std::move(line));
    }
    return lines;
}

std::vector<ProgressLine> ProgressSeries::perOperator(const CheckResult& result)
{
    std::map<std::pair<WorkspaceKind, QString>, std::map<QDate, DayTotals>> byOperator; // (workspace, operator)
    for (const JournalDay& d : result.journal) {
        DayTotals& t = byOperator[{d.workspace, d.operatorName}][d.day];
        t.stored += d.stored;
        t.net += d.net;
    }
    std::vector<ProgressLine> lines;
    for (const auto& [who, days] : byOperator) {
        const WorkspaceSummary* s = result.summary(who.first);
        ProgressLine line;
        line.workspace = who.first;
        line.operatorName = who.second;
        long long upToNow = 0;
        for (const auto& [day, t] : days) {
            upToNow += t.net;
            line.points.push_back({day, t.stored, percentOf(upToNow, s ? s->billingRecords : 0)});
        }
        lines.push_back(std::move(line));
    }
    return lines;
}
