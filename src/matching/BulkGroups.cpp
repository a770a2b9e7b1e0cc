#include "matching/BulkGroups.h"

#include "matching/MatchIndex.h"

std::vector<std::pair<int, int>> BulkGroups::accepted() const
{
    std::vector<std::pair<int, int>> out = sure;
    out.reserve(sure.size() + likely.size());
    for (const LikelyPair& p : likely) out.emplace_back(p.a, p.b);
    return out;
}

namespace {

std::vector<MatchRecord> matchRecords(const std::vector<SureRecord>& side)
{
    std::vector<MatchRecord> out;
    out.reserve(side.size());
    for (const SureRecord& r : side) out.push_back({r.code, r.name, r.type});
    return out;
}

} // namespace

std::optional<BulkGroups> BulkGroupFinder::find(NameKind kind, const std::vector<SureRecord>& billing,
                                                const std::vector<SureRecord>& logistics, const LikelyPairRule& rule,
                                                const RankingWeights& weights, const Progress& progress)
{
    BulkGroups groups;
    for (const auto& [i, j] : SurePairMatcher::match(billing, logistics, kind))
        groups.sure.emplace_back(billing[i].code, logistics[j].code);

    const std::vector<MatchRecord> a = matchRecords(billing);
    const std::vector<MatchRecord> b = matchRecords(logistics);
    MatchIndex indexA(kind);
    MatchIndex indexB(kind);
    for (MatchIndex* index : {&indexA, &indexB}) {
        index->setWeights(weights);
        index->setPostingBudget(BestCandidateFinder::kPostingBudget);
    }
    const auto keepGoing = [&](std::size_t, std::size_t) { return !progress || progress(0, a.size() + b.size()); };
    if (!indexA.build(a, keepGoing) || !indexB.build(b, keepGoing)) return std::nullopt;
    for (const auto& [codeA, codeB] : groups.sure) {
        indexA.hide(codeA);
        indexB.hide(codeB);
    }
    std::optional<std::vector<LikelyPair>> likely =
        BestCandidateFinder::likelyPairs(indexA, indexB, a, b, rule, progress);
    if (!likely) return std::nullopt;
    groups.likely = std::move(*likely);
    return groups;
}
