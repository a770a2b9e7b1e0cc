// The work queue's next record after each kind of decision, as a table of steps: the clearest
// record first, a paired or "nincs párja" record never again, "később" after every open record,
// a decision taken back bringing its record back in its place, and a record whose best
// candidate another record took, or was answered "nem pár" for it, ranked again before it is
// offered.

#include "matching/WorkQueue.h"

#include <gtest/gtest.h>

#include <map>

namespace {

enum class Act { Pair, NoCounterpart, Later, TakeBack, TakenElsewhere, FreedElsewhere, Refused, RefusalTakenBack };

struct Step {
    Act act;
    int code;
    int counterpart;
    int expectedNext; // 0: nothing left to offer
};

struct QueueCase {
    const char* what;
    std::vector<WorkQueue::Seed> seeds;
    int firstNext;
    std::vector<Step> steps;
    // The record's best candidate and score when ranked again (code -> seed); absent: unchanged.
    std::map<int, WorkQueue::Seed> reranked{};
};

void PrintTo(const QueueCase& c, std::ostream* os)
{
    *os << c.what;
}

class QueueOrder : public ::testing::TestWithParam<QueueCase> {};

TEST_P(QueueOrder, OffersTheExpectedRecordAfterEachDecision)
{
    const QueueCase& c = GetParam();
    WorkQueue queue;
    queue.reset(c.seeds);
    std::vector<int> refreshed;
    const WorkQueue::Refresh refresh = [&](int code) {
        refreshed.push_back(code);
        const auto it = c.reranked.find(code);
        return it != c.reranked.end() ? it->second : WorkQueue::Seed{code, 0, 0.0};
    };
    EXPECT_EQ(queue.next(refresh).value_or(0), c.firstNext) << "before any decision";
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
        const Step& s = c.steps[i];
        switch (s.act) {
        case Act::Pair: queue.paired(s.code, s.counterpart); break;
        case Act::NoCounterpart: queue.noCounterpart(s.code); break;
        case Act::Later: queue.later(s.code); break;
        case Act::TakeBack: queue.takeBack(s.code); break;
        case Act::TakenElsewhere: queue.counterpartTaken(s.counterpart); break;
        case Act::FreedElsewhere: queue.counterpartFreed(s.counterpart); break;
        case Act::Refused: queue.refused(s.code, s.counterpart); break;
        case Act::RefusalTakenBack: queue.refusalTakenBack(s.code); break;
        }
        EXPECT_EQ(queue.next(refresh).value_or(0), s.expectedNext) << "after step " << i + 1;
        // Asking again without a decision offers the same record.
        EXPECT_EQ(queue.next(refresh).value_or(0), s.expectedNext) << "asked again after step " << i + 1;
    }
    if (c.reranked.empty()) {
        EXPECT_TRUE(refreshed.empty()) << "no record's best was taken";
    }
}

