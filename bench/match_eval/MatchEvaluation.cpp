#include "MatchEvaluation.h"

#include "matching/BestCandidateFinder.h"
#include "matching/ReferenceRanker.h"
#include "matching/SurePairMatcher.h"

#include <QElapsedTimer>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace {

// CPU time of the calling thread: on a loaded machine it shows what the work itself costs.
double threadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    // Both parts become milliseconds: 2 s and 500000 ns give 2000.5. One reading means nothing
    // alone, so callers subtract two taken on the same thread; work done on other threads is not
    // counted.
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

// Nearest-rank percentile without interpolation; values is a copy, so sorting leaves the caller's
// order alone. With 100 values and share 0.99 the position is 98.01 + 0.5, cut to 98, which is the
// second largest value.
double percentile(std::vector<double> values, double share)
{
    // Without this return, size() - 1 would wrap round to a huge unsigned number.
    if (values.empty()) return 0.0;
    std::sort(values.begin(), values.end());
    const auto i = static_cast<std::size_t>(share * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(i, values.size() - 1)];
}

} // namespace

// Gives -1 when the expected record was not among the gathered candidates. recall() counts such a
// query as a miss, and addExamples() hands the -1 on to the estimator.
int QueryExamples::trueIndex() const
{
    const auto it = std::find(codes.begin(), codes.end(), expectedCode);
    return it == codes.end() ? -1 : static_cast<int>(it - codes.begin());
}

QString EvalFigures::cpuLine() const
{
    return QStringLiteral("cpu p50_ms=%1 p99_ms=%2 build_ms=%3")
        .arg(cpuP50Ms, 0, 'f', 3)
        .arg(cpuP99Ms, 0, 'f', 3)
        .arg(cpuBuildMs, 0, 'f', 0);
}

QString EvalFigures::line() const
{
    const QString listed = listedAt1 ? QStringLiteral(" f3@1=%1").arg(*listedAt1, 0, 'f', 3) : QString();
    QString out =
        QStringLiteral("match n=%1 recall@1=%2%8 recall@10=%3 p50_ms=%4 p99_ms=%5 build_ms=%6 bytes_per_record=%7")
            .arg(queries)
            .arg(recallAt1, 0, 'f', 3)
            .arg(recallAt10, 0, 'f', 3)
            .arg(p50Ms, 0, 'f', 3)
            .arg(p99Ms, 0, 'f', 3)
            .arg(buildMs, 0, 'f', 0)
            .arg(bytesPerRecord, 0, 'f', 0)
            .arg(listed);
    if (reference)
        out += QStringLiteral(" base@1=%1 base@10=%2").arg(reference->at1, 0, 'f', 3).arg(reference->at10, 0, 'f', 3);
    return out;
}

QString PairFigures::line(const QString& label) const
{
    // The label is filled in first and each later arg() looks for the lowest marker left in the
    // whole text, so a label must not contain one such as %2.
    return QStringLiteral("%1 n=%2 precision=%3 coverage=%4")
        .arg(label)
        .arg(found)
        .arg(precision(), 0, 'f', 4)
        .arg(coverage(), 0, 'f', 3);
}

std::vector<EvalQuery> MatchEvaluation::queriesOf(const EvalSet& set)
{
    std::vector<EvalQuery> queries;
    queries.reserve(set.pairs.size());
    // A pair holds positions in a and b: (4, 0) becomes the name a[4] expecting code 1, the code
    // recordsOf() gives to b[0].
    for (const auto& [i, j] : set.pairs) queries.push_back({set.a[i], static_cast<int>(j) + 1});
    return queries;
}

std::vector<MatchRecord> MatchEvaluation::recordsOf(const std::vector<QString>& names)
{
    std::vector<MatchRecord> records;
    records.reserve(names.size());
    for (std::size_t i = 0; i < names.size(); ++i) records.push_back({static_cast<int>(i) + 1, names[i], QString()});
    return records;
}

