/*
 * Feeds stored decisions to the weight estimator: a pair becomes a list of candidates with the
 * true one's position, a refusal becomes a single negative comparison.
 */
#include "matching/StoredPairExample.h"

bool StoredPairExample::add(WeightEstimator& estimator, const MatchIndex& index, const QString& name,
                            int counterpartCode)
{
    // Looked up first, so that a missing counterpart returns before the estimator is touched.
    const std::optional<PairFeatures> counterpart = index.compare(name, counterpartCode);
    if (!counterpart) return false;
    std::vector<PairFeatures> candidates;
    int truth = -1;
    for (const RankedCandidate& c : index.ranked(name, static_cast<int>(index.candidatePool()))) {
        // The size before the push is the position this candidate is about to take.
        if (c.candidate.code == counterpartCode) truth = static_cast<int>(candidates.size());
        candidates.push_back(c.features);
    }
    if (truth < 0) {
        truth = static_cast<int>(candidates.size());
        candidates.push_back(*counterpart);
    }
    estimator.addQuery(candidates, truth);
    return true;
}

bool StoredPairExample::addRejected(WeightEstimator& estimator, const MatchIndex& index, const QString& name,
                                    int candidateCode)
{
    const std::optional<PairFeatures> pair = index.compare(name, candidateCode);
    if (!pair) return false;
    estimator.addNegative(*pair);
    return true;
}
