#include "matching/BulkGroups.h"

#include "matching/MatchIndex.h"

#include <QPair>
#include <QSet>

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

// The sure pairs, by their records' codes.
std::vector<std::pair<int, int>> surePairs(NameKind kind, const std::vector<SureRecord>& billing,
                                           const std::vector<SureRecord>& logistics)
{
    std::vector<std::pair<int, int>> out;
    for (const auto& [i, j] : SurePairMatcher::match(billing, logistics, kind))
        out.emplace_back(billing[i].code, logistics[j].code);
    return out;
}

// Indexes over both sides as the window's likely search makes them, with the sure pairs'
// records hidden; false when progress cancelled the building.
bool buildIndexes(MatchIndex& indexA, MatchIndex& indexB, const std::vector<MatchRecord>& a,
                  const std::vector<MatchRecord>& b, const std::vector<std::pair<int, int>>& sure,
                  const RankingWeights& weights, const BulkGroupFinder::Progress& progress)
{
    for (MatchIndex* index : {&indexA, &indexB}) {
        index->setWeights(weights);
        index->setPostingBudget(BestCandidateFinder::kPostingBudget);
    }
    // Each side's names weighed on their own side, so that a pair is judged alike from both.
    indexA.setSide(PairSide::First);
    indexA.setQuerySide(&indexB);
    indexB.setQuerySide(&indexA);
    const auto keepGoing = [&](std::size_t, std::size_t) { return !progress || progress(0, a.size() + b.size()); };
    if (!indexA.build(a, keepGoing) || !indexB.build(b, keepGoing)) return false;
    for (const auto& [codeA, codeB] : sure) {
        indexA.hide(codeA);
        indexB.hide(codeB);
    }
    return true;
}

} // namespace

std::optional<BulkGroups> BulkGroupFinder::find(NameKind kind, const std::vector<SureRecord>& billing,
                                                const std::vector<SureRecord>& logistics, const LikelyPairRule& rule,
                                                const RankingWeights& weights, const Progress& progress)
{
    BulkGroups groups;
    groups.sure = surePairs(kind, billing, logistics);

    const std::vector<MatchRecord> a = matchRecords(billing);
    const std::vector<MatchRecord> b = matchRecords(logistics);
    MatchIndex indexA(kind);
    MatchIndex indexB(kind);
    if (!buildIndexes(indexA, indexB, a, b, groups.sure, weights, progress)) return std::nullopt;
    std::optional<LikelyGroups> likely = BestCandidateFinder::likelyGroups(indexA, indexB, a, b, rule, progress);
    if (!likely) return std::nullopt;
    groups.likely = std::move(likely->likely);
    groups.review = std::move(likely->review);
    return groups;
}

std::optional<std::vector<PairOffer>> BulkGroupFinder::offers(NameKind kind, const std::vector<SureRecord>& billing,
                                                              const std::vector<SureRecord>& logistics,
                                                              const std::vector<std::pair<int, int>>& pairs,
                                                              const LikelyPairRule& rule, const RankingWeights& weights,
                                                              const Progress& progress)
{
    const std::vector<std::pair<int, int>> sure = surePairs(kind, billing, logistics);
    const QSet<QPair<int, int>> isSure(sure.begin(), sure.end());

    const std::vector<MatchRecord> a = matchRecords(billing);
    const std::vector<MatchRecord> b = matchRecords(logistics);
    MatchIndex indexA(kind);
    MatchIndex indexB(kind);
    if (!buildIndexes(indexA, indexB, a, b, sure, weights, progress)) return std::nullopt;

    std::vector<PairOffer> out(pairs.size());
    std::vector<std::pair<MatchRecord, MatchRecord>> asked;
    std::vector<std::size_t> at;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        const auto& [codeA, codeB] = pairs[i];
        out[i].pair.a = codeA;
        out[i].pair.b = codeB;
        if (isSure.contains({codeA, codeB})) {
            out[i].group = PairOffer::Group::Sure;
            continue;
        }
        // A record of another sure pair, or not among the records, makes no pair with this one.
        const std::optional<MatchRecord> first = indexA.contains(codeA) ? indexA.record(codeA) : std::nullopt;
        const std::optional<MatchRecord> second = indexB.contains(codeB) ? indexB.record(codeB) : std::nullopt;
        if (!first || !second) {
            out[i].miss = PairOffer::Miss::NotEachOthersBest;
            continue;
        }
        asked.emplace_back(*first, *second);
        at.push_back(i);
    }
    const std::optional<std::vector<BestCandidateFinder::PairGroup>> groups =
        BestCandidateFinder::groupsOf(indexA, indexB, asked, rule, progress);
    if (!groups) return std::nullopt;
    for (std::size_t k = 0; k < at.size(); ++k) {
        const BestCandidateFinder::PairGroup& g = (*groups)[k];
        PairOffer& o = out[at[k]];
        o.group = g.group == BestCandidateFinder::PairGroup::Group::Likely   ? PairOffer::Group::Likely
                  : g.group == BestCandidateFinder::PairGroup::Group::Review ? PairOffer::Group::Review
                                                                             : PairOffer::Group::None;
        o.miss = g.miss;
        o.pair = g.pair;
    }
    return out;
}
