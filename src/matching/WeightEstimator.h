#pragma once

#include "matching/PairFeatures.h"
#include "matching/RankingWeights.h"

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// Estimates ranking weights from labelled pairs in two steps, each by Newton's method on a dozen
// numbers (deterministic: the same examples give the same weights):
// 1. the ranking: the weights that make each query's true counterpart most probable among its
//    candidates (conditional logit over the candidates), together with the single pairs known
//    to be or not to be the same (logistic);
// 2. the scale: one factor and one offset so that the score is the probability that a candidate
//    is the counterpart (logistic over every candidate and single pair). Ranking stays as in 1.
// Both are penalised towards a prior (the default weights when learning from a few of the
// operator's pairs, zero when estimating the defaults), so few examples move the weights only as
// far as they show. Plain data and no shared state: it can be filled and run on any thread
// (estimate() runs the folds of its cross-validation on that thread and one helper thread).
class WeightEstimator {
public:
    // Called after every iteration of the estimate with its number (0 while the pull is chosen);
    // false stops the estimation.
    using Progress = std::function<bool(int iteration, int iterations)>;

    // A query's candidates as the index ranked them, trueIndex the one that is its counterpart
    // (-1 when the counterpart is not among them: the candidates still count as negatives).
    // weight scales every example of the query.
    void addQuery(const std::vector<PairFeatures>& candidates, int trueIndex, double weight = 1.0);
    // The same with candidates shared with the caller (kept from one estimate to the next).
    void addQuery(std::shared_ptr<const std::vector<PairFeatures>> candidates, int trueIndex, double weight = 1.0);
    // One pair known to be the same thing, or known not to be ("nem pár").
    void addPositive(const PairFeatures& pair, double weight = 1.0);
    void addNegative(const PairFeatures& pair, double weight = 1.0);

    std::size_t exampleCount() const { return examples_; }
    std::size_t positiveCount() const { return positives_; }
    void clear();

    // Pull towards the defaults when learning from the operator's pairs: about as much as 20 examples
    // (a pair with its candidates counts as that many), so 50 pairs move the weights, 5 hardly.
    static constexpr double kLearningStrength = 20.0;

    // Pull towards prior: strength is counted in examples (0 for none).
    void setPrior(const RankingWeights& prior, double strength);

    // Learning from a prior of weights (any weight not zero) with at least this many queries
    // with a counterpart: the pull is chosen by cross-validation on them, from kWeakestPull to
    // kStrongestPull times strength: a weaker pull only when its weights put clearly more held-out
    // counterparts first than the stronger ones and than the prior itself (of the queries where the
    // two disagree, it wins at least two more, and at least twice the square root of their number),
    // and the prior's ranking is kept when no pull beats it. So learning keeps the prior's ranking
    // unless the pairs show, on pairs they were not estimated from, that other weights rank
    // better. A kept prior keeps its scale too, unless some query has no counterpart (a record
    // the operator decided has none): such queries tell how often a clear first candidate is
    // wrong, and the scale is estimated from them and the pairs at the pull strength.
    static constexpr int kFolds = 5;
    static constexpr double kWeakestPull = 1.0 / 16.0;
    static constexpr double kStrongestPull = 256.0;

    // Weights with origin Learned and examples = the positive examples seen; the prior's weights
    // when there is nothing to learn from or progress stopped it.
    RankingWeights estimate(const Progress& progress = {}) const;

private:
    // Both steps at this pull; with priorRanking the ranking is the prior's, and only the scale is estimated.
    RankingWeights estimateWith(double strength, const Progress& progress, bool priorRanking) const;
    // The data's share of the ranking loss at some weights, with its gradient and Hessian (the
    // Hessian's lower half; no pull towards the prior).
    struct Pass {
        double loss{0.0};
        std::array<double, PairFeatures::kCount> gradient{};
        std::array<std::array<double, PairFeatures::kCount>, PairFeatures::kCount> hessian{};
    };
    // Ranking weights with the pass at them.
    struct Ranking {
        std::array<double, PairFeatures::kCount> weights{};
        Pass pass;
    };
    // Without the labelled queries of fold leftOut (-1: with all).
    Pass rankingPass(const std::array<double, PairFeatures::kCount>& w, int leftOut) const;
    // Step 1 from the weights given: the ranking weights at this pull; goOn after every
    // iteration, false stops it (the weights so far returned).
    Ranking rankingStep(double strength, Ranking from, int leftOut, const std::function<bool()>& goOn) const;
    // The pull chosen by cross-validation (infinite: the prior kept); nullopt when progress stopped it.
    std::optional<double> chooseStrength(const Progress& progress) const;
    double rankingLoss(const std::array<double, PairFeatures::kCount>& w, double strength, int leftOut) const;

    struct Example {
        PairFeatures features;
        double label{0.0};
        double weight{1.0};
    };
    struct Query {
        std::shared_ptr<const std::vector<PairFeatures>> candidates;
        int trueIndex{-1};
        double weight{1.0};
    };
    std::vector<Query> queries_;
    std::vector<int> folds_;  // of every query: its fold of the cross-validation, -1 when unlabelled
    std::size_t labelled_{0}; // queries with a counterpart
    std::vector<Example> singles_;
    std::size_t examples_{0};
    std::size_t positives_{0};
    RankingWeights prior_{};
    double strength_{1.0};
};
