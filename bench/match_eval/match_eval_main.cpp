// velta_match_eval: how well and how fast the name index finds counterparts (see docs/evaluation.md).
//
//   velta_match_eval [--kind partner|item] [--misses] [--learn K] TABLE_A.csv TABLE_B.csv MATCHES.csv
//       indexes table B (header id,name), queries the name of every table A record (header id,name)
//       named in MATCHES.csv (header tableA_id,tableB_id) and counts where its counterpart ranks;
//       then the sure and likely pairs and the pairs to review of the two tables, and with --learn
//       the learning figures. --misses lists the misses and the wrong pairs of every group.
//   velta_match_eval [--misses] [--queries Q] --synthetic N
//       the same on N generated Hungarian partner names (the reference only up to 20,000).
//   velta_match_eval [--queries Q] --judged N
//       the suggestion window's list (MatchIndex::judged) against one side's ranking, timed:
//       N generated partner names and a variant of each on the other side, Q of the variants
//       asking (2,000 unless given); one line "judged n=... p50_ms=... p99_ms=... plain_p50_ms=...".
//   velta_match_eval [--generated | --no-generated] [--both-ways] [--learn] [--likely T,M] --all DIR...
//       every set folder under the DIRs (and with --generated the generated Hungarian sets), each
//       ranked with weights estimated without it; a last line compares recall@1 with the reference.
//       The weights are estimated from the generated sets too, printed or not, as the defaults
//       are; --no-generated leaves them out.
//       --both-ways adds every set the other way round ("<name>~ba": side b's names are the
//       queries), as the suggestions are asked from both sides: measured with the weights
//       estimated from the other sets as given, never estimated from.
//   velta_match_eval --operator [--kind partner|item] [--misses] [--guard T] [--queue-order O] [--sampling] TABLE_A TABLE_B MATCHES
//       plays an operator who knows the true pairs (see docs/queue.md): Ctrl+B taking the sure
//       and likely groups as offered, then the work queue over the billing records left (a
//       candidate's digit, N for none, a search by hand costing 20 inputs, a key for every
//       question of the accept guard); prints one line "operator n=... bulk=... keys=... ...".
//       T: the guard's threshold (60); O: clearest (the queue's own order), doubtful or table,
//       to compare orders; --sampling: uncertainty sampling while the queue's decisions are
//       fewer than the young weights' count, as the window with [matching] uncertaintySampling;
//       --misses lists every record offered and what was pressed.
//   velta_match_eval --operator [--generated | --no-generated] [--guard T] [--queue-order O] [--sampling] --all DIR...
//       the same on every set whose matches file is complete (and the generated sets), each
//       with its kind and with weights estimated without it.
//   velta_match_eval [--generated] --estimate DIR...
//       estimates the default weights from every set and prints them as source lines.
//   velta_match_eval [--budget B] --likely-time N
//       times the likely pairs between N generated partner names and a variant of each
//       (B: posting entries a query reads, MatchIndex::setPostingBudget).
//   velta_match_eval --learn-time N D
//       times the learning from D decisions (nine in ten pairs, one in ten "nincs párja") between
//       N generated partner names and a variant of each: indexes, examples, estimate.
//   velta_match_eval --write-sets DIR
//       writes the generated Hungarian sets as set folders (hu_partners, hu_firms, hu_items,
//       hu_articles) under DIR.
#include "ArticleSetGenerator.h"
#include "EvalSet.h"
#include "FirmRegisterGenerator.h"
#include "ItemSetGenerator.h"
#include "MatchEvaluation.h"
#include "OperatorSimulation.h"
#include "PartnerSetGenerator.h"
#include "SyntheticNames.h"

#include "matching/BestCandidateFinder.h"
#include "matching/StoredPairExample.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <numeric>
#include <random>
#include <stdexcept>

