#include "check/CheckResult.h"

#include <algorithm>

QString WorkspaceSummary::text() const
{
    // The last percent sign has no digit after it and stays as text: 60 paired of 80 billing
    // records ends in "75%".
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

QString WorkspaceSummary::decisionText() const
{
    const auto side = [](const QString& word, long long records, long long paired, const DecidedRecords& d,
                         long long left) {
        return QStringLiteral("%1 eldöntve %2 / %3 (párosítva %4, nincs párja %5), hátravan %6, ebből később %7")
            .arg(word)
            .arg(d.decided)
            .arg(records)
            .arg(paired)
            .arg(d.noCounterpart)
            .arg(left)
            .arg(d.later);
    };
    return QStringLiteral("%1 döntések: %2; %3; kész: %4%")
        .arg(workspaceCaption(workspace),
             side(QStringLiteral("számlázó"), billingRecords, billingPaired, billingDecisions, billingLeft()),
             side(QStringLiteral("logisztika"), logisticsRecords, logisticsPaired, logisticsDecisions, logisticsLeft()))
        .arg(decidedPercent());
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

QStringList CheckResult::decisionLines() const
{
    if (!decisionsExist) return {noDecisionsText()};
    QStringList lines;
    for (const WorkspaceSummary& s : summaries) lines << s.decisionText();
    return lines;
}

QString CheckResult::noDecisionsText()
{
    return QStringLiteral("Az adatbázisban nincs döntéstábla (parositas_dontes), ezért eldöntöttnek csak a "
                          "párosított rekordok számítanak. Döntéstáblát az adatbázis gazdája a "
                          "tools/prepare-database.sh futtatásával hoz létre; attól kezdve a \u201Enincs párja\u201D "
                          "és a \u201Ekésőbb\u201D döntések is bekerülnek.");
}
