#include "matching/MatchIndex.h"
#include "matching/StoredPairExample.h"
#include "matching/WeightEstimator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace {

// A query's candidates: the true one (first) is told apart by gram_cos only; word_cos is noise
// drawn the same way for every candidate.
std::vector<PairFeatures> candidates(std::mt19937& random)
{
    std::uniform_real_distribution<double> noise(0.0, 1.0);
    std::vector<PairFeatures> out(6);
    for (std::size_t c = 0; c < out.size(); ++c) {
        out[c][PairFeatures::Bias] = 1.0;
        out[c][PairFeatures::GramCosine] = c == 0 ? 0.7 + 0.3 * noise(random) : 0.6 * noise(random);
        out[c][PairFeatures::WordCosine] = noise(random);
    }
    return out;
}

WeightEstimator fixture()
{
    std::mt19937 random(5);
    WeightEstimator estimator;
    for (int q = 0; q < 40; ++q) estimator.addQuery(candidates(random), 0);
    return estimator;
}

TEST(WeightEstimator, PrefersTheComparisonThatSeparatesThePairs)
{
    const RankingWeights w = fixture().estimate();
    EXPECT_GT(w.weights[PairFeatures::GramCosine], 1.0);
    EXPECT_GT(w.weights[PairFeatures::GramCosine], 5.0 * std::abs(w.weights[PairFeatures::WordCosine]));
    EXPECT_EQ(w.origin, RankingWeights::Origin::Learned);
    EXPECT_EQ(w.examples, 40);
    EXPECT_EQ(w.description(), QStringLiteral("tanult súlyok (40 példa)"));

    // Fresh queries: the true candidate ranks first and scores high, the others low.
    std::mt19937 random(99);
    for (int q = 0; q < 20; ++q) {
        const std::vector<double> p = w.probabilities(candidates(random));
        for (std::size_t c = 1; c < p.size(); ++c) EXPECT_GT(p[0], p[c]);
        EXPECT_GT(p[0], 0.5);
        EXPECT_LT(p[1], 0.5);
    }
}

TEST(WeightEstimator, TheSameExamplesGiveTheSameWeights)
{
    const RankingWeights a = fixture().estimate();
    const RankingWeights b = fixture().estimate();
    EXPECT_EQ(a.weights, b.weights);
    EXPECT_EQ(a.lead, b.lead);
}

TEST(WeightEstimator, NegativeExamplesTeachWhatTellsPairsApart)
{
    // Pairs agree in form, the "nem pár" pairs do not; nothing else differs.
    WeightEstimator estimator;
    for (int i = 0; i < 30; ++i) {
        PairFeatures same;
        same[PairFeatures::Bias] = 1.0;
        same[PairFeatures::GramCosine] = 0.8;
        same[PairFeatures::FormAgrees] = 1.0;
        PairFeatures other = same;
        other[PairFeatures::FormAgrees] = -1.0;
        estimator.addPositive(same);
        estimator.addNegative(other);
    }
    EXPECT_EQ(estimator.exampleCount(), 60U);
    EXPECT_EQ(estimator.positiveCount(), 30U);
    const RankingWeights w = estimator.estimate();
    EXPECT_GT(w.weights[PairFeatures::FormAgrees], 1.0);
    PairFeatures clash;
    clash[PairFeatures::Bias] = 1.0;
    clash[PairFeatures::GramCosine] = 0.8;
    clash[PairFeatures::FormAgrees] = -1.0;
    EXPECT_LT(100.0 * w.probability(clash), 20.0);
}

TEST(WeightEstimator, APriorHoldsTheWeightsWhereFewExamplesSayLittle)
{
    const RankingWeights defaults = RankingWeights::defaults();
    WeightEstimator none;
    none.setPrior(defaults, WeightEstimator::kLearningStrength);
    const RankingWeights same = none.estimate();
    EXPECT_EQ(same.weights, defaults.weights);
    EXPECT_EQ(same.origin, RankingWeights::Origin::Default);
    EXPECT_EQ(same.description(), QStringLiteral("alapértelmezett súlyok"));

    // One query against a very strong prior: the weights hardly move.
    std::mt19937 random(1);
    WeightEstimator one;
    one.setPrior(defaults, 1e6);
    one.addQuery(candidates(random), 0);
    const RankingWeights moved = one.estimate();
    for (int i = 1; i < PairFeatures::kCount; ++i)
        EXPECT_NEAR(moved.weights[static_cast<std::size_t>(i)], defaults.weights[static_cast<std::size_t>(i)], 0.05)
            << PairFeatures::name(i);
}

