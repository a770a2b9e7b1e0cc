#pragma once

#include "pairing/DecisionStore.h"
#include "pairing/PairWriter.h"
#include "pairing/SourceRecord.h"

#include <QString>
#include <functional>
#include <optional>
#include <vector>

class DecisionEvents;
class PairingEvents;
class PairingHistory;
class TZQuery;
struct WorkspaceSpec;

// The sure and likely pairs that the operator checked, written as one write (one Ctrl+Z takes
// every batch of it back) in batches of PairWriter::kBatchSize, each a transaction of its own
// through MappingWrite. A batch whose COMMIT went unanswered and that no session could look up
// is kept in the history meanwhile and looked up again before the next write. Each pair is
// checked again under its batch's locks (PairWriter::Check::Unchanged): a pair whose record was
// deleted, rewritten (its name among the fields compared), paired or decided "nincs párja"
// since it was offered is skipped and named in the report; the rest of the batch is written,
// and the "később" of their records goes with it.
class BatchWrite {
public:
    struct Report {
        int stored = 0;     // pairs written
        int batches = 0;    // batches stored
        size_t total = 0;   // pairs to write (fewer than asked when an earlier batch was found stored)
        size_t reached = 0; // of them, those whose batch came to its turn
        std::vector<PairWriter::Skipped> skipped;
        std::vector<int> done3; // billing codes of the pairs written, or left out as written before
        bool cancelled = false; // the operator kept a typed row of the mapping view: nothing was written
        QString failure;        // what stopped the write, as a part of the report's sentence
    };
    // After each batch: how many of how many pairs are done; false stops the write there.
    using Progress = std::function<bool(size_t done, size_t total)>;

    BatchWrite(const WorkspaceSpec& design, TZQuery& billing, TZQuery& logistics, TZQuery& mapping,
               PairingEvents* events, PairingHistory& history);

    // Where this window hears of the decisions the pairs took away (none: nowhere).
    void setDecisionEvents(DecisionEvents* events) { decisionEvents_ = events; }

    Report write(std::vector<RecordPair> pairs, const Progress& progress);

private:
    const WorkspaceSpec& design_;
    TZQuery& billing_;
    TZQuery& logistics_;
    TZQuery& mapping_;
    PairingEvents* events_ = nullptr;
    DecisionEvents* decisionEvents_ = nullptr;
    PairingHistory& history_;
    DecisionStore decisions_;
    std::optional<PairWriter::Outcome> unsettled_;
};
