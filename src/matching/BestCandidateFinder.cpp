#include "matching/BestCandidateFinder.h"

#include <QSet>

namespace {

constexpr std::size_t kProgressEvery = 256;
// Candidates compared per record: the best two are nearly always among the first gathered ten.
constexpr std::size_t kPool = 10;

BestCandidates bestOf(const MatchIndex& index, const MatchRecord& record)
{
    BestCandidates c;
    c.code = record.code;
    const std::vector<RankedCandidate> found = index.ranked(record.name, 2, kPool);
    if (!found.empty()) {
        c.best = found[0].candidate.code;
        c.bestScore = found[0].candidate.similarity * 100.0;
    }
    if (found.size() > 1) {
        c.second = found[1].candidate.code;
        c.secondScore = found[1].candidate.similarity * 100.0;
    }
    return c;
}

} // namespace

std::optional<std::vector<BestCandidates>> BestCandidateFinder::find(const MatchIndex& index,
                                                                     const std::vector<MatchRecord>& records,
                                                                     const Progress& progress)
{
    std::vector<BestCandidates> out;
    out.reserve(records.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (progress && i % kProgressEvery == 0 && !progress(i, records.size()))
            return std::nullopt;
        out.push_back(bestOf(index, records[i]));
    }
    if (progress)
        progress(records.size(), records.size());
    return out;
}

std::optional<std::vector<LikelyPair>> BestCandidateFinder::likelyPairs(const MatchIndex& indexA, const MatchIndex& indexB,
                                                                        const std::vector<MatchRecord>& a,
                                                                        const std::vector<MatchRecord>& b,
                                                                        const LikelyPairRule& rule, const Progress& progress)
{
    const std::size_t total = a.size() + b.size();
    std::vector<BestCandidates> bestA;
    bestA.reserve(a.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (progress && i % kProgressEvery == 0 && !progress(i, total))
            return std::nullopt;
        if (indexA.contains(a[i].code))
            bestA.push_back(bestOf(indexB, a[i]));
    }
    QSet<int> wanted;
    for (const BestCandidates& c : bestA) {
        const double lead = c.second == 0 ? c.bestScore : c.bestScore - c.secondScore;
        if (c.best != 0 && c.bestScore >= rule.threshold() && lead >= rule.margin())
            wanted.insert(c.best);
    }
    std::vector<BestCandidates> bestB;
    for (std::size_t i = 0; i < b.size(); ++i) {
        if (progress && i % kProgressEvery == 0 && !progress(a.size() + i, total))
            return std::nullopt;
        if (wanted.contains(b[i].code) && indexB.contains(b[i].code))
            bestB.push_back(bestOf(indexA, b[i]));
    }
    if (progress)
        progress(total, total);
    return rule.pairs(bestA, bestB);
}
