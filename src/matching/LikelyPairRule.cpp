#include "matching/LikelyPairRule.h"

#include <QHash>
#include <QMultiHash>
#include <QSet>
#include <QSettings>

#include <algorithm>

std::vector<LikelyPair> LikelyPairRule::pairs(const std::vector<BestCandidates>& sideA,
                                              const std::vector<BestCandidates>& sideB,
                                              const std::vector<std::pair<int, int>>& surePairs) const
{
    return groups(sideA, sideB, surePairs).likely;
}

LikelyGroups LikelyPairRule::groups(const std::vector<BestCandidates>& sideA, const std::vector<BestCandidates>& sideB,
                                    const std::vector<std::pair<int, int>>& surePairs) const
{
    QSet<int> sureA;
    QSet<int> sureB;
    for (const auto& [a, b] : surePairs) {
        sureA.insert(a);
        sureB.insert(b);
    }
    QHash<int, const BestCandidates*> ofA;
    QHash<int, const BestCandidates*> ofB;
    for (const BestCandidates& c : sideA) ofA.insert(c.code, &c);
    for (const BestCandidates& c : sideB) ofB.insert(c.code, &c);
    // A record finds a counterpart of its own: a best candidate the names do not tell apart.
    const auto found = [](const BestCandidates* c) { return c && c->best != 0 && !c->differs; };
    QMultiHash<int, int> bestOfB; // records of side b and the records of side a that find them best
    for (const BestCandidates& c : sideA) {
        if (found(&c)) bestOfB.insert(c.best, c.code);
    }
    // A longer rival of a record of a is accounted for when another record of a finds it best;
    // one of b's when it finds its own best elsewhere.
    const auto unaccountedOfA = [&](const BestCandidates& a) {
        return std::any_of(a.longer.begin(), a.longer.end(), [&](int rival) {
            const QList<int> finders = bestOfB.values(rival);
            return std::none_of(finders.begin(), finders.end(), [&](int finder) { return finder != a.code; });
        });
    };
    const auto unaccountedOfB = [&](const BestCandidates& b) {
        return std::any_of(b.longer.begin(), b.longer.end(), [&](int rival) {
            const BestCandidates* r = ofA.value(rival, nullptr);
            return !found(r) || r->best == b.code;
        });
    };
    const auto lead = [](const BestCandidates& c) { return c.second == 0 ? c.bestScore : c.bestScore - c.secondScore; };

    LikelyGroups out;
    QSet<int> usedA;
    QSet<int> usedB;
    for (const BestCandidates& a : sideA) {
        if (a.code == 0 || a.best == 0 || sureA.contains(a.code) || sureB.contains(a.best)) continue;
        const BestCandidates* b = ofB.value(a.best, nullptr);
        if (b == nullptr || b->best != a.code || a.differs || b->differs) continue;
        const double score = std::min(a.bestScore, b->bestScore);
        const double margin = std::min(lead(a), lead(*b));
        if (score < threshold_ || margin < margin_) continue;
        if (usedA.contains(a.code) || usedB.contains(a.best)) continue;
        usedA.insert(a.code);
        usedB.insert(a.best);
        // Both sides judge the pair alike; a doubt on either sends it to review.
        WordExplanation words = a.words;
        words.first |= b->words.second;
        words.second |= b->words.first;
        const bool doubt = a.review || b->review || unaccountedOfA(a) || unaccountedOfB(*b);
        (doubt ? out.review : out.likely).push_back({a.code, a.best, score, margin, words});
    }
    const auto doubtfulFirst = [](const LikelyPair& x, const LikelyPair& y) {
        if (x.score != y.score) return x.score < y.score;
        if (x.margin != y.margin) return x.margin < y.margin;
        return x.a != y.a ? x.a < y.a : x.b < y.b;
    };
    std::sort(out.likely.begin(), out.likely.end(), doubtfulFirst);
    std::sort(out.review.begin(), out.review.end(), doubtfulFirst);
    return out;
}

LikelyPairRule::Kind LikelyPairRule::judge(const PairFeatures& f)
{
    // A word more or another word on one side ("Győri Plusz Villanyszerelő Zrt." / "Győri
    // Villanyszerelő Zrt.", "Boros Dezső" / "Vörös Dezső"): a sibling firm as often as a copy
    // that lost or mistyped the word, for the operator to decide.
    switch (f.standing()) {
    case PairFeatures::Standing::Apart: return Kind::Apart;
    case PairFeatures::Standing::Doubtful: return Kind::Review;
    case PairFeatures::Standing::Clear: break;
    }
    return Kind::Likely;
}

std::vector<int> LikelyPairRule::longerRivals(const std::vector<RankedCandidate>& ranked)
{
    std::vector<int> out;
    for (std::size_t i = 1; i < ranked.size(); ++i) {
        // Every word of the record explained by the candidate, a word of the candidate left over,
        // and no other company form: "X Kft." is no copy of "X Bt. Szeged".
        const RankedCandidate& c = ranked[i];
        if (c.words.first == 0 && c.words.second != 0 && c.features[PairFeatures::FormAgrees] >= 0.0)
            out.push_back(c.candidate.code);
    }
    return out;
}

double LikelyPairRule::thresholdFrom(const QSettings& settings)
{
    bool ok = false;
    const double value = settings.value(QStringLiteral("matching/likelyThreshold")).toDouble(&ok);
    return ok && value >= 0.0 && value <= 100.0 ? value : kDefaultThreshold;
}
