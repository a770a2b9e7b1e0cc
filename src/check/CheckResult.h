#pragma once

#include "check/Finding.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <vector>

// One side's records as the operators' decisions count them: decided are the records in a
// complete pair or decided "nincs párja"; a record left "később" is still left. Without the
// decisions table the decided records are the paired ones.
struct DecidedRecords {
    long long decided = 0;
    long long noCounterpart = 0; // decided "nincs párja" (a paired one among them blocks the merge)
    long long later = 0;         // left, and decided "később"
};

// The figures of one workspace: records per side (code present), how many are in a complete pair.
struct WorkspaceSummary {
    WorkspaceKind workspace = WorkspaceKind::Partner;
    long long billingRecords = 0, billingPaired = 0;
    long long logisticsRecords = 0, logisticsPaired = 0;
    DecidedRecords billingDecisions, logisticsDecisions;
    long long billingUnpaired() const { return billingRecords - billingPaired; }
    long long logisticsUnpaired() const { return logisticsRecords - logisticsPaired; }
    long long billingLeft() const { return billingRecords - billingDecisions.decided; }
    long long logisticsLeft() const { return logisticsRecords - logisticsDecisions.decided; }
    // The billing records in a complete pair, as "párosítva" counts them; 0..100, rounded down.
    int percent() const { return billingRecords > 0 ? int(billingPaired * 100 / billingRecords) : 0; }
    // The billing records decided; 0..100, rounded down.
    int decidedPercent() const { return billingRecords > 0 ? int(billingDecisions.decided * 100 / billingRecords) : 0; }
    QString text() const;         // one Hungarian line
    QString decisionText() const; // one Hungarian line: what is decided and what is left, per side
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
    bool decisionsExist = false; // the database keeps the decisions table, readable
    bool notPairsExist = false;  // the database keeps the "nem pár" table, readable
    bool legacyBytes = false;    // an SQL_ASCII database, read as Windows-1250

    bool blocksMerge() const;
    long long count(FindingKind kind) const;
    const WorkspaceSummary* summary(WorkspaceKind workspace) const;
    // What is decided and left per workspace; without the decisions table, a sentence that says so
    // and how to get it.
    QStringList decisionLines() const;
    static QString noDecisionsText();
};
