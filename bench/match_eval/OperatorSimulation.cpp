#include "OperatorSimulation.h"

#include "MatchEvaluation.h"

#include "matching/BulkGroups.h"
#include "matching/MatchIndex.h"
#include "matching/PairRanking.h"
#include "matching/QueueSeeding.h"
#include "matching/WorkQueue.h"

#include <QCollator>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <cstdio>
#include <numeric>

QString OperatorFigures::line() const
{
    return QStringLiteral("operator n=%1 bulk=%2 bulk_wrong=%3 keys=%4 keys_per_left_record=%5 wrong=%6 "
                          "guard_asked=%7 left=%8")
        .arg(records)
        .arg(bulk)
        .arg(bulkWrong)
        .arg(keys)
        .arg(keysPerLeftRecord(), 0, 'f', 3)
        .arg(wrong)
        .arg(guardAsked)
        .arg(left);
}

QString OperatorFigures::detailLine() const
{
    return QStringLiteral("queue digits=%1 first=%2 searches=%3 none=%4 asked_low=%5 asked_better=%6 blind_wrong=%7 "
                          "blind_wrong_asked=%8 sampled=%9")
        .arg(digits)
        .arg(firstDigit)
        .arg(searches)
        .arg(none)
        .arg(askedLow)
        .arg(askedBetter)
        .arg(blindWrong)
        .arg(blindWrongAsked)
        .arg(sampled);
}

namespace {

std::vector<SureRecord> sureRecords(const std::vector<QString>& names)
{
    std::vector<SureRecord> out;
    out.reserve(names.size());
    for (std::size_t i = 0; i < names.size(); ++i) out.push_back({static_cast<int>(i) + 1, names[i], QString()});
    return out;
}

// The seeds in the order asked for: the queue offers the highest score first.
std::vector<WorkQueue::Seed> orderedSeeds(std::vector<WorkQueue::Seed> seeds, const EvalSet& set, QueueOrder order)
{
    if (order == QueueOrder::MostDoubtful) {
        for (WorkQueue::Seed& s : seeds) s.score = 100.0 - s.score;
    } else if (order == QueueOrder::TableOrder) {
        // As the lists show them: by name. Never ranked again.
        std::vector<std::size_t> byName(seeds.size());
        std::iota(byName.begin(), byName.end(), 0);
        QCollator collator;
        std::stable_sort(byName.begin(), byName.end(), [&](std::size_t x, std::size_t y) {
            return collator.compare(set.a[static_cast<std::size_t>(seeds[x].code - 1)],
                                    set.a[static_cast<std::size_t>(seeds[y].code - 1)]) < 0;
        });
        for (std::size_t rank = 0; rank < byName.size(); ++rank) {
            seeds[byName[rank]].best = 0;
            seeds[byName[rank]].score = static_cast<double>(byName.size() - rank);
        }
    }
    return seeds;
}

} // namespace

