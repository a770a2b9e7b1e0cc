#pragma once

#include "matching/MatchIndex.h"
#include "matching/NameComparison.h"
#include "matching/PairFeatures.h"

#include <utility>
#include <vector>

class QSettings;

// A record's two best candidates on the other side (code 0 when there is none), scores 0-100.
struct BestCandidates {
    int code{0};
    int best{0};
    double bestScore{0.0};
    int second{0};
    double secondScore{0.0};
    // The best candidate differs from the record by something that tells firms or items apart
    // (LikelyPairRule::judge gives Apart): a sign that the record's own counterpart is missing and
    // the best candidate is a look-alike.
    bool differs{false};
    // The words of the record (first) and of its best candidate (second) left unexplained.
    WordExplanation words{};
    // The pair of the record and its best candidate is to be reviewed (LikelyPairRule::judge).
    bool review{false};
    // Other candidates that hold every word of the record's name and a word more
    // (LikelyPairRule::longerRivals): the record may be one's copy with the word lost.
    std::vector<int> longer{};
};

// A likely pair: billing record code a, logistics record code b.
struct LikelyPair {
    int a{0};
    int b{0};
    double score{0.0};       // the pair's score, 0-100
    double margin{0.0};      // the smaller of the two sides' leads over their second best
    WordExplanation words{}; // a's words (first) and b's (second) that the other name leaves unexplained
};

// The pairs the rule offers: "valószínű párok", in which every word of both names is explained,
// and "átnézendő", the rest, to be looked at word by word.
struct LikelyGroups {
    std::vector<LikelyPair> likely;
    std::vector<LikelyPair> review;
};

// Likely pairs among the records left unpaired: a and b are each other's best candidate, the
// score is at least threshold, and on both sides the best leads the second best by at least
// margin, and neither side's best differs from it by a number or a company form (a record whose
// counterpart is missing finds a look-alike: "Kecskeméti Autójavító Kft." / "... Bt."). Such a
// pair is likely when every word of both names is explained by the other name; when a word is
// left over (a surname, a trade, a family word, a place: "Győri Villanyszerelő Zrt." / "Győri
// Plusz Villanyszerelő Zrt.") it is to be reviewed.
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

    // Both groups, most doubtful first (lowest score, then smallest margin, then codes).
    LikelyGroups groups(const std::vector<BestCandidates>& sideA, const std::vector<BestCandidates>& sideB,
                        const std::vector<std::pair<int, int>>& surePairs = {}) const;
    // The likely group alone.
    std::vector<LikelyPair> pairs(const std::vector<BestCandidates>& sideA, const std::vector<BestCandidates>& sideB,
                                  const std::vector<std::pair<int, int>>& surePairs = {}) const;

    // What a pair of names compared is, whatever its score: Apart when numbers clash or stand on
    // one side only or the company forms differ; Review when a word of either name is left
    // unexplained (for items: a rare word more on one side, PairFeatures::WordsUnexplained);
    // Likely otherwise.
    enum class Kind { Likely, Review, Apart };
    static Kind judge(const PairFeatures& features);
    // The codes of the record's ranked candidates after the first that hold every word of the
    // record's name and a word more ("Kaposvári Gyümölcstermesztő Nyrt." beside "... IV. Nyrt.",
    // "Gipsz 40 kg" beside "Gipsz gyorskötő 40 kg"): the record may be such a one's copy with the
    // word lost, as the sure pairs leave such a name out. A pair is to be reviewed when a record
    // of it has such a rival that is not accounted for by a counterpart of its own (the clear best
    // of another record of the record's side, or a clear best of its own elsewhere).
    static std::vector<int> longerRivals(const std::vector<RankedCandidate>& ranked);

    double threshold() const { return threshold_; }
    double margin() const { return margin_; }

    // The threshold a settings file gives, [matching] likelyThreshold (0-100); kDefaultThreshold
    // when it is missing or not a number in range. The window's threshold control never goes
    // below it, and the check judges the pairs written in batches by it.
    static double thresholdFrom(const QSettings& settings);

private:
    double threshold_;
    double margin_;
};