namespace {

constexpr std::size_t kPartnerFirms = 4000;
constexpr std::size_t kItems = 3000;
constexpr std::size_t kArticles = 3000;
constexpr std::size_t kRegisterFirms = 3000;
constexpr int kLearnSeeds = 5;
// Each set counts as much as any other when weights are estimated, whatever its size.
constexpr double kSetWeight = 1000.0;
constexpr double kDefaultStrength = 1.0;

int usage()
{
    std::fprintf(
        stderr,
        "usage: velta_match_eval [--kind partner|item] [--misses] [--learn K] TABLE_A.csv TABLE_B.csv MATCHES.csv\n"
        "       velta_match_eval [--misses] [--queries Q] --synthetic N\n"
        "       velta_match_eval [--queries Q] --judged N\n"
        "       velta_match_eval [--generated | --no-generated] [--both-ways] [--learn] [--likely T,M] --all DIR...\n"
        "       velta_match_eval --operator [--kind partner|item] [--misses] [--guard T] [--queue-order O] [--sampling] TABLE_A TABLE_B "
        "MATCHES\n"
        "       velta_match_eval --operator [--generated | --no-generated] [--guard T] [--queue-order O] [--sampling] --all DIR...\n"
        "       velta_match_eval [--generated] --estimate DIR...\n"
        "       velta_match_eval [--budget B] --likely-time N\n"
        "       velta_match_eval --learn-time N D\n"
        "       velta_match_eval --write-sets DIR\n");
    return 2;
}

void print(const QString& line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

std::vector<EvalSet> generatedSets()
{
    return {PartnerSetGenerator().make(kPartnerFirms), FirmRegisterGenerator().make(kRegisterFirms),
            ItemSetGenerator().make(kItems), ArticleSetGenerator().make(kArticles)};
}

std::vector<EvalSet> setsUnder(const QStringList& dirs, bool generated, bool bothWays)
{
    std::vector<EvalSet> sets;
    for (const QString& dir : dirs) {
        const QDir d(dir);
        if (!d.exists()) throw std::runtime_error(QStringLiteral("no folder %1").arg(dir).toStdString());
        if (QFileInfo::exists(d.filePath("matches.csv"))) {
            sets.push_back(EvalSet::readFolder(dir));
            continue;
        }
        for (const QString& sub : d.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
            if (QFileInfo::exists(d.filePath(sub + "/matches.csv")))
                sets.push_back(EvalSet::readFolder(d.filePath(sub)));
        }
    }
    if (generated) {
        for (EvalSet& s : generatedSets()) sets.push_back(std::move(s));
    }
    if (sets.empty()) throw std::runtime_error("no set folder (tableA.csv, tableB.csv, matches.csv) found");
    if (!bothWays) return sets;
    std::vector<EvalSet> both;
    for (EvalSet& s : sets) {
        EvalSet r = s.reversed();
        both.push_back(std::move(s));
        both.push_back(std::move(r));
    }
    return both;
}

struct Prepared {
    EvalSet set;
    // Printed and counted in the mean; a set that is not is only estimated from.
    bool shown{true};
    EvalFigures figures;
    std::vector<QueryExamples> queries;
    // Records of side a without a counterpart (complete sets only): all their candidates are wrong.
    std::vector<QueryExamples> unmatched;
};

Prepared prepare(EvalSet set, const RankingWeights& weights, bool misses)
{
    Prepared p;
    const std::vector<MatchRecord> querySide = MatchEvaluation::recordsOf(set.a);
    // A set turned round queries with the second side's names an index of the first side's.
    const PairSide indexSide = set.turnedRound ? PairSide::First : PairSide::Second;
    p.figures = MatchEvaluation::run(set.kind, MatchEvaluation::recordsOf(set.b), MatchEvaluation::queriesOf(set),
                                     weights, misses, &p.queries, true, querySide, indexSide);
    if (set.complete) {
        std::vector<bool> paired(set.a.size(), false);
        for (const auto& pair : set.pairs) paired[pair.first] = true;
        std::vector<EvalQuery> alone;
        for (std::size_t i = 0; i < set.a.size(); ++i) {
            if (!paired[i]) alone.push_back({set.a[i], 0});
        }
        MatchEvaluation::run(set.kind, MatchEvaluation::recordsOf(set.b), alone, weights, false, &p.unmatched, false,
                             querySide, indexSide);
    }
    p.set = std::move(set);
    return p;
}

RankingWeights estimateWithout(const std::vector<Prepared>& all, std::size_t left)
{
    WeightEstimator estimator;
    estimator.setPrior(RankingWeights{}, kDefaultStrength);
    for (std::size_t s = 0; s < all.size(); ++s) {
        // Weights are estimated from the sets as given; a set the other way round is only measured.
        if (all[s].queries.empty() || all[s].set.turnedRound) continue;
        // The set left out, and its reverse, which holds the same names.
        if (left < all.size() && all[s].set.source() == all[left].set.source()) continue;
        const double weight = kSetWeight / static_cast<double>(all[s].queries.size());
        MatchEvaluation::addExamples(estimator, all[s].queries, weight);
        MatchEvaluation::addExamples(estimator, all[s].unmatched, weight);
    }
    RankingWeights w = estimator.estimate();
    w.origin = RankingWeights::Origin::Default;
    w.examples = 0;
    return w;
}

QString learnLine(const std::vector<QueryExamples>& queries, const RankingWeights& start, std::size_t k)
{
    Recall before;
    Recall after;
    std::size_t rest = 0;
    for (int seed = 1; seed <= kLearnSeeds; ++seed) {
        std::vector<std::size_t> order(queries.size());
        std::iota(order.begin(), order.end(), 0);
        std::mt19937 random(static_cast<unsigned>(seed));
        std::shuffle(order.begin(), order.end(), random);
        const std::vector<std::size_t> train(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(k));
        const std::vector<std::size_t> test(order.begin() + static_cast<std::ptrdiff_t>(k), order.end());
        WeightEstimator estimator;
        estimator.setPrior(start, WeightEstimator::kLearningStrength);
        MatchEvaluation::addExamples(estimator, queries, 1.0, &train);
        const RankingWeights learned = estimator.estimate();
        const Recall b = MatchEvaluation::recall(queries, start, &test);
        const Recall a = MatchEvaluation::recall(queries, learned, &test);
        before.at1 += b.at1 / kLearnSeeds;
        before.at10 += b.at10 / kLearnSeeds;
        after.at1 += a.at1 / kLearnSeeds;
        after.at10 += a.at10 / kLearnSeeds;
        rest = test.size();
    }
    return QStringLiteral("learn k=%1 n=%2 before@1=%3 after@1=%4 before@10=%5 after@10=%6")
        .arg(k)
        .arg(rest)
        .arg(before.at1, 0, 'f', 3)
        .arg(after.at1, 0, 'f', 3)
        .arg(before.at10, 0, 'f', 3)
        .arg(after.at10, 0, 'f', 3);
}

// The name with the words a mask marks in brackets: "Boros [Vörös] Dezső".
QString marked(const QString& name, NameKind kind, std::uint64_t mask)
{
    const std::vector<TextSpan> spans = NameNormalizer::spans(name, kind);
    QString out = name;
    const std::vector<int> at = WordExplanation::positions(mask, static_cast<int>(spans.size()));
    for (auto it = at.rbegin(); it != at.rend(); ++it) {
        const TextSpan& span = spans[static_cast<std::size_t>(*it)];
        out.insert(span.start + span.length, u']');
        out.insert(span.start, u'[');
    }
    return out;
}

void printPairs(const QString& prefix, const EvalSet& set, const RankingWeights& weights, const LikelyPairRule& rule,
                bool sweep, bool misses)
{
    const MatchEvaluation::Candidates c = MatchEvaluation::candidates(set, weights);
    const PairFigures sure = MatchEvaluation::score(set, c.sure);
    const LikelyGroups groups = rule.groups(c.bestA, c.bestB, c.sure);
    const auto codes = [](const std::vector<LikelyPair>& pairs) {
        std::vector<std::pair<int, int>> out;
        for (const LikelyPair& p : pairs) out.emplace_back(p.a, p.b);
        return out;
    };
    const PairFigures lik = MatchEvaluation::score(set, codes(groups.likely));
    const PairFigures review = MatchEvaluation::score(set, codes(groups.review));
    if (misses) {
        QHash<int, int> truth;
        for (const auto& [i, j] : set.pairs) truth.insert(static_cast<int>(i) + 1, static_cast<int>(j) + 1);
        const auto counterpart = [&](int a) {
            return truth.contains(a) ? set.b[static_cast<std::size_t>(truth.value(a) - 1)] : QStringLiteral("none");
        };
        for (const auto& [a, b] : c.sure) {
            if (truth.value(a) != b)
                std::fprintf(stderr, "wrong sure pair: %s | %s | counterpart %s\n", qPrintable(set.a[a - 1]),
                             qPrintable(set.b[b - 1]), qPrintable(counterpart(a)));
        }
        // The words either name leaves unexplained in brackets.
        const auto wrong = [&](const char* group, const std::vector<LikelyPair>& pairs) {
            for (const LikelyPair& p : pairs) {
                if (truth.value(p.a) == p.b) continue;
                std::fprintf(stderr, "wrong %s pair %.1f: %s | %s | counterpart %s\n", group, p.score,
                             qPrintable(marked(set.a[p.a - 1], set.kind, p.words.first)),
                             qPrintable(marked(set.b[p.b - 1], set.kind, p.words.second)),
                             qPrintable(counterpart(p.a)));
            }
        };
        wrong("likely", groups.likely);
        wrong("review", groups.review);
    }
    print(prefix + sure.line("sure"));
    print(prefix + lik.line("likely") +
          QStringLiteral(" together=%1").arg(sure.coverage() + lik.coverage(), 0, 'f', 3));
    print(prefix + review.line("review"));
    if (!sweep) return;
    for (const double t : {50.0, 70.0, 80.0, 90.0, 95.0, 98.0}) {
        for (const double m : {0.0, 20.0, 40.0, 60.0, 80.0}) {
            const LikelyGroups g = LikelyPairRule(t, m).groups(c.bestA, c.bestB, c.sure);
            print(prefix + QStringLiteral("sweep threshold=%1 margin=%2 ").arg(t).arg(m) +
                  MatchEvaluation::score(set, codes(g.likely)).line("likely") + u' ' +
                  MatchEvaluation::score(set, codes(g.review)).line("review"));
        }
    }
}

// generated: the generated sets are printed too; estimateFromGenerated: the weights are estimated
// from them even when they are not printed.
int runAll(const QStringList& dirs, bool generated, bool estimateFromGenerated, bool bothWays, bool learn,
           const LikelyPairRule& rule, bool sweep, bool misses)
{
    std::vector<Prepared> all;
    if (!dirs.isEmpty()) {
        for (EvalSet& s : setsUnder(dirs, false, bothWays))
            all.push_back(prepare(std::move(s), RankingWeights::defaults(), misses));
    }
    if (generated || estimateFromGenerated) {
        for (EvalSet& s : generatedSets()) {
            std::vector<EvalSet> both;
            if (bothWays) both.push_back(s.reversed());
            both.insert(both.begin(), std::move(s));
            for (EvalSet& one : both) {
                Prepared p = prepare(std::move(one), RankingWeights::defaults(), misses && generated);
                p.shown = generated;
                all.push_back(std::move(p));
            }
        }
    }
    std::size_t shown = 0;
    double sum = 0.0;
    double listedSum = 0.0;
    double baseSum = 0.0;
    double worst = 1e9;
    QString worstSet;
    for (std::size_t s = 0; s < all.size(); ++s) {
        Prepared& p = all[s];
        if (!p.shown) continue;
        ++shown;
        const RankingWeights w = estimateWithout(all, s);
        const Recall r = MatchEvaluation::recall(p.queries, w);
        p.figures.recallAt1 = r.at1;
        p.figures.recallAt10 = r.at10;
        p.figures.listedAt1 = MatchEvaluation::listedAt1(p.set, w, misses);
        const QString prefix = p.set.name + u' ';
        print(prefix + p.figures.line());
        // Sure and likely pairs are found from both sides: a set turned round has the same.
        if (!p.set.turnedRound) printPairs(prefix, p.set, w, rule, sweep, misses);
        if (learn) {
            const std::size_t k = std::min<std::size_t>(200, p.queries.size() / 2);
            print(prefix + learnLine(p.queries, w, k));
        }
        sum += r.at1;
        listedSum += *p.figures.listedAt1;
        baseSum += p.figures.reference->at1;
        const double diff = r.at1 - p.figures.reference->at1;
        if (diff < worst) {
            worst = diff;
            worstSet = p.set.name;
        }
    }
    const double n = static_cast<double>(shown);
    print(QStringLiteral("mean sets=%1 recall@1=%2 f3@1=%7 base@1=%3 diff=%4 worst=%5 (%6)")
              .arg(shown)
              .arg(sum / n, 0, 'f', 3)
              .arg(baseSum / n, 0, 'f', 3)
              .arg((sum - baseSum) / n, 0, 'f', 3)
              .arg(worst, 0, 'f', 3)
              .arg(worstSet)
              .arg(listedSum / n, 0, 'f', 3));
    return 0;
}

struct OperatorOptions {
    AcceptGuard guard;
    QueueOrder order{QueueOrder::Clearest};
    bool showSteps{false};
    bool sampling{false};
};

// The simulated operator on every complete set, with weights estimated without the set as in
// runAll; the sets whose matches file lists only some pairs are named on the error output.
int runOperatorAll(const QStringList& dirs, bool generated, bool estimateFromGenerated, const LikelyPairRule& rule,
                   const OperatorOptions& options)
{
    std::vector<Prepared> all;
    if (!dirs.isEmpty()) {
        for (EvalSet& s : setsUnder(dirs, false, false))
            all.push_back(prepare(std::move(s), RankingWeights::defaults(), false));
    }
    if (generated || estimateFromGenerated) {
        for (EvalSet& s : generatedSets()) {
            Prepared p = prepare(std::move(s), RankingWeights::defaults(), false);
            p.shown = generated;
            all.push_back(std::move(p));
        }
    }
    std::size_t run = 0;
    for (std::size_t s = 0; s < all.size(); ++s) {
        const Prepared& p = all[s];
        if (!p.shown) continue;
        if (!p.set.complete) {
            std::fprintf(stderr, "%s: skipped, its matches file does not list every true pair\n",
                         qPrintable(p.set.name));
            continue;
        }
        ++run;
        const RankingWeights w = estimateWithout(all, s);
        const OperatorFigures f =
            OperatorSimulation::run(p.set, w, rule, options.guard, options.order, options.showSteps, options.sampling);
        print(p.set.name + u' ' + f.line());
        std::fprintf(stderr, "%s %s\n", qPrintable(p.set.name), qPrintable(f.detailLine()));
    }
    if (run == 0) throw std::runtime_error("no set with a complete matches file");
    return 0;
}

int runEstimate(const QStringList& dirs, bool generated)
{
    std::vector<Prepared> all;
    for (EvalSet& s : setsUnder(dirs, generated, false))
        all.push_back(prepare(std::move(s), RankingWeights::defaults(), false));
    const RankingWeights w = estimateWithout(all, all.size());
    for (const Prepared& p : all) {
        const Recall r = MatchEvaluation::recall(p.queries, w);
        std::fprintf(stderr, "%s recall@1=%.3f recall@10=%.3f\n", qPrintable(p.set.name), r.at1, r.at10);
    }
    std::printf("%s", qPrintable(w.sourceTable()));
    return 0;
}

EvalFigures evaluateSynthetic(std::size_t count, std::size_t queryCount, bool misses)
{
    SyntheticNames generator;
    const std::vector<QString> names = generator.names(count);
    const std::vector<MatchRecord> records = MatchEvaluation::recordsOf(names);
    if (queryCount == 0) queryCount = names.size() <= 20000 ? names.size() : 10000;
    queryCount = std::min(queryCount, names.size());
    // Spread the queried names evenly over the list.
    std::vector<EvalQuery> queries;
    queries.reserve(queryCount);
    for (std::size_t q = 0; q < queryCount; ++q) {
        const std::size_t i = q * names.size() / queryCount;
        queries.push_back({generator.variant(names[i]), static_cast<int>(i) + 1});
    }
    return MatchEvaluation::run(NameKind::Partner, records, queries, RankingWeights::defaults(), misses, nullptr,
                                names.size() <= 20000);
}

// The suggestion window's judged list against the plain ranking of one side, on N generated
// partner names (the logistics side) and a variant of each (the billing side), both indexed as
// the window indexes them, each weighing the other's queries.
int timeJudged(std::size_t count, std::size_t queryCount)
{
    SyntheticNames generator;
    const std::vector<QString> names = generator.names(count);
    const std::vector<QString> variants = generator.variants(names);
    MatchIndex billing(NameKind::Partner);
    MatchIndex logistics(NameKind::Partner);
    billing.setSide(PairSide::First);
    billing.build(MatchEvaluation::recordsOf(variants));
    logistics.build(MatchEvaluation::recordsOf(names));
    billing.setQuerySide(&logistics);
    logistics.setQuerySide(&billing);
    if (queryCount == 0) queryCount = 2000;
    queryCount = std::min(queryCount, names.size());
    std::vector<double> plain;
    std::vector<double> judged;
    std::size_t plainFirst = 0;
    std::size_t judgedFirst = 0;
    QElapsedTimer timer;
    for (std::size_t q = 0; q < queryCount; ++q) {
        const std::size_t i = q * names.size() / queryCount;
        const int code = static_cast<int>(i) + 1;
        timer.start();
        const std::vector<RankedCandidate> one = logistics.ranked(variants[i], MatchIndex::kDefaultTop);
        plain.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        timer.start();
        const std::vector<RankedCandidate> both = logistics.judged(variants[i], code);
        judged.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        plainFirst += !one.empty() && one.front().candidate.code == code ? 1 : 0;
        judgedFirst += !both.empty() && both.front().candidate.code == code ? 1 : 0;
    }
    const auto at = [](std::vector<double> v, double share) {
        std::sort(v.begin(), v.end());
        return v[std::min(v.size() - 1, static_cast<std::size_t>(share * static_cast<double>(v.size() - 1) + 0.5))];
    };
    const double n = static_cast<double>(queryCount);
    print(QStringLiteral("judged n=%1 records=%2 p50_ms=%3 p99_ms=%4 plain_p50_ms=%5 plain_p99_ms=%6 f3@1=%7 "
                         "recall@1=%8")
              .arg(queryCount)
              .arg(names.size())
              .arg(at(judged, 0.5), 0, 'f', 2)
              .arg(at(judged, 0.99), 0, 'f', 2)
              .arg(at(plain, 0.5), 0, 'f', 2)
              .arg(at(plain, 0.99), 0, 'f', 2)
              .arg(static_cast<double>(judgedFirst) / n, 0, 'f', 3)
              .arg(static_cast<double>(plainFirst) / n, 0, 'f', 3));
    return 0;
}

// Likely pairs between N generated partner names and a variant of each: both indexes built,
// then every record's best candidates found as the window would do it in the background.
int timeLikelyPairs(std::size_t count, const LikelyPairRule& rule, std::size_t budget)
{
    SyntheticNames generator;
    const std::vector<QString> names = generator.names(count);
    const std::vector<QString> variants = generator.variants(names);
    const std::vector<MatchRecord> a = MatchEvaluation::recordsOf(variants);
    const std::vector<MatchRecord> b = MatchEvaluation::recordsOf(names);
    QElapsedTimer timer;
    timer.start();
    const std::clock_t cpuStart = std::clock();
    MatchIndex indexA(NameKind::Partner);
    MatchIndex indexB(NameKind::Partner);
    indexA.setPostingBudget(budget > 0 ? budget : BestCandidateFinder::kPostingBudget);
    indexB.setPostingBudget(budget > 0 ? budget : BestCandidateFinder::kPostingBudget);
    indexA.build(a);
    indexB.build(b);
    indexA.setQuerySide(&indexB);
    indexB.setQuerySide(&indexA);
    indexA.setSide(PairSide::First);
    const double buildS = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    const auto pairs = BestCandidateFinder::likelyPairs(indexA, indexB, a, b, rule);
    const double totalS = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    const double cpuS = static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC;
    std::size_t right = 0;
    for (const LikelyPair& p : *pairs) right += p.a == p.b ? 1 : 0;
    print(QStringLiteral("likely_time records=%1 budget=%6 pairs=%2 right=%3 build_s=%4 total_s=%5 cpu_s=%7")
              .arg(names.size())
              .arg(pairs->size())
              .arg(right)
              .arg(buildS, 0, 'f', 1)
              .arg(totalS, 0, 'f', 1)
              .arg(indexA.postingBudget())
              .arg(cpuS, 0, 'f', 1));
    return 0;
}

// The learning's own work at N generated partner names per side with D decisions, as the
// background learning does it: both indexes built, the examples of D stored pairs (nine in ten)
// and "nincs párja" records (one in ten) compared, the weights estimated.
int timeLearning(std::size_t count, std::size_t decisions)
{
    SyntheticNames generator;
    const std::vector<QString> names = generator.names(count);
    const std::vector<QString> variants = generator.variants(names);
    const std::vector<MatchRecord> a = MatchEvaluation::recordsOf(variants);
    const std::vector<MatchRecord> b = MatchEvaluation::recordsOf(names);
    decisions = std::min(decisions, names.size());
    QElapsedTimer timer;
    timer.start();
    MatchIndex indexA(NameKind::Partner);
    MatchIndex indexB(NameKind::Partner);
    indexA.build(a);
    indexB.build(b);
    const double buildS = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    // Spread over the names; the pairs' records hidden as paired.
    const std::size_t pairs = decisions - decisions / 10;
    std::vector<std::size_t> chosen;
    for (std::size_t d = 0; d < decisions; ++d) chosen.push_back(d * names.size() / decisions);
    for (std::size_t d = 0; d < pairs; ++d) {
        indexA.hide(a[chosen[d]].code);
        indexB.hide(b[chosen[d]].code);
    }
    timer.restart();
    WeightEstimator estimator;
    estimator.setPrior(RankingWeights::defaults(), WeightEstimator::kLearningStrength);
    for (std::size_t d = 0; d < decisions; ++d) {
        const MatchRecord& r = a[chosen[d]];
        if (d < pairs)
            StoredPairExample::add(estimator, indexB, r.name, b[chosen[d]].code);
        else
            StoredPairExample::addUnmatched(estimator, indexB, r.name);
    }
    const double examplesS = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    timer.restart();
    const std::clock_t cpuStart = std::clock();
    const RankingWeights learned = estimator.estimate();
    const double estimateS = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    const double cpuS = static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC;
    print(QStringLiteral("learn_time records=%1 decisions=%2 pairs=%3 build_s=%4 examples_s=%5 estimate_s=%6 "
                         "estimate_cpu_s=%7 learned=%8")
              .arg(names.size())
              .arg(decisions)
              .arg(pairs)
              .arg(buildS, 0, 'f', 1)
              .arg(examplesS, 0, 'f', 1)
              .arg(estimateS, 0, 'f', 1)
              .arg(cpuS, 0, 'f', 1)
              .arg(learned.description()));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    NameKind kind = NameKind::Partner;
    bool kindGiven = false;
    bool misses = false;
    bool generated = false;
    bool noGenerated = false;
    bool bothWays = false;
    bool sweep = false;
    bool all = false;
    bool estimate = false;
    bool simulateOperator = false;
    int guardThreshold = AcceptGuard::kDefaultThreshold;
    QueueOrder queueOrder = QueueOrder::Clearest;
    bool sampling = false;
    QString writeSets;
    long long learn = -1;
    double threshold = LikelyPairRule::kDefaultThreshold;
    double margin = LikelyPairRule::kDefaultMargin;
    std::size_t queryCount = 0;
    long long synthetic = -1;
    long long judgedCount = -1;
    long long likelyTime = -1;
    long long learnTime = -1;
    long long learnDecisions = 10000;
    std::size_t budget = 0;
    QStringList files;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args.at(i);
        bool ok = true;
        if (arg == "--kind" && i + 1 < args.size()) {
            const QString k = args.at(++i);
            kindGiven = true;
            if (k == "item")
                kind = NameKind::Item;
            else if (k != "partner")
                return usage();
        } else if (arg == "--misses") {
            misses = true;
        } else if (arg == "--generated") {
            generated = true;
        } else if (arg == "--no-generated") {
            noGenerated = true;
        } else if (arg == "--both-ways") {
            bothWays = true;
        } else if (arg == "--sweep") {
            sweep = true;
        } else if (arg == "--all") {
            all = true;
        } else if (arg == "--estimate") {
            estimate = true;
        } else if (arg == "--operator") {
            simulateOperator = true;
        } else if (arg == "--guard" && i + 1 < args.size()) {
            guardThreshold = args.at(++i).toInt(&ok);
        } else if (arg == "--queue-order" && i + 1 < args.size()) {
            const QString o = args.at(++i);
            if (o == "clearest")
                queueOrder = QueueOrder::Clearest;
            else if (o == "doubtful")
                queueOrder = QueueOrder::MostDoubtful;
            else if (o == "table")
                queueOrder = QueueOrder::TableOrder;
            else
                return usage();
        } else if (arg == "--sampling") {
            sampling = true;
        } else if (arg == "--write-sets" && i + 1 < args.size()) {
            writeSets = args.at(++i);
        } else if (arg == "--learn") {
            learn = 0;
            if (i + 1 < args.size() && !args.at(i + 1).startsWith("--") && args.at(i + 1).toLongLong() > 0)
                learn = args.at(++i).toLongLong(&ok);
        } else if (arg == "--likely" && i + 1 < args.size()) {
            const QStringList tm = args.at(++i).split(u',');
            bool ok2 = tm.size() == 2;
            threshold = tm.value(0).toDouble(&ok);
            margin = tm.value(1).toDouble(&ok2);
            ok = ok && ok2;
        } else if (arg == "--queries" && i + 1 < args.size()) {
            queryCount = args.at(++i).toULongLong(&ok);
        } else if (arg == "--synthetic" && i + 1 < args.size()) {
            synthetic = args.at(++i).toLongLong(&ok);
            ok = ok && synthetic > 0;
        } else if (arg == "--judged" && i + 1 < args.size()) {
            judgedCount = args.at(++i).toLongLong(&ok);
            ok = ok && judgedCount > 0;
        } else if (arg == "--budget" && i + 1 < args.size()) {
            budget = args.at(++i).toULongLong(&ok);
        } else if (arg == "--likely-time" && i + 1 < args.size()) {
            likelyTime = args.at(++i).toLongLong(&ok);
            ok = ok && likelyTime > 0;
        } else if (arg == "--learn-time" && i + 2 < args.size()) {
            learnTime = args.at(++i).toLongLong(&ok);
            bool ok2 = true;
            learnDecisions = args.at(++i).toLongLong(&ok2);
            ok = ok && ok2 && learnTime > 0 && learnDecisions > 0;
        } else if (arg.startsWith("--")) {
            return usage();
        } else {
            files << arg;
        }
        if (!ok) return usage();
    }
    try {
        const LikelyPairRule rule(threshold, margin);
        if (!writeSets.isEmpty()) {
            for (const EvalSet& s : generatedSets()) s.writeFolder(QDir(writeSets).filePath(s.name));
            return 0;
        }
        if (learnTime > 0)
            return timeLearning(static_cast<std::size_t>(learnTime), static_cast<std::size_t>(learnDecisions));
        if (judgedCount > 0) return timeJudged(static_cast<std::size_t>(judgedCount), queryCount);
        if (likelyTime > 0) return timeLikelyPairs(static_cast<std::size_t>(likelyTime), rule, budget);
        const OperatorOptions operatorOptions{AcceptGuard(guardThreshold), queueOrder, misses, sampling};
        if (simulateOperator && all) {
            if ((files.isEmpty() && !generated) || (generated && noGenerated)) return usage();
            return runOperatorAll(files, generated, !noGenerated, rule, operatorOptions);
        }
        if (simulateOperator) {
            if (files.size() != 3) return usage();
            EvalSet set = EvalSet::readFiles(files.at(0), files.at(1), files.at(2));
            if (kindGiven) set.kind = kind;
            const OperatorFigures f =
                OperatorSimulation::run(set, RankingWeights::defaults(), rule, operatorOptions.guard,
                                        operatorOptions.order, operatorOptions.showSteps, operatorOptions.sampling);
            print(f.line());
            std::fprintf(stderr, "%s\n", qPrintable(f.detailLine()));
            return 0;
        }
        if (all) {
            if ((files.isEmpty() && !generated) || (generated && noGenerated)) return usage();
            return runAll(files, generated, !noGenerated, bothWays, learn >= 0, rule, sweep, misses);
        }
        if (estimate) return files.isEmpty() && !generated ? usage() : runEstimate(files, generated);
        EvalFigures figures;
        if (synthetic > 0 && files.isEmpty()) {
            figures = evaluateSynthetic(static_cast<std::size_t>(synthetic), queryCount, misses);
            print(figures.line());
        } else if (synthetic < 0 && files.size() == 3) {
            EvalSet set = EvalSet::readFiles(files.at(0), files.at(1), files.at(2));
            if (kindGiven) set.kind = kind;
            Prepared p = prepare(std::move(set), RankingWeights::defaults(), misses);
            print(p.figures.line());
            printPairs(QString(), p.set, RankingWeights::defaults(), rule, sweep, misses);
            if (learn >= 0) {
                const std::size_t k =
                    learn > 0 ? static_cast<std::size_t>(learn) : std::min<std::size_t>(200, p.queries.size() / 2);
                print(learnLine(p.queries, RankingWeights::defaults(), std::min(k, p.queries.size())));
            }
            figures = p.figures;
        } else {
            return usage();
        }
        std::fprintf(stderr, "%s\n", qPrintable(figures.cpuLine()));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "velta_match_eval: %s\n", e.what());
        return 1;
    }
    return 0;
}
