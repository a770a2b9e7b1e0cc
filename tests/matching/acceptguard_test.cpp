// The guard on the one-key accept: it asks below the threshold and when another undecided
// record of the same side matches the chosen candidate clearly better; otherwise the accept
// writes at once. A table of rival lists, then the same through real indexes.

#include "matching/AcceptGuard.h"
#include "matching/MatchIndex.h"
#include "matching/PairRanking.h"
#include "matching/WorkQueue.h"

#include <gtest/gtest.h>

#include <set>

namespace {

MatchCandidate c(int code, int score)
{
    return {code, QString(), QString(), score, score / 100.0};
}

using Reason = AcceptGuard::Question::Reason;

struct GuardCase {
    const char* what;
    int chosenScore;
    std::vector<MatchCandidate> rivals; // the records of the side followed for the candidate
    std::set<int> decided;              // of them the records already decided
    bool asks;
    Reason reason{Reason::LowScore};
    int rival{0};
};

void PrintTo(const GuardCase& g, std::ostream* os)
{
    *os << g.what;
}

class Guard : public ::testing::TestWithParam<GuardCase> {};

// The record is code 1; the chosen candidate is code 50.
TEST_P(Guard, AsksWhenItShould)
{
    const GuardCase& g = GetParam();
    const AcceptGuard guard; // the default threshold, 60
    const auto question =
        guard.check(1, c(50, g.chosenScore), g.rivals, [&](int code) { return g.decided.count(code) == 0; });
    ASSERT_EQ(question.has_value(), g.asks) << g.what;
    if (!question) return;
    EXPECT_EQ(question->reason, g.reason) << g.what;
    EXPECT_EQ(question->code, 1);
    EXPECT_EQ(question->chosen.code, 50);
    if (g.reason == Reason::BetterMatch) {
        EXPECT_EQ(question->rival.code, g.rival) << g.what;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, Guard,
    ::testing::Values(
        GuardCase{"a clear accept", 95, {c(1, 95), c(2, 30)}, {}, false},
        GuardCase{"at the threshold", 60, {c(1, 60)}, {}, false},
        GuardCase{"below the threshold", 59, {c(1, 59)}, {}, true, Reason::LowScore},
        GuardCase{"a score of 20, alone", 20, {}, {}, true, Reason::LowScore},
        GuardCase{"another record 20 higher", 70, {c(2, 90), c(1, 70)}, {}, true, Reason::BetterMatch, 2},
        GuardCase{"another record 19 higher", 70, {c(2, 89), c(1, 70)}, {}, false},
        GuardCase{"the better record already decided", 70, {c(2, 95), c(1, 70)}, {2}, false},
        GuardCase{"the first undecided other record is the one compared",
                  70,
                  {c(2, 99), c(3, 92), c(1, 70)},
                  {2},
                  true,
                  Reason::BetterMatch,
                  3},
        GuardCase{"the record not among the candidate's best: its score as shown is compared",
                  90,
                  {c(2, 25), c(3, 10)},
                  {},
                  false},
        GuardCase{"the record's score as shown, not as the rivals' list has it",
                  50,
                  {c(1, 90), c(2, 75)},
                  {},
                  true,
                  Reason::BetterMatch,
                  2},
        GuardCase{
            "both reasons: the better match is named", 30, {c(2, 80), c(1, 30)}, {}, true, Reason::BetterMatch, 2},
        GuardCase{"the record first, a close second", 75, {c(1, 75), c(2, 70)}, {}, false}),
    [](const ::testing::TestParamInfo<GuardCase>& info) { return "case" + std::to_string(info.index); });

TEST(AcceptGuard, TheThresholdIsTheSetting)
{
    EXPECT_EQ(AcceptGuard().threshold(), 60);
    const AcceptGuard strict(80);
    EXPECT_TRUE(strict.check(1, c(50, 79), {c(1, 79)}, {}).has_value());
    EXPECT_FALSE(strict.check(1, c(50, 80), {c(1, 80)}, {}).has_value());
    const AcceptGuard off(0);
    EXPECT_FALSE(off.check(1, c(50, 1), {c(1, 1)}, {}).has_value());
}

// Billing records 1-3, logistics records 11-12, through the indexes the window ranks with.
class GuardOnIndexes : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(billing_.build(billingRecords_));
        ASSERT_TRUE(logistics_.build(logisticsRecords_));
        billing_.setSide(PairSide::First);
        logistics_.setSide(PairSide::Second);
        billing_.setQuerySide(&logistics_);
        logistics_.setQuerySide(&billing_);
    }
    static QString nameIn(const std::vector<MatchRecord>& records, int code)
    {
        for (const MatchRecord& r : records)
            if (r.code == code) return r.name;
        return {};
    }
    std::vector<MatchRecord> billingRecords_{{1, QStringLiteral("Szalai Kft."), {}},
                                             {2, QStringLiteral("Szalai és Fiai Asztalosipari Kft."), {}},
                                             {3, QStringLiteral("Kerekes Fuvarozó Bt."), {}}};
    std::vector<MatchRecord> logisticsRecords_{{11, QStringLiteral("Szalai és Fiai Asztalosipari Kft."), {}},
                                               {12, QStringLiteral("Kerekes Fuvarozó Bt."), {}}};
    MatchIndex billing_{NameKind::Partner};
    MatchIndex logistics_{NameKind::Partner};
    IndexPairRanking ranking_{billing_, logistics_, [this](int code) { return nameIn(billingRecords_, code); },
                              [this](int code) { return nameIn(logisticsRecords_, code); }};
};

