#include "matching/PairRanking.h"

#include "matching/MatchIndex.h"

IndexPairRanking::IndexPairRanking(const MatchIndex& own, const MatchIndex& other, NameOf ownName, NameOf otherName)
    : own_(own), other_(other), ownName_(std::move(ownName)), otherName_(std::move(otherName))
{
}

std::vector<MatchCandidate> IndexPairRanking::candidates(int code, int k) const
{
    return other_.top(ownName_(code), k);
}

std::vector<MatchCandidate> IndexPairRanking::rivals(int otherCode, int k) const
{
    return own_.top(otherName_(otherCode), k);
}
