#pragma once

#include "matching/LikelyPairRule.h"
#include "matching/MatchIndex.h"
#include "matching/MatchRecord.h"
#include "matching/RefusedCandidates.h"

#include <functional>
#include <optional>
#include <vector>

// The best and second best candidate of many records in an index of the other side (its hidden
// records left out), for the likely pairs. Runs on the caller's thread and one helper thread
// (find: as many as asked), each with working space of its own: start it on a worker with indexes that nothing builds,
// hides or shows meanwhile, built with kPostingBudget. Progress is called on the caller's thread.
// Each record compares the ten best gathered candidates only, not the index's whole pool.
class BestCandidateFinder {
public:
    // Posting entries a query of the finder's indexes should read (MatchIndex::setPostingBudget):
    // enough for the best two, and three times quicker than the suggestions' budget at 50,000
    // records per side.
    static constexpr std::size_t kPostingBudget = MatchIndex::kLeadBudget;

    // Called every few hundred records with the records done; returning false cancels.
    using Progress = std::function<bool(std::size_t done, std::size_t total)>;

    // How find() searches: the posting entries a query reads (0: the index's budget), the
    // threads it runs on, the caller's included (at least 1), and the candidates each record
    // refused ("nem pár"), left out of its best and second best.
    struct Options {
        std::size_t postingBudget = 0;
        int threads = 2;
        RefusedCandidates refused;
    };

    // One entry per record, in order; none when cancelled.
    static std::optional<std::vector<BestCandidates>>
    find(const MatchIndex& index, const std::vector<MatchRecord>& records, const Progress& progress = {});
    static std::optional<std::vector<BestCandidates>> find(const MatchIndex& index,
                                                           const std::vector<MatchRecord>& records,
                                                           const Progress& progress, const Options& options);

    // Likely pairs and pairs to review of records a (billing) and b (logistics), with indexA over
    // a and indexB over b (records of sure pairs hidden in both; each index the other's query
    // side, MatchIndex::setQuerySide, so that a pair is judged alike from both sides). Side a is
    // searched in full; of side b only the records that are some record's best candidate at the
    // rule's threshold and margin, since no other record of b can be in a pair. A pair's score is
    // the lower of the two sides': its lead over the other candidates judged on both. Progress
    // counts both passes; none when cancelled.
    static std::optional<LikelyGroups> likelyGroups(const MatchIndex& indexA, const MatchIndex& indexB,
                                                    const std::vector<MatchRecord>& a,
                                                    const std::vector<MatchRecord>& b, const LikelyPairRule& rule,
                                                    const Progress& progress = {});
    // What the likely search would make of given pairs, each a billing record of indexA and a
    // logistics record of indexB (both shown): the group it would offer the pair in, or why none.
    // Only the pairs' records are searched, and those the rule looks at beside them (the records
    // of side a that resemble a longer rival of a pair's billing record, which may find that
    // rival best; a longer rival of a pair's logistics record); so a pair whose records have a
    // rival found best by a record that does not resemble it may be judged more doubtful than
    // the whole search would. Progress counts the records searched; none when cancelled.
    struct PairGroup {
        enum class Group { Likely, Review, None };
        // Why a pair is in no group, the first that holds.
        enum class Miss { None, NotEachOthersBest, Apart, BelowThreshold, NoLead };
        Group group = Group::None;
        Miss miss = Miss::None;
        // The pair's score, lead and unexplained words, when its records are each other's best.
        LikelyPair pair{};
    };
    static std::optional<std::vector<PairGroup>> groupsOf(const MatchIndex& indexA, const MatchIndex& indexB,
                                                          const std::vector<std::pair<MatchRecord, MatchRecord>>& pairs,
                                                          const LikelyPairRule& rule, const Progress& progress = {});
    // The likely group of the same.
    static std::optional<std::vector<LikelyPair>>
    likelyPairs(const MatchIndex& indexA, const MatchIndex& indexB, const std::vector<MatchRecord>& a,
                const std::vector<MatchRecord>& b, const LikelyPairRule& rule, const Progress& progress = {});
};
