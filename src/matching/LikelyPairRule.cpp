/*
 * Joins the best-candidate lists of two sides into pairs that choose each other, and judges from
 * compared features whether two names mean different things. Side A is walked once while side B is
 * looked up by code. The pairing does not compare names itself: it reads the outcome from the
 * differs flag of each entry.
 */
#include "matching/LikelyPairRule.h"

#include <QHash>
#include <QSet>

#include <algorithm>

std::vector<LikelyPair> LikelyPairRule::pairs(const std::vector<BestCandidates>& sideA,
                                              const std::vector<BestCandidates>& sideB,
                                              const std::vector<std::pair<int, int>>& surePairs) const
{
    QSet<int> sureA;
    QSet<int> sureB;
    for (const auto& [a, b] : surePairs) {
        sureA.insert(a);
        sureB.insert(b);
    }
    // Points into sideB, which must stay unchanged meanwhile. If a code is listed twice, its last
    // entry counts.
    QHash<int, const BestCandidates*> ofB;
    for (const BestCandidates& c : sideB) ofB.insert(c.code, &c);
    // A lone candidate leads by its whole score: 92 with no second leads by 92, but with a second
    // at 75 only by 17, under the default margin.
    const auto lead = [](const BestCandidates& c) { return c.second == 0 ? c.bestScore : c.bestScore - c.secondScore; };

    std::vector<LikelyPair> out;
    QSet<int> usedA;
    QSet<int> usedB;
    for (const BestCandidates& a : sideA) {
        if (a.code == 0 || a.best == 0 || sureA.contains(a.code) || sureB.contains(a.best)) continue;
        const BestCandidates* b = ofB.value(a.best, nullptr);
        if (b == nullptr || b->best != a.code || a.differs || b->differs) continue;
        const double score = std::min(a.bestScore, b->bestScore);
        const double margin = std::min(lead(a), lead(*b));
        if (score < threshold_ || margin < margin_) continue;
        // Mutual choice already keeps pairs apart when each code is listed once; this stops a code
        // repeated in sideA.
        if (usedA.contains(a.code) || usedB.contains(a.best)) continue;
        usedA.insert(a.code);
        usedB.insert(a.best);
        out.push_back({a.code, a.best, score, margin});
    }
    std::sort(out.begin(), out.end(), [](const LikelyPair& x, const LikelyPair& y) {
        if (x.score != y.score) return x.score < y.score;
        if (x.margin != y.margin) return x.margin < y.margin;
        return x.a != y.a ? x.a < y.a : x.b < y.b;
    });
    return out;
}

bool LikelyPairRule::tellsApart(const PairFeatures& f)
{
    if (f[PairFeatures::NumbersClash] > 0.0 || f[PairFeatures::NumbersOneSide] > 0.0 ||
        f[PairFeatures::FormAgrees] < 0.0)
        return true;
    // One name is the other with a rare word more ("Győri Plusz Villanyszerelő Zrt." / "Győri
    // Villanyszerelő Zrt."): a sibling firm as often as a copy that lost the word.
    return (f[PairFeatures::QueryUnexplained] >= kRareWord && f[PairFeatures::OtherCovered] >= kAllCovered) ||
           (f[PairFeatures::OtherUnexplained] >= kRareWord && f[PairFeatures::QueryCovered] >= kAllCovered);
}
