// The learning of the suggestion weights from the operator's decisions, end to end:
//
//   velta_bench_learning [--size N] [--decisions D] [--pgdir DIR]
//
// A database of its own, prepared by tools/prepare-database.sh, holds N generated Hungarian
// partner names per side: the billing side another system's spelling of each (SyntheticNames),
// the logistics side nine in ten of them as they are and a tenth of names of its own, so that a
// tenth of the billing records have no counterpart. D decisions: nine in ten pairs stored by hand
// (spread over the records with a counterpart), one in ten billing records decided "nincs párja".
// Figures, each one estimate by WeightLearner as the window runs it (its own background session,
// the kept weights written at the end):
//   first    the first estimate of a session: the sides read, both indexes built, every example
//            compared, the weights estimated and kept
//   again    the estimate after WeightLearning::kEvery more pairs, with what the first one left
//            (LearningMemory): the codes read, the new examples compared, the weights estimated
//   restart  a new session's first estimate, until the kept weights are read back (loaded): from
//            then on they rank the suggestions, while that estimate goes on
// Each line: "bench-learning <figure> n=<N> decisions=<D> wall_ms=... read_ms=... index_ms=...
// examples_ms=... estimate_ms=... keep_ms=... pairs=... no_counterpart=... compared=...".
#include "BenchServer.h"
#include "PgSession.h"
#include "SyntheticNames.h"

#include "pairing/WeightLearner.h"
#include "pairing/WeightLearning.h"
#include "pairing/WorkspaceSpec.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>

#include <cstdio>
#include <stdexcept>

