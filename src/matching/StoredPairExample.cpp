#include "matching/StoredPairExample.h"

namespace {

// The candidates a query of a stored pair compares: the index's whole pool.
std::vector<RankedCandidate> ranked(const MatchIndex& index, const QString& name, MatchIndex::Scratch* scratch)
{
    const int pool = static_cast<int>(index.candidatePool());
    return scratch ? index.ranked(name, pool, 0, *scratch) : index.ranked(name, pool);
}

} // namespace

std::optional<QueryExample> StoredPairExample::ofPair(const MatchIndex& index, const QString& name, int counterpartCode,
                                                      MatchIndex::Scratch* scratch)
{
    const std::optional<PairFeatures> counterpart = index.compare(name, counterpartCode);
    if (!counterpart) return std::nullopt;
    auto candidates = std::make_shared<std::vector<PairFeatures>>();
    int truth = -1;
    for (const RankedCandidate& c : ranked(index, name, scratch)) {
        if (c.candidate.code == counterpartCode) truth = static_cast<int>(candidates->size());
        candidates->push_back(c.features);
    }
    if (truth < 0) {
        truth = static_cast<int>(candidates->size());
        candidates->push_back(*counterpart);
    }
    return QueryExample{std::move(candidates), truth};
}

std::optional<QueryExample> StoredPairExample::ofUnmatched(const MatchIndex& index, const QString& name,
                                                           MatchIndex::Scratch* scratch)
{
    auto candidates = std::make_shared<std::vector<PairFeatures>>();
    for (const RankedCandidate& c : ranked(index, name, scratch)) candidates->push_back(c.features);
    if (candidates->empty()) return std::nullopt;
    return QueryExample{std::move(candidates), -1};
}

bool StoredPairExample::add(WeightEstimator& estimator, const MatchIndex& index, const QString& name,
                            int counterpartCode)
{
    const std::optional<QueryExample> example = ofPair(index, name, counterpartCode);
    if (!example) return false;
    example->addTo(estimator);
    return true;
}

bool StoredPairExample::addUnmatched(WeightEstimator& estimator, const MatchIndex& index, const QString& name)
{
    const std::optional<QueryExample> example = ofUnmatched(index, name);
    if (!example) return false;
    example->addTo(estimator);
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
