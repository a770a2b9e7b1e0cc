#include "MatchEvaluation.h"

#include <QElapsedTimer>
#include <QHash>

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace {

// CPU time of the calling thread: on a loaded machine it shows what the work itself costs.
double threadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

double percentile(std::vector<double> values, double share)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const auto i = static_cast<std::size_t>(share * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(i, values.size() - 1)];
}

} // namespace

QString EvalFigures::cpuLine() const
{
    return QStringLiteral("cpu p50_ms=%1 p99_ms=%2 build_ms=%3")
        .arg(cpuP50Ms, 0, 'f', 3)
        .arg(cpuP99Ms, 0, 'f', 3)
        .arg(cpuBuildMs, 0, 'f', 0);
}

QString EvalFigures::line() const
{
    return QStringLiteral("match n=%1 recall@1=%2 recall@10=%3 p50_ms=%4 p99_ms=%5 build_ms=%6 bytes_per_record=%7")
        .arg(queries)
        .arg(recallAt1, 0, 'f', 3)
        .arg(recallAt10, 0, 'f', 3)
        .arg(p50Ms, 0, 'f', 3)
        .arg(p99Ms, 0, 'f', 3)
        .arg(buildMs, 0, 'f', 0)
        .arg(bytesPerRecord, 0, 'f', 0);
}

EvalFigures MatchEvaluation::run(NameKind kind, const std::vector<MatchRecord>& records,
                                 const std::vector<EvalQuery>& queries, bool showMisses)
{
    EvalFigures figures;
    MatchIndex index(kind);
    QElapsedTimer timer;
    timer.start();
    double cpuStart = threadCpuMs();
    index.build(records);
    figures.buildMs = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    figures.cpuBuildMs = threadCpuMs() - cpuStart;
    figures.bytesPerRecord =
        index.recordCount() == 0 ? 0.0 : static_cast<double>(index.memoryBytes()) / static_cast<double>(index.recordCount());

    QHash<int, QString> expectedNames;
    if (showMisses) {
        for (const MatchRecord& r : records)
            expectedNames.insert(r.code, r.name);
    }
    std::vector<double> times;
    std::vector<double> cpuTimes;
    times.reserve(queries.size());
    cpuTimes.reserve(queries.size());
    std::size_t first = 0;
    std::size_t inTop = 0;
    for (const EvalQuery& q : queries) {
        timer.restart();
        cpuStart = threadCpuMs();
        const std::vector<MatchCandidate> found = index.top(q.name, MatchIndex::kDefaultTop);
        times.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        cpuTimes.push_back(threadCpuMs() - cpuStart);
        const auto hit = std::find_if(found.begin(), found.end(),
                                      [&](const MatchCandidate& c) { return c.code == q.expectedCode; });
        if (hit != found.end()) {
            ++inTop;
            if (hit == found.begin())
                ++first;
        }
        if (showMisses && (found.empty() || found.front().code != q.expectedCode)) {
            std::fprintf(stderr, "miss: %s | want %s | got %s\n", qPrintable(q.name),
                         qPrintable(expectedNames.value(q.expectedCode)),
                         found.empty() ? "(nothing)" : qPrintable(found.front().name));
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
    return figures;
}
