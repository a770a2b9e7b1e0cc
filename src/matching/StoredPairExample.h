#pragma once

#include "matching/MatchIndex.h"
#include "matching/WeightEstimator.h"

#include <QString>

// Turns a pair the operator stored into a labelled example: the candidates the index ranks for
// the record's name now, with the counterpart marked. A stored pair's counterpart is usually
// hidden in the index (paired records are); it is then compared on its own and put among the
// candidates. Records of sure-pair batches teach only equality: the caller leaves them out.
class StoredPairExample {
public:
    // False when the counterpart is not indexed (nothing is added).
    static bool add(WeightEstimator& estimator, const MatchIndex& index, const QString& name, int counterpartCode);
    // A "nem pár": the candidate the operator took off the record's list.
    static bool addRejected(WeightEstimator& estimator, const MatchIndex& index, const QString& name,
                            int candidateCode);
};
