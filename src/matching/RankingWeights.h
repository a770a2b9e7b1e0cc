#pragma once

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
    // (0 for a pair seen on its own).
    double probability(const PairFeatures& features, double lead = 0.0) const;
    // Probabilities of a query's candidates, in their order.
    std::vector<double> probabilities(const std::vector<PairFeatures>& candidates) const;
    // Every value's distance to the largest of the others (0 when alone).
    static std::vector<double> leads(const std::vector<double>& z);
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
