#pragma once

#include "matching/PairFeatures.h"

#include <utility>
#include <vector>

// A record's two best candidates on the other side (code 0 when there is none), scores 0-100.
struct BestCandidates {
    int code{0};
    int best{0};
    double bestScore{0.0};
    int second{0};
    double secondScore{0.0};
    // The best candidate differs from the record by something that tells firms or items apart
    // (LikelyPairRule::tellsApart): a sign that the record's own counterpart is missing and the
    // best candidate is a look-alike.
    bool differs{false};
};

// A likely pair: billing record code a, logistics record code b.
struct LikelyPair {
    int a{0};
    int b{0};
    double score{0.0};  // the pair's score, 0-100
    double margin{0.0}; // the smaller of the two sides' leads over their second best
};

// Likely pairs among the records left unpaired: a and b are each other's best candidate, the
// score is at least threshold, and on both sides the best leads the second best by at least
// margin, and neither side's best differs from it by a number, a company form or a rare word more
// (a record whose counterpart is missing finds a look-alike: "Kecskeméti Autójavító Kft." /
// "... Bt.", "Győri Villanyszerelő Zrt." / "Győri Plusz Villanyszerelő Zrt.").
// A record of a sure pair takes part in none, and no record is in two pairs.
// A pure function of its input: the caller finds the best candidates (BestCandidateFinder).
class LikelyPairRule {
public:
    // Chosen on the evaluation sets (velta_match_eval --sweep, see the README): the score where
    // wrong pairs become rare on every set; the margin adds little once the score is that high.
    static constexpr double kDefaultThreshold = 90.0;
    static constexpr double kDefaultMargin = 20.0;

    explicit LikelyPairRule(double threshold = kDefaultThreshold, double margin = kDefaultMargin)
        : threshold_(threshold), margin_(margin)
    {
    }

    // Most doubtful first (lowest score, then smallest margin, then codes).
    std::vector<LikelyPair> pairs(const std::vector<BestCandidates>& sideA, const std::vector<BestCandidates>& sideB,
                                  const std::vector<std::pair<int, int>>& surePairs = {}) const;

    // Whether two names compared as features differ by what tells firms or items apart: numbers
    // that clash or stand on one side only, different company forms, or a rare word more on one
    // side while the other's words are (nearly) all found.
    static bool tellsApart(const PairFeatures& features);

    // A word this rare (PairFeatures::QueryUnexplained, OtherUnexplained: its idf over the largest)
    // left without a partner tells apart when the other name's words are covered this far.
    static constexpr double kRareWord = 0.4;
    static constexpr double kAllCovered = 0.9;

    double threshold() const { return threshold_; }
    double margin() const { return margin_; }

private:
    double threshold_;
    double margin_;
};