// Seeds: code, best candidate, score.
INSTANTIATE_TEST_SUITE_P(
    Table, QueueOrder,
    ::testing::Values(
        QueueCase{"clearest first, ties by the lower code",
                  {{5, 50, 40.0}, {3, 30, 95.0}, {4, 40, 95.0}, {1, 10, 70.0}},
                  3,
                  {{Act::Pair, 3, 30, 4}, {Act::Pair, 4, 40, 1}, {Act::Pair, 1, 10, 5}, {Act::Pair, 5, 50, 0}}},
        QueueCase{"a record decided \"nincs párja\" is never offered, taken back it is",
                  {{1, 10, 90.0}, {2, 20, 80.0}, {3, 30, 10.0}},
                  1,
                  {{Act::NoCounterpart, 1, 0, 2},
                   {Act::NoCounterpart, 2, 0, 3},
                   {Act::NoCounterpart, 3, 0, 0},
                   {Act::TakeBack, 2, 0, 2}}},
        QueueCase{"\"később\" after every open record, in the order put off",
                  {{1, 10, 90.0}, {2, 20, 80.0}, {3, 30, 70.0}, {4, 40, 5.0}},
                  1,
                  {{Act::Later, 1, 0, 2},
                   {Act::Later, 2, 0, 3},
                   {Act::Pair, 3, 30, 4},
                   {Act::NoCounterpart, 4, 0, 1},
                   // Put off again: behind the other one put off.
                   {Act::Later, 1, 0, 2},
                   {Act::Pair, 2, 20, 1},
                   {Act::Pair, 1, 10, 0}}},
        QueueCase{"\"később\" taken back: open again in its place",
                  {{1, 10, 90.0}, {2, 20, 80.0}},
                  1,
                  {{Act::Later, 1, 0, 2}, {Act::TakeBack, 1, 0, 1}}},
        QueueCase{"a pairing taken back: the record is offered again by its score",
                  {{1, 10, 90.0}, {2, 20, 80.0}, {3, 30, 70.0}},
                  1,
                  {{Act::Pair, 1, 10, 2}, {Act::Pair, 2, 20, 3}, {Act::TakeBack, 1, 0, 1}}},
        QueueCase{"a decision on a record the queue does not hold changes nothing",
                  {{1, 10, 90.0}},
                  1,
                  {{Act::NoCounterpart, 7, 0, 1}, {Act::Later, 7, 0, 1}, {Act::TakeBack, 7, 0, 1}}},
        QueueCase{"the best candidate taken: ranked again and placed by the new score",
                  {{1, 10, 95.0}, {2, 10, 90.0}, {3, 30, 60.0}},
                  1,
                  {{Act::Pair, 1, 10, 3}, {Act::Pair, 3, 30, 2}},
                  {{2, {2, 20, 40.0}}}},
        QueueCase{"ranked again and still the clearest: offered at once",
                  {{1, 10, 95.0}, {2, 10, 90.0}, {3, 30, 60.0}},
                  1,
                  {{Act::Pair, 1, 10, 2}},
                  {{2, {2, 21, 85.0}}}},
        QueueCase{"a counterpart paired in another window counts as taken",
                  {{1, 10, 95.0}, {2, 20, 60.0}},
                  1,
                  {{Act::TakenElsewhere, 0, 10, 2}, {Act::FreedElsewhere, 0, 20, 2}},
                  {{1, {1, 11, 30.0}}}},
        QueueCase{"its best candidate answered \"nem pár\": ranked again and placed by the new score",
                  {{1, 10, 95.0}, {2, 20, 90.0}, {3, 30, 60.0}},
                  1,
                  {{Act::Refused, 1, 10, 2}, {Act::Pair, 2, 20, 3}, {Act::Pair, 3, 30, 1}},
                  {{1, {1, 11, 20.0}}}},
        QueueCase{"another candidate answered \"nem pár\": its place stays, nothing ranked again",
                  {{1, 10, 95.0}, {2, 20, 90.0}},
                  1,
                  {{Act::Refused, 1, 11, 1}, {Act::Refused, 7, 10, 1}, {Act::Pair, 1, 10, 2}}},
        QueueCase{"a \"nem pár\" taken back: ranked again at once, the candidate back may be its best",
                  {{1, 11, 20.0}, {2, 20, 90.0}, {3, 30, 60.0}},
                  2,
                  {{Act::RefusalTakenBack, 1, 10, 1}, {Act::Pair, 1, 10, 2}},
                  {{1, {1, 10, 95.0}}}},
        QueueCase{"a record left without any candidate comes after those with one",
                  {{1, 0, 0.0}, {2, 20, 3.0}},
                  2,
                  {{Act::Pair, 2, 20, 1}}},
        QueueCase{"nothing to offer in an empty queue", {}, 0, {}}),
    [](const ::testing::TestParamInfo<QueueCase>& info) { return "case" + std::to_string(info.index); });

TEST(WorkQueue, CountsAndStatesFollowTheDecisions)
{
    WorkQueue queue;
    // A code given twice is kept once, with its first seed.
    queue.reset({{1, 10, 90.0}, {2, 20, 80.0}, {3, 30, 70.0}, {1, 11, 10.0}});
    EXPECT_EQ(queue.size(), 3U);
    queue.paired(1, 10);
    queue.noCounterpart(2);
    queue.later(3);
    EXPECT_EQ(queue.state(1), WorkQueue::State::Paired);
    EXPECT_EQ(queue.state(2), WorkQueue::State::NoCounterpart);
    EXPECT_EQ(queue.state(3), WorkQueue::State::Later);
    EXPECT_EQ(queue.state(9), WorkQueue::State::Unknown);
    EXPECT_FALSE(queue.isUndecided(1));
    EXPECT_FALSE(queue.isUndecided(2));
    EXPECT_TRUE(queue.isUndecided(3)) << "\"később\" counts as left";
    EXPECT_EQ(queue.openCount(), 0U);
    EXPECT_EQ(queue.laterCount(), 1U);
    EXPECT_EQ(queue.decidedCount(), 2U);
    EXPECT_TRUE(queue.isTaken(10));
    // Paired again with another counterpart: the first is free.
    queue.paired(1, 12);
    EXPECT_FALSE(queue.isTaken(10));
    EXPECT_TRUE(queue.isTaken(12));
    queue.takeBack(1);
    EXPECT_FALSE(queue.isTaken(12));
    EXPECT_EQ(queue.openCount(), 1U);
    EXPECT_EQ(queue.next().value_or(0), 1);
}

