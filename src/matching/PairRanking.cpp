#include "matching/PairRanking.h"

#include "matching/MatchIndex.h"

IndexPairRanking::IndexPairRanking(const MatchIndex& own, const MatchIndex& other, NameOf ownName, NameOf otherName)
    : own_(own), other_(other), ownName_(std::move(ownName)), otherName_(std::move(otherName))
{
}

namespace {
std::vector<MatchCandidate> candidatesOf(std::vector<RankedCandidate> ranked)
{
    std::vector<MatchCandidate> out;
    out.reserve(ranked.size());
    for (RankedCandidate& r : ranked) out.push_back(std::move(r.candidate));
    return out;
}
} // namespace

std::vector<MatchCandidate> IndexPairRanking::candidates(int code, int k) const
{
    return candidatesOf(other_.judged(ownName_(code), code, k));
}

std::vector<MatchCandidate> IndexPairRanking::rivals(int otherCode, int k) const
{
    return candidatesOf(own_.judged(otherName_(otherCode), otherCode, k));
}
