#pragma once

#include "check/Finding.h"

#include <QDate>
#include <QString>
#include <vector>

// The figures of one workspace: records per side (code present), how many are in a complete pair.
struct WorkspaceSummary {
    WorkspaceKind workspace = WorkspaceKind::Partner;
    long long billingRecords = 0, billingPaired = 0;
    long long logisticsRecords = 0, logisticsPaired = 0;
    long long billingUnpaired() const { return billingRecords - billingPaired; }
    long long logisticsUnpaired() const { return logisticsRecords - logisticsPaired; }
    // The billing records in a complete pair, as "párosítva" counts them; 0..100, rounded down.
    int percent() const { return billingRecords > 0 ? int(billingPaired * 100 / billingRecords) : 0; }
    QString text() const; // one Hungarian line
};

// The journal's rows of one day, workspace and operator, summed.
struct JournalDay {
    QDate day;
    WorkspaceKind workspace = WorkspaceKind::Partner;
    QString operatorName; // the system user of the journal
    long long stored = 0; // complete pairs written by pairings
    long long net = 0;    // complete pairs written minus taken away (pairings, undos, deletions)
};

struct CheckResult {
    std::vector<WorkspaceSummary> summaries; // partner, then tetel
    std::vector<Finding> findings;
    bool journalExists = false;
    std::vector<JournalDay> journal;
    bool legacyBytes = false; // an SQL_ASCII database, read as Windows-1250

    bool blocksMerge() const;
    long long count(FindingKind kind) const;
    const WorkspaceSummary* summary(WorkspaceKind workspace) const;
};