TEST_F(GuardOnIndexes, AsksWhenAnotherRecordMatchesTheCandidateBetter)
{
    WorkQueue queue;
    queue.reset({{1, 11, 50.0}, {2, 11, 99.0}, {3, 12, 99.0}});
    const AcceptGuard guard;
    const auto undecided = [&](int code) { return queue.isUndecided(code); };

    const std::vector<MatchCandidate> forOne = ranking_.candidates(1, 10);
    ASSERT_FALSE(forOne.empty());
    ASSERT_EQ(forOne.front().code, 11);
    const auto question = guard.check(1, forOne.front(), ranking_, undecided);
    ASSERT_TRUE(question.has_value());
    EXPECT_EQ(question->reason, Reason::BetterMatch);
    EXPECT_EQ(question->rival.code, 2);

    // Once record 2 is decided ("nincs párja" here), only the score is left to ask about.
    queue.noCounterpart(2);
    const auto after = guard.check(1, forOne.front(), ranking_, undecided);
    EXPECT_TRUE(!after || after->reason == Reason::LowScore);

    // The record's own clear counterpart: written at once.
    const std::vector<MatchCandidate> forThree = ranking_.candidates(3, 10);
    ASSERT_FALSE(forThree.empty());
    EXPECT_EQ(forThree.front().code, 12);
    EXPECT_FALSE(guard.check(3, forThree.front(), ranking_, undecided).has_value());
}

// Two indexes that weigh each other's queries, as the suggestion window builds them. Billing
// record 2 has ten logistics twins (21-30) and scores logistics record 11 far higher than record
// 1, whose first candidate 11 is: by one side's raw score record 2 matches 11 better, but 11 is
// not among record 2's own best ten, so the pair 2-11, judged on both sides, scores nothing (its
// suggestion list never offers 11) and the guard does not name it.
TEST(GuardOnJudgedScores, ComparesThePairsJudgedScoresNotOneSidesRawScore)
{
    std::vector<MatchRecord> billing{{1, QStringLiteral("Gamma Bt."), {}},
                                     {2, QStringLiteral("Gamma Béta Delta Kft."), {}},
                                     {3, QStringLiteral("Kerekes Fuvarozó Bt."), {}},
                                     {4, QStringLiteral("Szalai és Fiai Asztalosipari Kft."), {}}};
    std::vector<MatchRecord> logistics{{11, QStringLiteral("Gamma Béta Kft."), {}},
                                       {12, QStringLiteral("Kerekes Fuvarozó Bt."), {}},
                                       {13, QStringLiteral("Szalai és Fiai Asztalosipari Kft."), {}}};
    for (int i = 21; i <= 30; ++i) logistics.push_back({i, QStringLiteral("Gamma Béta Delta Kft."), {}});
    MatchIndex billingIndex{NameKind::Partner};
    MatchIndex logisticsIndex{NameKind::Partner};
    ASSERT_TRUE(billingIndex.build(billing));
    ASSERT_TRUE(logisticsIndex.build(logistics));
    billingIndex.setSide(PairSide::First);
    logisticsIndex.setSide(PairSide::Second);
    billingIndex.setQuerySide(&logisticsIndex);
    logisticsIndex.setQuerySide(&billingIndex);
    const IndexPairRanking ranking(
        billingIndex, logisticsIndex, [&](int code) { return billingIndex.nameOf(code); },
        [&](int code) { return logisticsIndex.nameOf(code); });

    const std::vector<MatchCandidate> forOne = ranking.candidates(1, 10);
    ASSERT_FALSE(forOne.empty());
    ASSERT_EQ(forOne.front().code, 11);
    const MatchCandidate& chosen = forOne.front();
    // One side's raw scores: record 2 at least 20 points above record 1.
    const std::vector<MatchCandidate> raw = billingIndex.top(chosen.name, AcceptGuard::kRivals);
    const auto rawOf = [&](int code) {
        for (const MatchCandidate& m : raw)
            if (m.code == code) return m.score;
        return 0;
    };
    ASSERT_GE(rawOf(2), rawOf(1) + AcceptGuard::kBetterBy) << rawOf(2) << " against " << rawOf(1);
    // Judged: 11 is not among record 2's best ten.
    for (const MatchCandidate& m : ranking.candidates(2, 10)) EXPECT_NE(m.code, 11);
    int judgedTwo = -1;
    for (const MatchCandidate& m : ranking.rivals(11, AcceptGuard::kRivals))
        if (m.code == 2) judgedTwo = m.score;
    EXPECT_LT(judgedTwo, chosen.score + AcceptGuard::kBetterBy) << judgedTwo << " against " << chosen.score;

    const AcceptGuard noThreshold(0);
    const auto undecided = [](int) { return true; };
    const auto onRaw = noThreshold.check(1, chosen, raw, undecided);
    ASSERT_TRUE(onRaw.has_value()) << "one side's raw score would name record 2";
    EXPECT_EQ(onRaw->rival.code, 2);
    EXPECT_FALSE(noThreshold.check(1, chosen, ranking, undecided).has_value());
}

} // namespace
