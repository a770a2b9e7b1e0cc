// Benchmarks of the tool against raw libpq and psql on generated data.
//
//   velta_bench [--sizes 10000,100000,1000000] [--reps R] [--pgdir DIR] [--figures F,F,...] [--verbose]
//
// DIR is a server made by tools/pg-server.sh (default: $VELTA_TEST_PGDIR). For
// every size N a database of its own is cloned from the server's template,
// filled with N records per side and dropped again at the end. Each figure is
// the median of R runs (default 5, 3 from N = 1,000,000 on). Prints one line
// "bench <figure> n=<N> ..." per figure and a table; exits non-zero when a
// figure could not be produced. --verbose also shows every run's value. --figures
// measures only the named figures (list_open, memory, refresh, pairing, search3, search8,
// auto_filter, stall_refresh, stall_pairing).
#include "BenchData.h"
#include "BenchReport.h"
#include "BenchRun.h"
#include "BenchServer.h"

#include <QApplication>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

namespace {

struct Options {
    std::vector<int> sizes{10'000, 100'000, 1'000'000};
    int reps = 0; // 0: 5, or 3 from N = 1,000,000 on
    QString pgdir;
    bool verbose = false;
    QStringList figures; // empty: all
};

[[noreturn]] void usage(const char* problem)
{
    std::fprintf(
        stderr,
        "velta_bench: %s\nusage: velta_bench [--sizes N,N,...] [--reps R] [--pgdir DIR] [--figures F,F,...] [--verbose]\n",
        problem);
    std::exit(2);
}

int positive(const QString& text, const char* what)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    if (!ok || v <= 0) usage(what);
    return v;
}

Options parse(const QStringList& args)
{
    Options o;
    o.pgdir = qEnvironmentVariable("VELTA_TEST_PGDIR");
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        const auto next = [&]() -> QString {
            if (i + 1 >= args.size()) usage("an option lacks its value");
            return args[++i];
        };
        if (a == u"--sizes") {
            o.sizes.clear();
            for (const QString& s : next().split(u',', Qt::SkipEmptyParts)) o.sizes.push_back(positive(s, "bad size"));
            if (o.sizes.empty()) usage("no size given");
        } else if (a == u"--reps") {
            o.reps = positive(next(), "bad repetition count");
        } else if (a == u"--pgdir") {
            o.pgdir = next();
        } else if (a == u"--figures") {
            o.figures = next().split(u',', Qt::SkipEmptyParts);
            for (const QString& f : o.figures)
                if (!BenchRun::allFigures().contains(f)) usage("unknown figure");
        } else if (a == u"--verbose") {
            o.verbose = true;
        } else {
            usage("unknown argument");
        }
    }
    if (o.pgdir.isEmpty()) usage("no server: give --pgdir DIR or set VELTA_TEST_PGDIR");
    return o;
}

} // namespace

int main(int argc, char** argv)
{
    // The grids paint offscreen: the same on every machine, with or without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const Options options = parse(QCoreApplication::arguments());

    BenchReport report(options.verbose);
    size_t expected = 0;
    try {
        const BenchServer server = BenchServer::load(options.pgdir);
        for (const int n : options.sizes) {
            const int reps = options.reps > 0 ? options.reps : (n >= 1'000'000 ? 3 : 5);
            expected += size_t(BenchRun::figureCount(options.figures));
            std::fprintf(stderr, "bench: N=%d: generating the data\n", n);
            const auto t0 = std::chrono::steady_clock::now();
            const BenchData data(server, n);
            std::fprintf(stderr, "bench: N=%d: data ready in %.1f s; measuring, %d run(s) per figure\n", n,
                         std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(), reps);
            std::fprintf(stderr, "bench: N=%d: %s\n", n, qPrintable(data.describe()));
            BenchRun(server, data, reps, report, options.figures).run();
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench: %s\n", e.what());
    }
    report.printTable();
    const bool complete = report.allProduced() && report.figures().size() == expected;
    if (!complete) std::fprintf(stderr, "bench: not every figure was produced\n");
    return complete ? 0 : 1;
}
