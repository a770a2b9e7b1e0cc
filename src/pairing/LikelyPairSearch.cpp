#include "pairing/LikelyPairSearch.h"

#include "matching/BestCandidateFinder.h"
#include "matching/MatchIndex.h"

#include <QHash>

namespace {

std::vector<MatchRecord> matchRecords(const SurePairFinder::SideRecords& side)
{
    std::vector<MatchRecord> out;
    out.reserve(side.records.size());
    for (const SureRecord& r : side.records) out.push_back({r.code, r.name, r.type});
    return out;
}

} // namespace

LikelyPairSearch::LikelyPairSearch(SurePairFinder::Found found, const LikelyPairRule& rule, QObject* parent)
    : QObject(parent), found_(std::move(found)), rule_(rule)
{
    // Qt can queue a signal to another thread only if its argument type is registered.
    qRegisterMetaType<ScoredPairs>();
}

LikelyPairSearch::~LikelyPairSearch()
{
    // The worker's job uses this object's members, so it must end before they are destroyed.
    worker_.stop();
}

void LikelyPairSearch::start()
{
    worker_.start([this] { work(); });
}

void LikelyPairSearch::work()
{
    const std::vector<MatchRecord> a = matchRecords(found_.billing), b = matchRecords(found_.logistics);
    // Building counts as one record in ten of the search.
    const int total = int(a.size() + b.size());
    const int buildShare = total / 10;
    const auto keepGoing = [this] { return !worker_.stopAsked(); };
    MatchIndex indexA(found_.kind), indexB(found_.kind);
    indexA.setPostingBudget(BestCandidateFinder::kPostingBudget);
    indexB.setPostingBudget(BestCandidateFinder::kPostingBudget);
    // Each side's names weighed on their own side, so that a pair is judged alike from both.
    indexA.setSide(PairSide::First);
    indexA.setQuerySide(&indexB);
    indexB.setQuerySide(&indexA);
    emit progress(0, total + buildShare);
    if (!indexA.build(a, [&](std::size_t, std::size_t) { return keepGoing(); }) ||
        !indexB.build(b, [&](std::size_t, std::size_t) { return keepGoing(); })) {
        emit cancelled();
        return;
    }
    for (const RecordPair& p : found_.pairs) {
        indexA.hide(p.code3());
        indexB.hide(p.code4());
    }
    emit progress(buildShare, total + buildShare);
    const auto groups =
        BestCandidateFinder::likelyGroups(indexA, indexB, a, b, rule_, [&](std::size_t done, std::size_t) {
            emit progress(buildShare + int(done), total + buildShare);
            return keepGoing();
        });
    if (!groups || worker_.stopAsked()) {
        emit cancelled();
        return;
    }
    // A code read twice with different names is in the lists once per name: the first is taken.
    QHash<int, size_t> rowA, rowB;
    for (size_t i = found_.billing.records.size(); i-- > 0;) rowA[found_.billing.records[i].code] = i;
    for (size_t j = found_.logistics.records.size(); j-- > 0;) rowB[found_.logistics.records[j].code] = j;
    const auto scored = [&](const std::vector<LikelyPair>& pairs) {
        ScoredPairs out;
        out.reserve(pairs.size());
        for (const LikelyPair& p : pairs) {
            if (!rowA.contains(p.a) || !rowB.contains(p.b)) continue;
            // An operator's "nem pár": its records are left to the work queue.
            if (found_.notPairs.contains({p.a, p.b})) continue;
            ScoredPair s{
                SurePairFinder::pairOf(found_, rowA.value(p.a), rowB.value(p.b)), int(p.score + 0.5), p.score, {}, {}};
            s.unexplained3 = WordExplanation::spansOf(s.pair.billing.name, found_.kind, p.words.first);
            s.unexplained4 = WordExplanation::spansOf(s.pair.logistics.name, found_.kind, p.words.second);
            out.push_back(std::move(s));
        }
        return out;
    };
    ScoredPairs review = scored(groups->review);
    ScoredPairs likely = scored(groups->likely);
    emit reviewFound(std::move(review));
    emit finished(std::move(likely));
}
