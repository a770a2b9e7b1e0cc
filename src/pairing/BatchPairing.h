#pragma once

#include "pairing/PairingEvent.h"
#include "pairing/PairingStep.h"
#include "pairing/Side.h"
#include "pairing/SurePair.h"

#include <QString>
#include <QUuid>
#include <vector>

class PairingJournal;
class TZConnection;
struct WorkspaceSpec;

// Writes many pairs in one transaction with the rules of a single pairing:
// the codes locked in the one global order (billing keys ascending, then
// logistics keys ascending), each pair checked again under the locks (both
// records still listed, unchanged and unpaired), the old rows of both codes
// deleted, the pairs inserted, everything journaled and announced to the other
// sessions.
class BatchPairing {
public:
    // Pairs per transaction: their locks fit the server's default lock table.
    static constexpr int kBatchSize = 200;

    struct Skipped {
        SurePair pair;
        QString reason;
    };
    struct Outcome {
        PairingStep step; // step.pairs == 0: nothing written
        std::vector<Skipped> skipped;
        std::vector<PairingEvent> events; // announced in the transaction; `own` is set
    };

    BatchPairing(TZConnection& connection, const WorkspaceSpec& design, PairingJournal* journal)
        : connection_(connection), design_(design), journal_(journal)
    {
    }

    // One transaction; raises (and writes nothing of this batch) on failure. The batches of
    // one writer are one write: a single Ctrl+Z takes them all back.
    Outcome write(const std::vector<SurePair>& pairs);

private:
    std::vector<bool> listed(Side side, const std::vector<int>& codes) const;

    TZConnection& connection_;
    const WorkspaceSpec& design_;
    PairingJournal* journal_ = nullptr;
    QUuid operation_ = QUuid::createUuid();
};
