#pragma once

#include "matching/PairFeatures.h"
#include "matching/RankingWeights.h"

#include <array>
#include <functional>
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
// far as they show. Plain data and no shared state: it can be filled and run on any thread.
class WeightEstimator {
public:
    // Called after every iteration with the iteration number; false stops the estimation.
    using Progress = std::function<bool(int iteration, int iterations)>;

    // A query's candidates as the index ranked them, trueIndex the one that is its counterpart
    // (-1 when the counterpart is not among them: the candidates still count as negatives).
    // weight scales every example of the query.
    void addQuery(const std::vector<PairFeatures>& candidates, int trueIndex, double weight = 1.0);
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
    // and the prior is kept unchanged when no pull beats it. So learning keeps the prior unless
    // the pairs show, on pairs they were not estimated from, that other weights rank better.
    static constexpr int kFolds = 5;
    static constexpr double kWeakestPull = 1.0 / 16.0;
    static constexpr double kStrongestPull = 256.0;

    // Weights with origin Learned and examples = the positive examples seen; the prior's weights
    // when there is nothing to learn from or progress stopped it.
    RankingWeights estimate(const Progress& progress = {}) const;

private:
    RankingWeights estimateWith(double strength, const Progress& progress) const;
    double chooseStrength() const;
    double rankingLoss(const std::array<double, PairFeatures::kCount>& w, double strength) const;

    struct Example {
        PairFeatures features;
        double label{0.0};
        double weight{1.0};
    };
    struct Query {
        std::vector<PairFeatures> candidates;
        int trueIndex{-1};
        double weight{1.0};
    };
    std::vector<Query> queries_;
    std::vector<Example> singles_;
    std::size_t examples_{0};
    std::size_t positives_{0};
    RankingWeights prior_{};
    double strength_{1.0};
};
