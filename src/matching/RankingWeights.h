#pragma once

#include "matching/NameNormalizer.h"
#include "matching/PairFeatures.h"

#include <QString>

#include <QByteArray>

#include <array>
#include <optional>
#include <vector>

// The weights that turn a pair's comparisons (PairFeatures) into a score: the probability that
// the candidate is the query's counterpart, by logistic regression, times 100. It rests on the
// candidate's own comparisons (z = weights . features) and on its lead over the best other
// candidate of the same query (z minus the best other z: negative for all but the first), so a
// clear winner scores high and one of two look-alikes does not. Scores of different queries are
// comparable, and a threshold on them means the same everywhere.
struct RankingWeights {
    enum class Origin { Default, Learned };

    std::array<double, PairFeatures::kCount> weights{};
    double lead{0.0}; // weight of the lead over the best other candidate
    Origin origin{Origin::Default};
    int examples{0}; // labelled examples the weights were estimated from (learned weights)

    // The weights compiled into the program, estimated from the evaluation sets
    // (velta_match_eval --estimate, see the README).
    static RankingWeights defaults();

    // z of a candidate.
    double linear(const PairFeatures& features) const;
    // Probability from 0 to 1 of a candidate with the given lead over the best other one
    // (0 for a pair seen on its own, without a query).
    double probability(const PairFeatures& features, double lead = 0.0) const;
    // Probabilities of a query's candidates, in their order. The lead of each is taken over the
    // others, each that does not stand Clear (PairFeatures::standing) standing standingStep lower:
    // a rival told apart from the query, or leaving a word unexplained, contests a clear candidate
    // less than its letters say.
    std::vector<double> probabilities(const std::vector<PairFeatures>& candidates, double standingStep = 0.0) const;
    // The step for partner names, chosen on the evaluation sets with the likely pairs' threshold
    // and margin (see docs/matching.md); item names take none (their numbers and describing words
    // are written too variously to stand a candidate back).
    static double standingStepFor(NameKind kind);
    static constexpr double kPartnerStandingStep = 0.3;
    // Every value's distance to the largest of the others. A value alone leads by its distance to
    // `alone`: the value of a record that has nothing in common with the query (no other record
    // was found sharing anything with it, so none contests it).
    static std::vector<double> leads(const std::vector<double>& z, double alone);
    // "alapértelmezett súlyok" or "tanult súlyok (N példa)".
    QString description() const;
    // The table as C++ source lines, to paste into DefaultRankingWeights.cpp.
    QString sourceTable() const;

    // The version of the comparisons that weights belong to, as it is kept beside learned
    // weights: PairFeatures::kRevision and a digest of the comparisons' short names in their
    // order, so that any change of the list changes it without anyone having to remember.
    // E.g. "1-21-8c0e2f3b6a1d".
    static QString comparisonsVersion();
    // The weights as a compact JSON object: every comparison's short name and "lead", each with
    // its weight.
    QByteArray toJson() const;
    // The weights of such an object (origin Learned, examples 0); none unless it holds every
    // comparison of this version and "lead", each a finite number, and nothing else.
    static std::optional<RankingWeights> fromJson(const QByteArray& json);
};
