#include "matching/QueueSeeding.h"

#include "matching/ParallelWork.h"

#include <algorithm>
#include <utility>

BestCandidateFinder::Options QueueSeeding::searchOptions(RefusedCandidates refused)
{
    // As the likely search reads the index (its posting budget: the best candidate is nearly
    // always found within it, see docs/queue.md), on half the cores, two at least: the window,
    // the server and the operator's other work keep the rest.
    BestCandidateFinder::Options options;
    options.postingBudget = BestCandidateFinder::kPostingBudget;
    options.threads = std::max(2, parallelwork::threads() / 2);
    options.refused = std::move(refused);
    return options;
}

std::optional<std::vector<WorkQueue::Seed>> QueueSeeding::seedsOf(const MatchIndex& other,
                                                                  const std::vector<MatchRecord>& records,
                                                                  const BestCandidateFinder::Progress& progress,
                                                                  RefusedCandidates refused)
{
    const std::optional<std::vector<BestCandidates>> best =
        BestCandidateFinder::find(other, records, progress, searchOptions(std::move(refused)));
    if (!best) return std::nullopt;
    return WorkQueue::seedsOf(*best);
}

WorkQueue::Seed QueueSeeding::seedOf(const MatchIndex& own, const MatchIndex& other, int code,
                                     const RefusedCandidates& refused)
{
    const std::optional<MatchRecord> record = own.record(code);
    if (!record) return {code, 0, 0.0};
    BestCandidateFinder::Options options = searchOptions(refused);
    options.threads = 1;
    const std::optional<std::vector<BestCandidates>> best = BestCandidateFinder::find(other, {*record}, {}, options);
    if (!best || best->empty()) return {code, 0, 0.0};
    return WorkQueue::seedsOf(*best).front();
}
