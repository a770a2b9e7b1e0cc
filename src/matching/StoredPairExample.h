#pragma once

#include "matching/MatchIndex.h"
#include "matching/WeightEstimator.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

// A labelled query made from the operator's work: the comparisons of the candidates an index
// ranks for a record's name, and which of them is its counterpart (-1: none of them is).
struct QueryExample {
    std::shared_ptr<const std::vector<PairFeatures>> candidates;
    int truth = -1;

    void addTo(WeightEstimator& estimator) const { estimator.addQuery(candidates, truth); }
};

// Turns the operator's work into labelled examples.
// - A pair the operator stored: the candidates the index ranks for the record's name now, with
//   the counterpart marked. A stored pair's counterpart is usually hidden in the index (paired
//   records are); it is then compared on its own and put among the candidates. Records of
//   sure-pair batches teach only equality: the caller leaves them out.
// - A record decided "nincs párja": none of the candidates the index ranks for its name now is
//   its counterpart. Such a query teaches nothing about which candidate ranks above which (the
//   ranking step needs a counterpart), but every candidate is a negative example of the score's
//   scale, with its lead over the others: a clear first candidate that is not the counterpart
//   pulls the score of such leads down. The candidates are as many as a stored pair's query has.
// - A "nem pár": the one candidate the operator took off the record's list, a negative example.
// Given working space of its own (a Scratch), each query may run on several threads at once
// over one index (see MatchIndex::Scratch); without, it uses the index's.
class StoredPairExample {
public:
    // None when the counterpart is not indexed.
    static std::optional<QueryExample> ofPair(const MatchIndex& index, const QString& name, int counterpartCode,
                                              MatchIndex::Scratch* scratch = nullptr);
    // None when the index ranks nothing for the name.
    static std::optional<QueryExample> ofUnmatched(const MatchIndex& index, const QString& name,
                                                   MatchIndex::Scratch* scratch = nullptr);

    // False when the counterpart is not indexed (nothing is added).
    static bool add(WeightEstimator& estimator, const MatchIndex& index, const QString& name, int counterpartCode);
    // False when the index ranks nothing for the name (nothing is added).
    static bool addUnmatched(WeightEstimator& estimator, const MatchIndex& index, const QString& name);
    // False when the candidate is not indexed (nothing is added).
    static bool addRejected(WeightEstimator& estimator, const MatchIndex& index, const QString& name,
                            int candidateCode);
};