EvalFigures MatchEvaluation::run(NameKind kind, const std::vector<MatchRecord>& records,
                                 const std::vector<EvalQuery>& queries, const RankingWeights& weights, bool showMisses,
                                 std::vector<QueryExamples>* examples, bool withReference,
                                 const std::vector<MatchRecord>& querySide, PairSide indexSide)
{
    EvalFigures figures;
    MatchIndex index(kind);
    index.setWeights(weights);
    index.setSide(indexSide);
    MatchIndex queryIndex(kind);
    if (!querySide.empty()) {
        queryIndex.build(querySide);
        index.setQuerySide(&queryIndex);
    }
    QElapsedTimer timer;
    timer.start();
    double cpuStart = threadCpuMs();
    index.build(records);
    figures.buildMs = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    figures.cpuBuildMs = threadCpuMs() - cpuStart;
    figures.bytesPerRecord = index.recordCount() == 0
                                 ? 0.0
                                 : static_cast<double>(index.memoryBytes()) / static_cast<double>(index.recordCount());

    QHash<int, QString> expectedNames;
    if (showMisses) {
        for (const MatchRecord& r : records) expectedNames.insert(r.code, r.name);
    }
    std::vector<double> times;
    std::vector<double> cpuTimes;
    times.reserve(queries.size());
    cpuTimes.reserve(queries.size());
    std::size_t first = 0;
    std::size_t inTop = 0;
    const int depth = examples ? static_cast<int>(index.candidatePool()) : MatchIndex::kDefaultTop;
    for (const EvalQuery& q : queries) {
        timer.restart();
        cpuStart = threadCpuMs();
        const std::vector<RankedCandidate> found = index.ranked(q.name, depth);
        times.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        cpuTimes.push_back(threadCpuMs() - cpuStart);
        const auto hit = std::find_if(found.begin(), found.end(),
                                      [&](const RankedCandidate& c) { return c.candidate.code == q.expectedCode; });
        if (hit != found.end() && hit - found.begin() < MatchIndex::kDefaultTop) {
            ++inTop;
            if (hit == found.begin()) ++first;
        }
        if (examples) {
            QueryExamples e;
            e.kind = kind;
            e.expectedCode = q.expectedCode;
            for (const RankedCandidate& c : found) {
                e.features.push_back(c.features);
                e.codes.push_back(c.candidate.code);
            }
            examples->push_back(std::move(e));
        }
        if (showMisses && (found.empty() || found.front().candidate.code != q.expectedCode)) {
            std::fprintf(stderr, "miss: %s | want %s | got %s\n", qPrintable(q.name),
                         qPrintable(expectedNames.value(q.expectedCode)),
                         found.empty() ? "(nothing)" : qPrintable(found.front().candidate.name));
        }
    }
    figures.queries = queries.size();
    if (!queries.empty()) {
        figures.recallAt1 = static_cast<double>(first) / static_cast<double>(queries.size());
        figures.recallAt10 = static_cast<double>(inTop) / static_cast<double>(queries.size());
        figures.p50Ms = percentile(times, 0.50);
        figures.p99Ms = percentile(times, 0.99);
        figures.cpuP50Ms = percentile(cpuTimes, 0.50);
        figures.cpuP99Ms = percentile(cpuTimes, 0.99);
    }
    if (withReference) {
        std::vector<QString> names;
        names.reserve(records.size());
        QHash<int, std::size_t> position;
        for (const MatchRecord& r : records) {
            position.insert(r.code, names.size());
            names.push_back(r.name);
        }
        const ReferenceRanker reference(names);
        Recall r;
        for (const EvalQuery& q : queries) {
            const std::vector<std::size_t> found = reference.top(q.name, MatchIndex::kDefaultTop);
            const auto hit = std::find(found.begin(), found.end(), position.value(q.expectedCode, names.size()));
            if (hit != found.end()) {
                r.at10 += 1.0;
                if (hit == found.begin()) r.at1 += 1.0;
            }
        }
        if (!queries.empty()) {
            r.at1 /= static_cast<double>(queries.size());
            r.at10 /= static_cast<double>(queries.size());
        }
        figures.reference = r;
    }
    return figures;
}

Recall MatchEvaluation::recall(const std::vector<QueryExamples>& queries, const RankingWeights& weights,
                               const std::vector<std::size_t>* only)
{
    Recall r;
    std::size_t n = 0;
    const auto one = [&](const QueryExamples& q) {
        ++n;
        const int t = q.trueIndex();
        if (t < 0) return;
        const std::vector<double> all = weights.probabilities(q.features, RankingWeights::standingStepFor(q.kind));
        const double mine = all[static_cast<std::size_t>(t)];
        // Rank of the true candidate: those scored higher, or as high with a lower code, come first.
        std::size_t before = 0;
        for (std::size_t i = 0; i < q.codes.size(); ++i) {
            if (static_cast<int>(i) == t) continue;
            const double p = all[i];
            if (p > mine || (p == mine && q.codes[i] < q.expectedCode)) ++before;
        }
        if (before == 0) r.at1 += 1.0;
        if (before < static_cast<std::size_t>(MatchIndex::kDefaultTop)) r.at10 += 1.0;
    };
    if (only) {
        for (const std::size_t i : *only) one(queries[i]);
    } else {
        for (const QueryExamples& q : queries) one(q);
    }
    if (n > 0) {
        r.at1 /= static_cast<double>(n);
        r.at10 /= static_cast<double>(n);
    }
    return r;
}