// Learning from a prior chooses its pull by cross-validation: where the prior already puts
// every counterpart first the weights stay with it; where it does not, they move.
TEST(WeightEstimator, LearningMovesAwayFromThePriorOnlyWhereHeldOutPairsRankBetter)
{
    const RankingWeights defaults = RankingWeights::defaults();
    ASSERT_GT(defaults.weights[PairFeatures::GramCosine], 0.0);
    WeightEstimator kept = fixture();
    kept.setPrior(defaults, WeightEstimator::kLearningStrength);
    const RankingWeights same = kept.estimate();
    EXPECT_EQ(same.origin, RankingWeights::Origin::Learned);
    EXPECT_EQ(same.examples, static_cast<int>(kept.positiveCount()));
    // No pull ranks the held-out pairs better than the prior: it is kept as it is.
    EXPECT_EQ(same.weights, defaults.weights);
    EXPECT_EQ(same.lead, defaults.lead);

    // A prior that ranks by the wrong comparison.
    RankingWeights wrong = defaults;
    wrong.weights[PairFeatures::GramCosine] = -1.0;
    wrong.weights[PairFeatures::WordCosine] = 1.0;
    WeightEstimator moved = fixture();
    moved.setPrior(wrong, WeightEstimator::kLearningStrength);
    const RankingWeights learned = moved.estimate();
    EXPECT_GT(learned.weights[PairFeatures::GramCosine], 1.0);
    std::mt19937 random(99);
    for (int q = 0; q < 20; ++q) {
        const std::vector<double> p = learned.probabilities(candidates(random));
        EXPECT_EQ(std::max_element(p.begin(), p.end()) - p.begin(), 0);
    }
}

// Queries where the prior already ranks as well as anything can: the counterpart is told apart
// by gram_cos a little, every other comparison is noise. Whatever a weaker pull gains on some
// held-out queries by luck it loses on others, and must not move the weights.
TEST(WeightEstimator, AGainByChanceKeepsThePrior)
{
    RankingWeights prior;
    prior.weights[PairFeatures::GramCosine] = 5.0;
    prior.lead = 1.0;
    for (unsigned seed = 1; seed <= 12; ++seed) {
        std::mt19937 random(seed);
        std::uniform_real_distribution<double> noise(0.0, 1.0);
        WeightEstimator estimator;
        estimator.setPrior(prior, WeightEstimator::kLearningStrength);
        for (int q = 0; q < 60; ++q) {
            std::vector<PairFeatures> c(8);
            for (std::size_t i = 0; i < c.size(); ++i) {
                c[i][PairFeatures::Bias] = 1.0;
                for (int f = 1; f < PairFeatures::kCount; ++f) c[i][f] = noise(random);
                if (i == 0) c[i][PairFeatures::GramCosine] = std::min(1.0, c[i][PairFeatures::GramCosine] + 0.3);
            }
            estimator.addQuery(c, 0);
        }
        EXPECT_EQ(estimator.estimate().weights, prior.weights) << "seed " << seed;
    }
}

// A record decided "nincs párja" adds its candidates as a query without a counterpart: no pair,
// but negatives with their leads. A clear leader that is not the counterpart teaches the scale
// that such leaders score lower; which candidate ranks first stays as the pairs taught.
TEST(WeightEstimator, QueriesWithoutACounterpartLowerTheScoreOfTheirLeader)
{
    const auto estimator = [](int unmatched) {
        std::mt19937 random(7);
        WeightEstimator e;
        for (int q = 0; q < 40; ++q) e.addQuery(candidates(random), 0);
        for (int q = 0; q < unmatched; ++q) e.addQuery(candidates(random), -1);
        return e;
    };
    const WeightEstimator without = estimator(0);
    const WeightEstimator with = estimator(40);
    EXPECT_EQ(with.positiveCount(), without.positiveCount());
    EXPECT_EQ(with.exampleCount(), without.exampleCount() + 40 * 6);
    const RankingWeights a = without.estimate();
    const RankingWeights b = with.estimate();
    std::mt19937 random(99);
    for (int q = 0; q < 20; ++q) {
        const std::vector<PairFeatures> c = candidates(random);
        const std::vector<double> pa = a.probabilities(c);
        const std::vector<double> pb = b.probabilities(c);
        EXPECT_LT(pb[0], pa[0] - 0.05);
        EXPECT_EQ(std::max_element(pb.begin(), pb.end()) - pb.begin(),
                  std::max_element(pa.begin(), pa.end()) - pa.begin());
    }
}

