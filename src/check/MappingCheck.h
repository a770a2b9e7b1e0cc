#pragma once

#include "check/CheckResult.h"
#include "matching/LikelyPairRule.h"
#include "pairing/WorkspaceKind.h"

#include <QString>
#include <functional>
#include <memory>
#include <vector>

class SnapshotReader;
struct WorkspaceTables;

// The check of the mapping tables before a merge, and the export for the merge team, read in
// one snapshot: the window, the export and the console program all run this.
class MappingCheck {
public:
    // Called before each step: the step's number (from 0), the number of steps, what it reads.
    using Progress = std::function<void(int step, int steps, const QString& what)>;

    // Reads the check from an open snapshot and closes it (see SnapshotReader::close) as soon as
    // everything is read, on every way out. With exportDir, also writes the export there (the CSV
    // files and the workbook of CsvExport, put in place together with the manifest last, or
    // nothing at all: see ExportFolder). The pairs written in batches of the "biztos párok"
    // window are judged again by rule (its threshold the settings', LikelyPairRule::thresholdFrom)
    // once the snapshot is closed. Raises EZSQLException when the server fails or the reading is
    // cancelled (also while the pairs are judged), and Exception when a file cannot be written.
    static CheckResult run(SnapshotReader& reader, const QString& exportDir = {}, const Progress& progress = {},
                           const LikelyPairRule& rule = LikelyPairRule());

private:
    struct BatchPairs;

    MappingCheck(SnapshotReader& reader, const Progress& progress, int steps);
    void checkWorkspace(WorkspaceKind workspace, const WorkspaceTables& t, CheckResult& result);
    // The decisions' counts of a workspace and their findings.
    void checkDecisions(WorkspaceKind workspace, const WorkspaceTables& t, WorkspaceSummary& summary,
                        CheckResult& result);
    // The complete pairs of a workspace that an operator also answered "nem pár".
    void checkNotPairs(WorkspaceKind workspace, const WorkspaceTables& t, CheckResult& result);
    void readJournal(CheckResult& result);
    // The pairs of a workspace that the journal shows written in batches and that are stored
    // still, with the records the window would judge them among: those in no complete pair and
    // the batch pairs' own.
    BatchPairs readBatchPairs(WorkspaceKind workspace, const WorkspaceTables& t);
    // Their findings: the pairs the rules would now put in "átnézendő" or in no group.
    void judgeBatchPairs(const BatchPairs& batch, const LikelyPairRule& rule, CheckResult& result);
    void step(const QString& what);

    SnapshotReader& reader_;
    const Progress& progress_;
    int steps_;
    int step_ = 0;
};