TEST(WorkQueue, SkippedRecordsKeepTheirPlace)
{
    WorkQueue queue;
    queue.reset({{1, 10, 90.0}, {2, 20, 80.0}, {3, 30, 70.0}});
    queue.later(3);
    const auto skipOne = [](int code) { return code == 1; };
    EXPECT_EQ(queue.next({}, skipOne).value_or(0), 2);
    EXPECT_EQ(queue.next().value_or(0), 1) << "skipping left it in front";
    const auto skipOpen = [](int code) { return code != 3; };
    EXPECT_EQ(queue.next({}, skipOpen).value_or(0), 3) << "the record put off when the others are skipped";
    const auto skipAll = [](int) { return true; };
    EXPECT_FALSE(queue.next({}, skipAll).has_value());
    EXPECT_EQ(queue.next().value_or(0), 1);
}

TEST(WorkQueue, RanksAgainOnlyABoundedNumberOfRecordsPerStep)
{
    // Every record's best is the same candidate: once it is taken, each would be ranked again.
    std::vector<WorkQueue::Seed> seeds;
    for (int code = 1; code <= 50; ++code) seeds.push_back({code, 100, 100.0 - code});
    WorkQueue queue;
    queue.reset(seeds);
    queue.counterpartTaken(100);
    int refreshes = 0;
    // Ranked again, every record still finds the taken candidate best (as an index that has
    // not yet hidden it would).
    const WorkQueue::Refresh stale = [&](int code) {
        ++refreshes;
        return WorkQueue::Seed{code, 100, 100.0 - code};
    };
    EXPECT_TRUE(queue.next(stale).has_value());
    EXPECT_LE(refreshes, WorkQueue::kMaxRefreshes);
}

// Uncertainty sampling: the record whose best candidate is nearest one half first, then, once
// the weights are no longer young, the clearest first again; records decided meanwhile and a
// decision taken back keep to the order in force.
TEST(WorkQueue, OffersTheMostTellingRecordFirstWhileTheWeightsAreYoung)
{
    WorkQueue queue;
    queue.reset({{1, 10, 95.0}, {2, 20, 55.0}, {3, 30, 40.0}, {4, 40, 10.0}, {5, 50, 45.0}});
    EXPECT_EQ(queue.order(), WorkQueue::Order::Clearest);
    EXPECT_EQ(queue.next().value_or(0), 1);

    queue.setOrder(WorkQueue::Order::MostTelling);
    // 2 and 5 are both five from one half: the lower code first.
    EXPECT_EQ(queue.next().value_or(0), 2);
    queue.paired(2, 20);
    EXPECT_EQ(queue.next().value_or(0), 5);
    queue.noCounterpart(5);
    EXPECT_EQ(queue.next().value_or(0), 3);
    queue.takeBack(5);
    EXPECT_EQ(queue.next().value_or(0), 5) << "taken back, in its place by the order in force";
    queue.later(5);

    queue.setOrder(WorkQueue::Order::Clearest);
    EXPECT_EQ(queue.next().value_or(0), 1);
    queue.paired(1, 10);
    EXPECT_EQ(queue.next().value_or(0), 3);
    queue.paired(3, 30);
    EXPECT_EQ(queue.next().value_or(0), 4);
    queue.paired(4, 40);
    EXPECT_EQ(queue.next().value_or(0), 5) << "put off: after every open record";
    EXPECT_EQ(queue.openCount(), 0U);
}

TEST(WorkQueue, SamplesOnlyWhenSwitchedOnAndWhileTheWeightsAreYoung)
{
    using O = WorkQueue::Order;
    const int young = WorkQueue::kYoungExamples;
    EXPECT_EQ(WorkQueue::orderFor(false, 0), O::Clearest);
    EXPECT_EQ(WorkQueue::orderFor(true, 0), O::MostTelling);
    EXPECT_EQ(WorkQueue::orderFor(true, young - 1), O::MostTelling);
    EXPECT_EQ(WorkQueue::orderFor(true, young), O::Clearest);
    EXPECT_EQ(WorkQueue::orderFor(false, young - 1), O::Clearest);
}

TEST(WorkQueue, SeedsComeFromTheBestCandidates)
{
    const std::vector<WorkQueue::Seed> seeds =
        WorkQueue::seedsOf({{1, 10, 88.0, 11, 20.0}, {2, 0, 0.0, 0, 0.0}, {3, 30, 40.0, 0, 0.0}});
    ASSERT_EQ(seeds.size(), 3U);
    EXPECT_EQ(seeds[0].best, 10);
    EXPECT_DOUBLE_EQ(seeds[0].score, 88.0);
    EXPECT_EQ(seeds[1].best, 0);
    EXPECT_DOUBLE_EQ(seeds[1].score, 0.0);
    WorkQueue queue;
    queue.reset(seeds);
    EXPECT_EQ(queue.next().value_or(0), 1);
}

} // namespace