void MatchEvaluation::addExamples(WeightEstimator& estimator, const std::vector<QueryExamples>& queries, double weight,
                                  const std::vector<std::size_t>* only)
{
    if (only) {
        for (const std::size_t i : *only) estimator.addQuery(queries[i].features, queries[i].trueIndex(), weight);
    } else {
        for (const QueryExamples& q : queries) estimator.addQuery(q.features, q.trueIndex(), weight);
    }
}

MatchEvaluation::Candidates MatchEvaluation::candidates(const EvalSet& set, const RankingWeights& weights)
{
    Candidates out;
    std::vector<SureRecord> sureA;
    std::vector<SureRecord> sureB;
    for (std::size_t i = 0; i < set.a.size(); ++i) sureA.push_back({static_cast<int>(i) + 1, set.a[i], QString()});
    for (std::size_t j = 0; j < set.b.size(); ++j) sureB.push_back({static_cast<int>(j) + 1, set.b[j], QString()});
    for (const auto& [i, j] : SurePairMatcher::match(sureA, sureB, set.kind))
        out.sure.emplace_back(static_cast<int>(i) + 1, static_cast<int>(j) + 1);

    const std::vector<MatchRecord> recordsA = recordsOf(set.a);
    const std::vector<MatchRecord> recordsB = recordsOf(set.b);
    MatchIndex indexA(set.kind);
    MatchIndex indexB(set.kind);
    indexA.setWeights(weights);
    indexB.setWeights(weights);
    indexA.setPostingBudget(BestCandidateFinder::kPostingBudget);
    indexB.setPostingBudget(BestCandidateFinder::kPostingBudget);
    indexA.build(recordsA);
    indexB.build(recordsB);
    indexA.setQuerySide(&indexB);
    indexB.setQuerySide(&indexA);
    indexA.setSide(PairSide::First);
    for (const auto& [a, b] : out.sure) {
        indexA.hide(a);
        indexB.hide(b);
    }
    std::vector<MatchRecord> openA;
    std::vector<MatchRecord> openB;
    for (const MatchRecord& r : recordsA) {
        if (indexA.contains(r.code)) openA.push_back(r);
    }
    for (const MatchRecord& r : recordsB) {
        if (indexB.contains(r.code)) openB.push_back(r);
    }
    out.bestA = *BestCandidateFinder::find(indexB, openA);
    out.bestB = *BestCandidateFinder::find(indexA, openB);
    return out;
}

PairFigures MatchEvaluation::score(const EvalSet& set, const std::vector<std::pair<int, int>>& found)
{
    QSet<quint64> truth;
    // A pair is packed into one key with the a code in the upper 32 bits and the b code in the
    // lower. Positions (0, 2) become codes 1 and 3, the form in which found arrives.
    for (const auto& [i, j] : set.pairs) truth.insert((quint64(i + 1) << 32) | quint64(j + 1));
    PairFigures f;
    f.truePairs = set.pairs.size();
    f.found = found.size();
    for (const auto& [a, b] : found) {
        // Codes must not be negative, as a sign-extended b would overwrite the upper half. A pair
        // listed twice in found counts twice in both found and right.
        if (truth.contains((quint64(a) << 32) | quint64(b))) ++f.right;
    }
    return f;
}

double MatchEvaluation::listedAt1(const EvalSet& set, const RankingWeights& weights, bool misses)
{
    // A set turned round asks with the second side's names an index of the first side's.
    const PairSide indexSide = set.turnedRound ? PairSide::First : PairSide::Second;
    MatchIndex index(set.kind);
    MatchIndex queryIndex(set.kind);
    index.setWeights(weights);
    queryIndex.setWeights(weights);
    index.setSide(indexSide);
    queryIndex.setSide(indexSide == PairSide::First ? PairSide::Second : PairSide::First);
    index.build(recordsOf(set.b));
    queryIndex.build(recordsOf(set.a));
    index.setQuerySide(&queryIndex);
    queryIndex.setQuerySide(&index);
    if (set.pairs.empty()) return 0.0;
    std::size_t first = 0;
    for (const auto& [i, j] : set.pairs) {
        const int expected = static_cast<int>(j) + 1;
        const std::vector<RankedCandidate> listed = index.judged(set.a[i], static_cast<int>(i) + 1);
        if (!listed.empty() && listed.front().candidate.code == expected) {
            ++first;
            continue;
        }
        if (!misses) continue;
        const std::vector<RankedCandidate> own = index.ranked(set.a[i], 1);
        if (!own.empty() && own.front().candidate.code == expected)
            std::fprintf(stderr, "listed miss: %s | want %s | got %s %d\n", qPrintable(set.a[i]), qPrintable(set.b[j]),
                         listed.empty() ? "(nothing)" : qPrintable(listed.front().candidate.name),
                         listed.empty() ? 0 : listed.front().candidate.score);
    }
    const double n = static_cast<double>(set.pairs.size());
    return static_cast<double>(first) / n;
}
