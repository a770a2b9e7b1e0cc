#include "matching/BestCandidateFinder.h"

#include <QSet>

#include <atomic>
#include <thread>

namespace {

constexpr std::size_t kProgressEvery = 256;
// Records a thread takes at a time from the shared list.
constexpr std::size_t kChunk = 32;
// Candidates compared per record: the best two are nearly always among the first gathered ten.
constexpr std::size_t kPool = MatchIndex::kLeadPool;

BestCandidates bestOf(const MatchIndex& index, const MatchRecord& record, MatchIndex::Scratch& scratch)
{
    BestCandidates c;
    c.code = record.code;
    const std::vector<RankedCandidate> found = index.ranked(record.name, int(kPool), kPool, scratch);
    if (!found.empty()) {
        c.best = found[0].candidate.code;
        c.bestScore = found[0].candidate.similarity * 100.0;
        const LikelyPairRule::Kind kind = LikelyPairRule::judge(found[0].features);
        c.differs = kind == LikelyPairRule::Kind::Apart;
        c.review = kind == LikelyPairRule::Kind::Review;
        c.words = found[0].words;
        if (kind == LikelyPairRule::Kind::Likely) c.longer = LikelyPairRule::longerRivals(found);
    }
    if (found.size() > 1) {
        c.second = found[1].candidate.code;
        c.secondScore = found[1].candidate.similarity * 100.0;
    }
    return c;
}

// The best candidates in index of the records at the given positions, on the calling thread
// and kHelpers more, each with working space of its own, taking kChunk records at a time.
// Progress is reported from the calling thread only, as done (plus doneBefore) out of total.
std::optional<std::vector<BestCandidates>> searchAll(const MatchIndex& index, const std::vector<MatchRecord>& records,
                                                     const std::vector<std::size_t>& positions, std::size_t doneBefore,
                                                     std::size_t total, const BestCandidateFinder::Progress& progress)
{
    std::vector<BestCandidates> out(positions.size());
    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> done{0};
    std::atomic<bool> cancelled{false};
    const auto work = [&](MatchIndex::Scratch& scratch, bool reporting) {
        std::size_t reported = 0;
        for (;;) {
            if (cancelled.load(std::memory_order_relaxed)) return;
            if (reporting && progress) {
                const std::size_t now = done.load(std::memory_order_relaxed);
                if (now == 0 || now >= reported + kProgressEvery) {
                    reported = now;
                    if (!progress(doneBefore + now, total)) {
                        cancelled.store(true);
                        return;
                    }
                }
            }
            const std::size_t from = next.fetch_add(kChunk);
            if (from >= positions.size()) return;
            const std::size_t to = std::min(from + kChunk, positions.size());
            for (std::size_t i = from; i < to; ++i) out[i] = bestOf(index, records[positions[i]], scratch);
            done.fetch_add(to - from, std::memory_order_relaxed);
        }
    };
    MatchIndex::Scratch mine;
    if (positions.size() <= 2 * kChunk) {
        work(mine, true);
    } else {
        MatchIndex::Scratch theirs;
        std::thread helper(work, std::ref(theirs), false);
        work(mine, true);
        helper.join();
    }
    if (cancelled.load()) return std::nullopt;
    return out;
}

} // namespace

std::optional<std::vector<BestCandidates>>
BestCandidateFinder::find(const MatchIndex& index, const std::vector<MatchRecord>& records, const Progress& progress)
{
    std::vector<std::size_t> all(records.size());
    for (std::size_t i = 0; i < records.size(); ++i) all[i] = i;
    std::optional<std::vector<BestCandidates>> out = searchAll(index, records, all, 0, records.size(), progress);
    if (out && progress) progress(records.size(), records.size());
    return out;
}

std::optional<std::vector<LikelyPair>>
BestCandidateFinder::likelyPairs(const MatchIndex& indexA, const MatchIndex& indexB, const std::vector<MatchRecord>& a,
                                 const std::vector<MatchRecord>& b, const LikelyPairRule& rule,
                                 const Progress& progress)
{
    std::optional<LikelyGroups> groups = likelyGroups(indexA, indexB, a, b, rule, progress);
    if (!groups) return std::nullopt;
    return std::move(groups->likely);
}

std::optional<LikelyGroups> BestCandidateFinder::likelyGroups(const MatchIndex& indexA, const MatchIndex& indexB,
                                                              const std::vector<MatchRecord>& a,
                                                              const std::vector<MatchRecord>& b,
                                                              const LikelyPairRule& rule, const Progress& progress)
{
    const std::size_t total = a.size() + b.size();
    std::vector<std::size_t> openA;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (indexA.contains(a[i].code)) openA.push_back(i);
    }
    const std::optional<std::vector<BestCandidates>> bestA = searchAll(indexB, a, openA, 0, total, progress);
    if (!bestA) return std::nullopt;
    QSet<int> wanted;
    for (const BestCandidates& c : *bestA) {
        const double lead = c.second == 0 ? c.bestScore : c.bestScore - c.secondScore;
        if (c.best != 0 && !c.differs && c.bestScore >= rule.threshold() && lead >= rule.margin())
            wanted.insert(c.best);
    }
    std::vector<std::size_t> openB;
    for (std::size_t i = 0; i < b.size(); ++i) {
        if (wanted.contains(b[i].code) && indexB.contains(b[i].code)) openB.push_back(i);
    }
    const std::optional<std::vector<BestCandidates>> bestB = searchAll(indexA, b, openB, a.size(), total, progress);
    if (!bestB) return std::nullopt;
    if (progress) progress(total, total);
    return rule.groups(*bestA, *bestB);
}