namespace {

struct Run {
    double wallMs = 0;
    double loadedMs = -1; // when the kept weights came; -1: none came
    int keptExamples = 0;
    LearningReport report;
    RankingWeights weights;
};

// One estimate to its end; untilLoaded: only until the kept weights are read back (the
// estimate is then stopped, as closing the window stops it).
Run estimate(const SuggestionSource& source, std::shared_ptr<LearningMemory> memory, bool untilLoaded = false)
{
    Run run;
    QEventLoop loop;
    QElapsedTimer clock;
    WeightLearner learner(source, partnerWorkspace(), {}, std::move(memory), true);
    QString failure;
    QObject::connect(&learner, &WeightLearner::loaded, [&](const KeptWeights& kept) {
        run.loadedMs = double(clock.nsecsElapsed()) / 1e6;
        run.keptExamples = kept.weights.examples;
        if (untilLoaded) loop.quit();
    });
    QObject::connect(&learner, &WeightLearner::finished, [&](const RankingWeights& w, const LearningReport& r) {
        run.wallMs = double(clock.nsecsElapsed()) / 1e6;
        run.report = r;
        run.weights = w;
        loop.quit();
    });
    QObject::connect(&learner, &WeightLearner::failed, [&](const QString& message) {
        failure = message;
        loop.quit();
    });
    clock.start();
    learner.start();
    loop.exec();
    if (untilLoaded) return run;
    if (!failure.isEmpty()) throw std::runtime_error("the learning failed: " + failure.toStdString());
    return run;
}

void line(const char* figure, int n, int d, const Run& r, const char* extra = "")
{
    const LearningReport& p = r.report;
    std::printf("bench-learning %s n=%d decisions=%d wall_ms=%.1f read_ms=%lld index_ms=%lld examples_ms=%lld "
                "estimate_ms=%lld keep_ms=%lld pairs=%d no_counterpart=%d compared=%d kept=%s%s\n",
                figure, n, d, r.wallMs, p.readMs, p.indexMs, p.examplesMs, p.estimateMs, p.keepMs, p.pairs,
                p.noCounterpart, p.compared, p.kept ? "yes" : "no", extra);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int n = 100'000;
    int decisions = 10'000;
    QString pgdir = qEnvironmentVariable("VELTA_TEST_PGDIR");
    const QStringList args = QCoreApplication::arguments();
    for (qsizetype i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == u"--size")
            n = args[i + 1].toInt();
        else if (args[i] == u"--decisions")
            decisions = args[i + 1].toInt();
        else if (args[i] == u"--pgdir")
            pgdir = args[i + 1];
    }
    const int matched = n - n / 10;
    if (n < 1000 || decisions < 100 || decisions - decisions / 10 + WeightLearning::kEvery > matched ||
        decisions / 10 > n / 10 || pgdir.isEmpty()) {
        std::fprintf(stderr, "usage: velta_bench_learning [--size N >= 1000] [--decisions D, 100 <= D <= 0.9 N] "
                             "[--pgdir DIR]\n");
        return 2;
    }
    const QString database = QStringLiteral("velta_bench_learning_%1").arg(n);
    // The pairs spread over the records with a counterpart, every step-th, leaving room for the
    // next ones.
    const int pairs = decisions - decisions / 10;
    const int step = matched / (pairs + WeightLearning::kEvery);
    // Stores the pairs from + 1 .. to of that spread by hand.
    const auto storePairs = [step](PgSession& raw, int from, int to) {
        raw.command("INSERT INTO partner_kodok (partner_kod_3, nev_3, partner_kod_4, nev_4) "
                    "SELECT b.kod, b.nev, l.kod, l.nev FROM partner_3 b JOIN partner_4 l ON l.kod = 5000000 + b.kod "
                    "WHERE b.kod % " +
                    QByteArray::number(step) + " = 0 AND b.kod > " + QByteArray::number(step * from) +
                    " AND b.kod <= " + QByteArray::number(step * to));
    };
    try {
        const BenchServer server = BenchServer::load(pgdir);
        server.createDatabase(database);
        QElapsedTimer setup;
        setup.start();
        {
            PgSession raw(server.application(database));
            raw.command("SET client_encoding = 'UTF8'");
            const SyntheticNames::Sides sides = SyntheticNames().sides(std::size_t(n));
            raw.insertNames("partner_3", 1, sides.first);
            raw.insertNames("partner_4", 5'000'001, sides.second);
            server.prepareDatabase(database);
            storePairs(raw, 0, pairs);
            // The "nincs párja" records among those without.
            raw.command("INSERT INTO parositas_dontes (munkater, oldal, kod, dontes, os_felhasznalo, nev) "
                        "SELECT 'partner', 3, s.kod, 'nincs_parja', 'bench', s.nev FROM partner_3 s WHERE s.kod > " +
                        QByteArray::number(matched) + " AND s.kod <= " + QByteArray::number(matched + decisions / 10));
            raw.command("VACUUM ANALYZE");
        }
        std::fprintf(stderr, "bench-learning: N=%d with %d decisions filled and prepared in %.1f s\n", n, decisions,
                     double(setup.elapsed()) / 1000.0);

        SuggestionSource source;
        source.host = QStringLiteral("127.0.0.1");
        source.port = server.port;
        source.database = database;
        source.passFile = server.passFile;

        auto memory = std::make_shared<LearningMemory>();
        const Run first = estimate(source, memory);
        line("first", n, decisions, first);

        {
            PgSession raw(server.application(database));
            storePairs(raw, pairs, pairs + WeightLearning::kEvery);
        }
        const Run again = estimate(source, memory);
        line("again", n, decisions, again, again.wallMs <= 10'000 ? " within_10s=yes" : " within_10s=no");

        const Run restart = estimate(source, {}, true);
        std::printf("bench-learning restart n=%d decisions=%d loaded_ms=%.1f kept_examples=%d\n", n, decisions,
                    restart.loadedMs, restart.keptExamples);
        if (restart.loadedMs < 0) throw std::runtime_error("the kept weights were not read back");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench-learning: %s\n", e.what());
        return 1;
    }
    try {
        const BenchServer server = BenchServer::load(pgdir);
        server.dropDatabase(database);
    } catch (...) {
    }
    return 0;
}
