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

// The group the window would offer a pair in, were its records unpaired.
struct PairOffer {
    enum class Group { Sure, Likely, Review, None };
    using Miss = BestCandidateFinder::PairGroup::Miss;
    Group group = Group::None;
    Miss miss = Miss::None; // why none
    // The pair's score, lead and the words left unexplained, when its records are each other's
    // best candidates (not for the sure pairs).
    LikelyPair pair{};
};

// Finds the groups among the unpaired records of both sides as the window does: the sure pairs
// (SurePairMatcher), then indexes over both sides with the sure pairs' records hidden, each the
// other's query side, and the likely pairs and pairs to review among the rest
// (BestCandidateFinder::likelyGroups, LikelyPairRule). On the caller's thread (and the finder's
// helper threads); none when progress cancelled it.
class BulkGroupFinder {
public:
    using Progress = BestCandidateFinder::Progress;

    static std::optional<BulkGroups> find(NameKind kind, const std::vector<SureRecord>& billing,
                                          const std::vector<SureRecord>& logistics, const LikelyPairRule& rule,
                                          const RankingWeights& weights = RankingWeights::defaults(),
                                          const Progress& progress = {});

    // The group each of pairs (billing code, logistics code, both among the records) would be
    // offered in were these the unpaired records, as find() would offer it; only the pairs'
    // records and those the rule looks at beside them are searched
    // (BestCandidateFinder::groupsOf). A code not among the records is in no group.
    static std::optional<std::vector<PairOffer>>
    offers(NameKind kind, const std::vector<SureRecord>& billing, const std::vector<SureRecord>& logistics,
           const std::vector<std::pair<int, int>>& pairs, const LikelyPairRule& rule,
           const RankingWeights& weights = RankingWeights::defaults(), const Progress& progress = {});
};