OperatorFigures OperatorSimulation::run(const EvalSet& set, const RankingWeights& weights, const LikelyPairRule& rule,
                                        const AcceptGuard& guard, QueueOrder order, bool showSteps, bool sampling)
{
    OperatorFigures f;
    f.records = set.a.size();
    // Codes are positions + 1 on both sides.
    QHash<int, QSet<int>> truth;
    for (const auto& [i, j] : set.pairs) truth[static_cast<int>(i) + 1].insert(static_cast<int>(j) + 1);
    const auto isTrue = [&](int a, int b) { return truth.value(a).contains(b); };

    // Ctrl+B: the sure pairs as ticked, Ctrl+A on the likely group, Ctrl+Enter.
    const std::vector<SureRecord> billing = sureRecords(set.a);
    const std::vector<SureRecord> logistics = sureRecords(set.b);
    const BulkGroups groups = *BulkGroupFinder::find(set.kind, billing, logistics, rule, weights);
    const std::vector<std::pair<int, int>> accepted = groups.accepted();
    f.bulk = accepted.size();
    for (const auto& [a, b] : accepted) f.bulkWrong += isTrue(a, b) ? 0 : 1;

    // The suggestion window's indexes, one per side, paired records hidden.
    const std::vector<MatchRecord> recordsA = MatchEvaluation::recordsOf(set.a);
    const std::vector<MatchRecord> recordsB = MatchEvaluation::recordsOf(set.b);
    MatchIndex indexA(set.kind);
    MatchIndex indexB(set.kind);
    indexA.setWeights(weights);
    indexB.setWeights(weights);
    // Each weighs the other's queries, the billing index the pair's first side, so that a pair
    // is judged alike from both sides, as the suggestion window judges it.
    indexA.setSide(PairSide::First);
    indexB.setSide(PairSide::Second);
    indexA.setQuerySide(&indexB);
    indexB.setQuerySide(&indexA);
    indexA.build(recordsA);
    indexB.build(recordsB);
    for (const auto& [a, b] : accepted) {
        indexA.hide(a);
        indexB.hide(b);
    }
    const IndexPairRanking ranking(
        indexA, indexB, [&](int code) { return set.a[static_cast<std::size_t>(code - 1)]; },
        [&](int code) { return set.b[static_cast<std::size_t>(code - 1)]; });

    // The queue over the billing records left, seeded with their best candidates.
    std::vector<MatchRecord> left;
    for (const MatchRecord& r : recordsA) {
        if (indexA.contains(r.code)) left.push_back(r);
    }
    f.left = left.size();
    WorkQueue queue;
    // Seeded and ranked again as the window's queue is (QueueSeeding).
    queue.reset(orderedSeeds(*QueueSeeding::seedsOf(indexB, left), set, order));
    for (const auto& [a, b] : accepted) queue.counterpartTaken(b);
    const WorkQueue::Refresh refresh = [&](int code) {
        WorkQueue::Seed s = QueueSeeding::seedOf(indexA, indexB, code);
        if (order == QueueOrder::MostDoubtful) s.score = 100.0 - s.score;
        return s;
    };

    const auto write = [&](int a, int b) {
        f.wrong += isTrue(a, b) ? 0 : 1;
        indexA.hide(a);
        indexB.hide(b);
        queue.paired(a, b);
    };
    const AcceptGuard::Undecided undecided = [&](int c) { return queue.isUndecided(c); };
    for (;;) {
        queue.setOrder(WorkQueue::orderFor(sampling, static_cast<int>(f.digits + f.searches + f.none)));
        const std::optional<int> code = queue.next(refresh);
        if (!code) break;
        if (queue.order() == WorkQueue::Order::MostTelling) ++f.sampled;
        const QSet<int> counterparts = truth.value(*code);
        const std::vector<MatchCandidate> shown = ranking.candidates(*code, MatchIndex::kDefaultTop);
        if (!shown.empty() && !counterparts.contains(shown.front().code)) {
            ++f.blindWrong;
            if (guard.check(*code, shown.front(), ranking, undecided))
                ++f.blindWrongAsked;
            else if (showSteps)
                std::fprintf(stderr, "a blind accept would write unasked (%d): %s | %s\n", shown.front().score,
                             qPrintable(set.a[static_cast<std::size_t>(*code - 1)]), qPrintable(shown.front().name));
        }
        if (counterparts.isEmpty()) {
            f.keys += 1; // N
            ++f.none;
            if (showSteps) std::fprintf(stderr, "N: %s\n", qPrintable(set.a[static_cast<std::size_t>(*code - 1)]));
            queue.noCounterpart(*code);
            continue;
        }
        const auto hit = std::find_if(shown.begin(), shown.end(),
                                      [&](const MatchCandidate& c) { return counterparts.contains(c.code); });
        if (hit != shown.end() && hit - shown.begin() < kDigits) {
            f.keys += 1; // the candidate's digit
            ++f.digits;
            if (hit == shown.begin()) ++f.firstDigit;
            const auto question = guard.check(*code, *hit, ranking, undecided);
            if (question) {
                f.keys += 1; // the answer to the guard's question
                ++f.guardAsked;
                ++(question->reason == AcceptGuard::Question::Reason::LowScore ? f.askedLow : f.askedBetter);
            }
            if (showSteps) {
                std::fprintf(stderr, "%d (%d)%s: %s | %s\n", static_cast<int>(hit - shown.begin()) + 1, hit->score,
                             !question ? ""
                             : question->reason == AcceptGuard::Question::Reason::LowScore
                                 ? " asked, low score"
                                 : qPrintable(QStringLiteral(" asked, better: %1 (%2 against %3)")
                                                  .arg(set.a[static_cast<std::size_t>(question->rival.code - 1)])
                                                  .arg(question->rival.score)
                                                  .arg(question->ownScore)),
                             qPrintable(set.a[static_cast<std::size_t>(*code - 1)]), qPrintable(hit->name));
            }
            write(*code, hit->code);
        } else {
            f.keys += kSearchByHand;
            ++f.searches;
            if (showSteps)
                std::fprintf(stderr, "search: %s | %s\n", qPrintable(set.a[static_cast<std::size_t>(*code - 1)]),
                             qPrintable(set.b[static_cast<std::size_t>(*counterparts.begin() - 1)]));
            // Found by hand: the first counterpart still free, or the first when none is.
            std::vector<int> sorted(counterparts.begin(), counterparts.end());
            std::sort(sorted.begin(), sorted.end());
            const auto free = std::find_if(sorted.begin(), sorted.end(), [&](int c) { return indexB.contains(c); });
            write(*code, free == sorted.end() ? sorted.front() : *free);
        }
    }
    return f;
}
