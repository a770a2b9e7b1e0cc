#pragma once

#include "matching/PairFeatures.h"

#include <QString>

#include <array>

// The weights that turn a pair's comparisons (PairFeatures) into a score: the probability that
// the two names denote the same thing, by logistic regression, times 100. Scores of different
// queries are therefore comparable, and a threshold on them means the same everywhere.
struct RankingWeights {
    enum class Origin { Default, Learned };

    std::array<double, PairFeatures::kCount> weights{};
    Origin origin{Origin::Default};
    int examples{0}; // labelled examples the weights were estimated from (learned weights)

    // The weights compiled into the program, estimated from the evaluation sets
    // (velta_match_eval --estimate, see the README).
    static RankingWeights defaults();

    // Probability from 0 to 1.
    double probability(const PairFeatures& features) const;
    // The same from 0 to 100.
    double score(const PairFeatures& features) const { return 100.0 * probability(features); }
    // "alapértelmezett súlyok" or "tanult súlyok (N példa)".
    QString description() const;
    // The table as C++ source lines, to paste into DefaultRankingWeights.cpp.
    QString sourceTable() const;
};
