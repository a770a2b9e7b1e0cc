#pragma once

#include "matching/BestCandidateFinder.h"
#include "matching/MatchIndex.h"
#include "matching/WorkQueue.h"

#include <optional>
#include <vector>

// How the work queue ranks its records: every record left with its best candidate in the other
// side's index, searched as the likely search searches it, its refused candidates ("nem pár")
// left out. The window's fill, its ranking again after a key and the simulated operator all go
// through here, so that the queue an operator works is the queue that is measured.
class QueueSeeding {
public:
    // How the other side's index is searched (BestCandidateFinder::find).
    static BestCandidateFinder::Options searchOptions(RefusedCandidates refused = {});

    // The seeds of records, in order; none when progress asked to stop.
    static std::optional<std::vector<WorkQueue::Seed>> seedsOf(const MatchIndex& other,
                                                               const std::vector<MatchRecord>& records,
                                                               const BestCandidateFinder::Progress& progress = {},
                                                               RefusedCandidates refused = {});

    // A record of own ranked again as the seeds ranked it, on the caller's thread: its seed now
    // (best 0 when it has no candidate left, or is not in own).
    static WorkQueue::Seed seedOf(const MatchIndex& own, const MatchIndex& other, int code,
                                  const RefusedCandidates& refused = {});
};
