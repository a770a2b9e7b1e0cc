#include "matching/BestCandidateFinder.h"

#include <QHash>
#include <QSet>

#include <atomic>
#include <numeric>
#include <thread>

namespace {

constexpr std::size_t kProgressEvery = 256;
// Records a thread takes at a time from the shared list.
constexpr std::size_t kChunk = 32;
// Candidates compared per record: the best two are nearly always among the first gathered ten.
constexpr std::size_t kPool = MatchIndex::kLeadPool;

BestCandidates bestOf(const MatchIndex& index, const MatchRecord& record, MatchIndex::Scratch& scratch,
                      const RefusedCandidates& refused)
{
    BestCandidates c;
    c.code = record.code;
    // A record's refused candidates are ranked beside the others and left out after.
    const int wanted = refused.toRank(record.code, int(kPool));
    std::vector<RankedCandidate> found = index.ranked(record.name, wanted, std::size_t(wanted), scratch);
    refused.leaveOut(record.code, found, int(kPool));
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

// The positions 0 .. n - 1: every record of a list.
std::vector<std::size_t> allOf(std::size_t n)
{
    std::vector<std::size_t> out(n);
    std::iota(out.begin(), out.end(), std::size_t{0});
    return out;
}

// The best candidates in index of the records at the given positions, on the calling thread
// and helpers more (the options' threads less one), each with working space of its own, taking
// kChunk records at a time. Progress is reported from the calling thread only, as done (plus
// doneBefore) out of total.
std::optional<std::vector<BestCandidates>> searchAll(const MatchIndex& index, const std::vector<MatchRecord>& records,
                                                     const std::vector<std::size_t>& positions, std::size_t doneBefore,
                                                     std::size_t total, const BestCandidateFinder::Progress& progress,
                                                     const BestCandidateFinder::Options& options = {})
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
            for (std::size_t i = from; i < to; ++i)
                out[i] = bestOf(index, records[positions[i]], scratch, options.refused);
            done.fetch_add(to - from, std::memory_order_relaxed);
        }
    };
    MatchIndex::Scratch mine;
    mine.postingBudget = options.postingBudget;
    const std::size_t helpers = positions.size() <= 2 * kChunk ? 0 : std::size_t(std::max(1, options.threads) - 1);
    std::vector<MatchIndex::Scratch> theirs(helpers);
    std::vector<std::thread> threads;
    for (MatchIndex::Scratch& s : theirs) {
        s.postingBudget = options.postingBudget;
        threads.emplace_back(work, std::ref(s), false);
    }
    work(mine, true);
    for (std::thread& t : threads) t.join();
    if (cancelled.load()) return std::nullopt;
    return out;
}

} // namespace

std::optional<std::vector<BestCandidates>>
BestCandidateFinder::find(const MatchIndex& index, const std::vector<MatchRecord>& records, const Progress& progress)
{
    return find(index, records, progress, Options());
}

std::optional<std::vector<BestCandidates>> BestCandidateFinder::find(const MatchIndex& index,
                                                                     const std::vector<MatchRecord>& records,
                                                                     const Progress& progress, const Options& options)
{
    std::optional<std::vector<BestCandidates>> out =
        searchAll(index, records, allOf(records.size()), 0, records.size(), progress, options);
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

std::optional<std::vector<BestCandidateFinder::PairGroup>>
BestCandidateFinder::groupsOf(const MatchIndex& indexA, const MatchIndex& indexB,
                              const std::vector<std::pair<MatchRecord, MatchRecord>>& pairs, const LikelyPairRule& rule,
                              const Progress& progress)
{
    std::vector<MatchRecord> a, b;
    a.reserve(pairs.size());
    b.reserve(pairs.size());
    for (const auto& [first, second] : pairs) {
        a.push_back(first);
        b.push_back(second);
    }
    // The total grows by the records the rule looks at beside the pairs', known only after the
    // first two passes.
    std::size_t total = a.size() + b.size();
    const std::optional<std::vector<BestCandidates>> bestA = searchAll(indexB, a, allOf(a.size()), 0, total, progress);
    if (!bestA) return std::nullopt;
    const std::optional<std::vector<BestCandidates>> bestB =
        searchAll(indexA, b, allOf(b.size()), a.size(), total, progress);
    if (!bestB) return std::nullopt;

    // Records of side a the rule asks about: whether one finds a longer rival of a pair's billing
    // record best (those that resemble the rival are asked), and a longer rival of a pair's
    // logistics record itself.
    QSet<int> known;
    for (const MatchRecord& r : a) known.insert(r.code);
    std::vector<MatchRecord> extra;
    const auto ask = [&](int code) {
        if (known.contains(code) || !indexA.contains(code)) return;
        known.insert(code);
        if (std::optional<MatchRecord> r = indexA.record(code)) extra.push_back(std::move(*r));
    };
    for (const BestCandidates& c : *bestA) {
        for (const int rival : c.longer) {
            const std::optional<MatchRecord> r = indexB.record(rival);
            if (!r) continue;
            for (const RankedCandidate& near :
                 indexA.ranked(r->name, int(MatchIndex::kLeadPool), MatchIndex::kLeadPool))
                ask(near.candidate.code);
        }
    }
    for (const BestCandidates& c : *bestB)
        for (const int rival : c.longer) ask(rival);
    total += extra.size();
    const std::optional<std::vector<BestCandidates>> bestExtra =
        searchAll(indexB, extra, allOf(extra.size()), a.size() + b.size(), total, progress);
    if (!bestExtra) return std::nullopt;
    if (progress) progress(total, total);

    std::vector<BestCandidates> sideA = *bestA;
    sideA.insert(sideA.end(), bestExtra->begin(), bestExtra->end());
    const LikelyGroups groups = rule.groups(sideA, *bestB);
    QHash<QPair<int, int>, std::pair<PairGroup::Group, const LikelyPair*>> grouped;
    for (const LikelyPair& p : groups.likely) grouped.insert({p.a, p.b}, {PairGroup::Group::Likely, &p});
    for (const LikelyPair& p : groups.review) grouped.insert({p.a, p.b}, {PairGroup::Group::Review, &p});

    const auto lead = [](const BestCandidates& c) { return c.second == 0 ? c.bestScore : c.bestScore - c.secondScore; };
    std::vector<PairGroup> out(pairs.size());
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        const BestCandidates& x = (*bestA)[i];
        const BestCandidates& y = (*bestB)[i];
        PairGroup& g = out[i];
        g.pair.a = a[i].code;
        g.pair.b = b[i].code;
        const bool mutual = x.best == b[i].code && y.best == a[i].code;
        if (mutual) {
            g.pair.score = std::min(x.bestScore, y.bestScore);
            g.pair.margin = std::min(lead(x), lead(y));
            g.pair.words = x.words;
            g.pair.words.first |= y.words.second;
            g.pair.words.second |= y.words.first;
        }
        if (const auto it = grouped.constFind({a[i].code, b[i].code}); it != grouped.cend()) {
            g.group = it->first;
            g.pair = *it->second;
            continue;
        }
        if (!mutual)
            g.miss = PairGroup::Miss::NotEachOthersBest;
        else if (x.differs || y.differs)
            g.miss = PairGroup::Miss::Apart;
        else if (g.pair.score < rule.threshold())
            g.miss = PairGroup::Miss::BelowThreshold;
        else if (g.pair.margin < rule.margin())
            g.miss = PairGroup::Miss::NoLead;
        else
            g.miss = PairGroup::Miss::NotEachOthersBest; // a record of the same code took the other
    }
    return out;
}