TEST(WeightEstimator, StoppedByProgressItKeepsThePrior)
{
    WeightEstimator estimator = fixture();
    int calls = 0;
    const RankingWeights w = estimator.estimate([&](int, int) { return ++calls < 2; });
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(w.origin, RankingWeights::Origin::Default);
    EXPECT_EQ(w.weights, RankingWeights{}.weights);
}

// Stopped while the pull is being chosen (on the calling thread, the folds on two): the prior as
// it was, nothing learned.
TEST(WeightEstimator, StoppedWhileChoosingThePullItKeepsThePrior)
{
    WeightEstimator estimator = fixture();
    estimator.setPrior(RankingWeights::defaults(), WeightEstimator::kLearningStrength);
    int asked = 0;
    const RankingWeights w = estimator.estimate([&](int iteration, int) {
        EXPECT_EQ(iteration, 0); // no iteration of the final estimate ran
        return ++asked < 3;
    });
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(w.origin, RankingWeights::Origin::Default);
    EXPECT_EQ(w.weights, RankingWeights::defaults().weights);
}

TEST(WeightEstimator, LearnsFromAnIndexAndTheIndexRanksByWhatItLearned)
{
    // Look-alikes that differ in the company form only: the defaults know little of forms.
    std::vector<MatchRecord> records;
    const QStringList names{"Duna", "Tisza", "Mátra", "Bakony", "Pannon", "Rába", "Dráva", "Körös"};
    int code = 1;
    for (const QString& n : names) {
        records.push_back({code++, n + QStringLiteral(" Szállító Kft."), {}});
        records.push_back({code++, n + QStringLiteral(" Szállító Bt."), {}});
    }
    MatchIndex index(NameKind::Partner);
    ASSERT_TRUE(index.build(records));
    EXPECT_EQ(index.weights().origin, RankingWeights::Origin::Default);

    WeightEstimator estimator;
    estimator.setPrior(index.weights(), WeightEstimator::kLearningStrength);
    // The pairs are stored: their records are hidden, as the window hides paired records.
    for (const MatchRecord& r : records) index.hide(r.code);
    for (const MatchRecord& r : records) {
        // Another system writes the form out in full.
        QString query = r.name;
        query.replace(QStringLiteral("Kft."), QStringLiteral("Korlátolt Felelősségű Társaság"));
        query.replace(QStringLiteral("Bt."), QStringLiteral("Betéti Társaság"));
        index.show(r.code % 2 == 1 ? r.code + 1 : r.code - 1);
        EXPECT_TRUE(StoredPairExample::add(estimator, index, query, r.code));
        // And the look-alike is marked "nem pár" as well.
        EXPECT_TRUE(StoredPairExample::addRejected(estimator, index, query, r.code % 2 == 1 ? r.code + 1 : r.code - 1));
        index.hide(r.code % 2 == 1 ? r.code + 1 : r.code - 1);
    }
    EXPECT_FALSE(StoredPairExample::add(estimator, index, QStringLiteral("Duna"), 999));
    EXPECT_EQ(estimator.positiveCount(), 16U);
    for (const MatchRecord& r : records) index.show(r.code);
    EXPECT_FALSE(index.compare(QStringLiteral("Duna"), 999).has_value());
    index.setWeights(estimator.estimate());
    EXPECT_EQ(index.weights().origin, RankingWeights::Origin::Learned);
    EXPECT_EQ(index.weights().examples, 16);
    const auto found = index.top(QStringLiteral("Rába Szállító Betéti Társaság"));
    ASSERT_GE(found.size(), 2U);
    EXPECT_EQ(found[0].name, QStringLiteral("Rába Szállító Bt."));
    EXPECT_GT(found[0].score, found[1].score);
}

} // namespace
