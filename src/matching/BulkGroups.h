#pragma once

#include "matching/BestCandidateFinder.h"
#include "matching/LikelyPairRule.h"
#include "matching/NameNormalizer.h"
#include "matching/RankingWeights.h"
#include "matching/SurePairMatcher.h"

#include <functional>
#include <optional>
#include <utility>
#include <vector>

// The groups of pairs the "biztos párok" window (Ctrl+B) offers, as codes of a billing record
// and a logistics record: the sure pairs (every one ticked at first), the likely pairs (Ctrl+A
// ticks them all) and the pairs left for review (never ticked by Ctrl+A: their records are
// left to the work queue unless the operator ticks them one by one).
struct BulkGroups {
    std::vector<std::pair<int, int>> sure;
    std::vector<LikelyPair> likely; // most doubtful first
    std::vector<LikelyPair> review; // most doubtful first

    // What Ctrl+B writes when the groups are taken as offered: the sure pairs and the likely
    // pairs, never the review group.
    std::vector<std::pair<int, int>> accepted() const;
};

// Finds the groups among the unpaired records of both sides as the window does: the sure pairs
// (SurePairMatcher), then indexes over both sides with the sure pairs' records hidden and the
// likely pairs among the rest (BestCandidateFinder::likelyPairs, LikelyPairRule). On the
// caller's thread (and the finder's helper thread); none when progress cancelled it.
class BulkGroupFinder {
public:
    using Progress = BestCandidateFinder::Progress;

    static std::optional<BulkGroups> find(NameKind kind, const std::vector<SureRecord>& billing,
                                          const std::vector<SureRecord>& logistics, const LikelyPairRule& rule,
                                          const RankingWeights& weights = RankingWeights::defaults(),
                                          const Progress& progress = {});
};
