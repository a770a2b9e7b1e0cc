#include "matching/BestCandidateFinder.h"
#include "matching/LikelyPairRule.h"

#include <gtest/gtest.h>

namespace {

struct LikelyCase {
    const char* what;
    // In a, code belongs to this side and best to the other; in b it is the reverse. A best of 0
    // means no candidate, and a second of 0 with score 0 makes the whole score the lead.
    std::vector<BestCandidates> a;
    std::vector<BestCandidates> b;
    // Pairs already settled, as (a, b). One shared member is enough to block a candidate pair: {1,
    // 12} rules out {1, 10} through record 1, and {3, 10} does so through record 10.
    std::vector<std::pair<int, int>> sure;
    // The order counts: pairs with the lowest score come first, so scores of 99, 92 and 95 for
    // records 1, 2 and 3 give 2, 3, 1.
    std::vector<std::pair<int, int>> expected;
};

void PrintTo(const LikelyCase& c, std::ostream* os)
{
    *os << c.what;
}

class LikelyPairs : public ::testing::TestWithParam<LikelyCase> {};

TEST_P(LikelyPairs, FollowTheRule)
{
    const LikelyCase& c = GetParam();
    // Least score 90 and least lead 20, both inclusive and asked of both sides: 90 against 70
    // passes, while 97 against 78 leads by 19 and fails.
    const LikelyPairRule rule(90.0, 20.0);
    std::vector<std::pair<int, int>> found;
    for (const LikelyPair& p : rule.pairs(c.a, c.b, c.sure)) found.emplace_back(p.a, p.b);
    EXPECT_EQ(found, c.expected) << c.what;
}

// BestCandidates: code, best, bestScore, second, secondScore, differs.
INSTANTIATE_TEST_SUITE_P(
    Table, LikelyPairs,
    ::testing::Values(
        LikelyCase{"mutual best, high and clear", {{1, 10, 97, 11, 40}}, {{10, 1, 97, 2, 30}}, {}, {{1, 10}}},
        LikelyCase{
            "no second candidate counts as a clear lead", {{1, 10, 95, 0, 0}}, {{10, 1, 95, 0, 0}}, {}, {{1, 10}}},
        LikelyCase{"the other side's best is another record", {{1, 10, 97, 11, 40}}, {{10, 2, 97, 1, 30}}, {}, {}},
        LikelyCase{"score below the threshold", {{1, 10, 89, 11, 10}}, {{10, 1, 89, 2, 10}}, {}, {}},
        LikelyCase{"the other side's score below the threshold", {{1, 10, 97, 11, 10}}, {{10, 1, 85, 2, 10}}, {}, {}},
        LikelyCase{"margin too small on this side", {{1, 10, 97, 11, 80}}, {{10, 1, 97, 2, 10}}, {}, {}},
        LikelyCase{"margin too small on the other side", {{1, 10, 97, 11, 10}}, {{10, 1, 97, 2, 78}}, {}, {}},
        LikelyCase{"exactly at threshold and margin", {{1, 10, 90, 11, 70}}, {{10, 1, 90, 2, 70}}, {}, {{1, 10}}},
        LikelyCase{
            "a record of a sure pair takes part in none", {{1, 10, 97, 11, 10}}, {{10, 1, 97, 2, 10}}, {{1, 12}}, {}},
        LikelyCase{"the candidate is in a sure pair", {{1, 10, 97, 11, 10}}, {{10, 1, 97, 2, 10}}, {{3, 10}}, {}},
        LikelyCase{
            "no record in two pairs", {{1, 10, 97, 0, 0}, {1, 10, 97, 0, 0}}, {{10, 1, 97, 0, 0}}, {}, {{1, 10}}},
        LikelyCase{"this side's best tells apart from it", {{1, 10, 97, 11, 40, true}}, {{10, 1, 97, 2, 30}}, {}, {}},
        LikelyCase{
            "the other side's best tells apart from it", {{1, 10, 97, 11, 40}}, {{10, 1, 97, 2, 30, true}}, {}, {}},
        LikelyCase{"a record without candidates", {{1, 0, 0, 0, 0}}, {{10, 0, 0, 0, 0}}, {}, {}},
        LikelyCase{"most doubtful first",
                   {{1, 10, 99, 0, 0}, {2, 20, 92, 0, 0}, {3, 30, 95, 0, 0}},
                   {{10, 1, 99, 0, 0}, {20, 2, 92, 0, 0}, {30, 3, 95, 0, 0}},
                   {},
                   {{2, 20}, {3, 30}, {1, 10}}}),
    [](const ::testing::TestParamInfo<LikelyCase>& info) { return "case" + std::to_string(info.index); });

TEST(LikelyPairs, ReportTheLowerScoreAndMarginOfTheTwoSides)
{
    // The scores are 98 and 94, so 94 is reported. The leads are 98 - 50 = 48 and 94 - 14 = 80, so
    // 48 is reported, though it comes from the other side than the score.
    const auto pairs = LikelyPairRule(90.0, 20.0).pairs({{1, 10, 98, 11, 50}}, {{10, 1, 94, 2, 14}});
    ASSERT_EQ(pairs.size(), 1U);
    EXPECT_DOUBLE_EQ(pairs[0].score, 94.0);
    EXPECT_DOUBLE_EQ(pairs[0].margin, 48.0);
}

// Records 4 and 5 differ by one name ending and compete for the same counterpart, 14, in the list
// below.
const std::vector<MatchRecord> kBilling{{1, QStringLiteral("Ábel és Társa Kft."), {}},
                                        {2, QStringLiteral("Kovács Építőipari Kft."), {}},
                                        {3, QStringLiteral("Tisza-Trans Fuvarozó Zrt."), {}},
                                        {4, QStringLiteral("Nagy László Kertészeti Bt."), {}},
                                        {5, QStringLiteral("Nagy Lászlóné Kertészeti Bt."), {}}};
// Records 11 to 14 are other spellings of 1 to 4. Record 15 has no counterpart.
const std::vector<MatchRecord> kLogistics{{11, QStringLiteral("ABEL ES TARSA KFT"), {}},
                                          {12, QStringLiteral("Kovacs Epitoipari Korlatolt Felelossegu Tarsasag"), {}},
                                          {13, QStringLiteral("TISZA TRANS FUVAROZO"), {}},
                                          {14, QStringLiteral("Nagy László Kertészeti"), {}},
                                          {15, QStringLiteral("Szőke Ödön"), {}}};

TEST(LikelyPairs, BestCandidatesOfEveryRecordAndThePairsFoundFromThem)
{
    MatchIndex indexA(NameKind::Partner);
    MatchIndex indexB(NameKind::Partner);
    ASSERT_TRUE(indexA.build(kBilling));
    ASSERT_TRUE(indexB.build(kLogistics));
    // The index holds the other side, and the records passed in are the ones that look for a
    // partner there.
    const auto best = BestCandidateFinder::find(indexB, kBilling);
    ASSERT_TRUE(best.has_value());
    // The result has one entry per record in input order, so index 0 is code 1 and index 2 is code
    // 3. The size is asserted before the indexing.
    ASSERT_EQ(best->size(), kBilling.size());
    EXPECT_EQ((*best)[0].code, 1);
    EXPECT_EQ((*best)[0].best, 11);
    EXPECT_GE((*best)[0].bestScore, (*best)[0].secondScore);
    EXPECT_EQ((*best)[2].best, 13);

    // With both limits at 0, score and lead exclude nothing; the mutual choice and the other
    // conditions of the rule decide alone.
    const LikelyPairRule loose(0.0, 0.0);
    const auto pairs = BestCandidateFinder::likelyPairs(indexA, indexB, kBilling, kLogistics, loose);
    ASSERT_TRUE(pairs.has_value());
    std::vector<std::pair<int, int>> found;
    for (const LikelyPair& p : *pairs) found.emplace_back(p.a, p.b);
    // The pairs come ordered by score, which this test does not fix, so they are sorted by code
    // before the comparison.
    std::sort(found.begin(), found.end());
    // Both Nagy firms look like 14; only the one that 14 itself finds best is paired with it.
    const std::vector<std::pair<int, int>> expected{{1, 11}, {2, 12}, {3, 13}, {4, 14}};
    EXPECT_EQ(found, expected);

    // Hidden records (already paired) take part in nothing.
    indexA.hide(1);
    indexB.hide(11);
    const auto rest = BestCandidateFinder::likelyPairs(indexA, indexB, kBilling, kLogistics, loose);
    ASSERT_TRUE(rest.has_value());
    for (const LikelyPair& p : *rest) {
        EXPECT_NE(p.a, 1);
        EXPECT_NE(p.b, 11);
    }
}

struct JudgedCase {
    const char* a;
    const char* b;
    LikelyPairRule::Kind kind;
};

// A record whose counterpart is missing finds its look-alike best; what tells them apart keeps
// such a pair out of the groups, a word left over sends it to review, while the usual ways of
// writing a name do neither.
TEST(LikelyPairs, NumbersFormsAndWordsLeftOverJudgeAPair)
{
    using Kind = LikelyPairRule::Kind;
    const JudgedCase cases[] = {
        {"Kecskeméti Autójavító Kft.", "Kecskeméti Autójavító Bt.", Kind::Apart},
        {"Bíró 8 Gyula e.v.", "Bíró Gyula e.v.", Kind::Apart},
        {"Duna 2002 Asztalosipari Kft.", "Duna 2006 Asztalosipari Kft.", Kind::Apart},
        {"ABEL ES TARSA KFT", "Ábel és Társa Kft.", Kind::Likely},
        {"Kovacs Epitoipari Korlatolt Felelossegu Tarsasag", "Kovács Építőipari Kft.", Kind::Likely},
        {"Nagy László Kertészeti", "Nagy László Kertészeti Bt.", Kind::Likely},
        {"Pannon 2002 Asztalosipari", "Pannon 2002 Asztalos Kft.", Kind::Likely},
        // A word more on one side, the rest all found: a sibling as often as a copy.
        {"Győri Villanyszerelő Zrt.", "Győri Plusz Villanyszerelő Zrt.", Kind::Review},
        {"Egri Takarító Team Kft.", "Egri Takarító Kft.", Kind::Review},
        // Typing errors, letters swapped, and the sole trader's form written out are no such word.
        {"Tizsa-Duna Autójavító Kft.", "Tisza-Duna Autójavító Kft.", Kind::Likely},
        {"Sói-Bio Kertépítő Bt.", "Sió-Bio Kertépítő Bt.", Kind::Likely},
        {"Katona Éva Vagyonvédelmi egyéni vállalkozó", "Katona Éva Vagyonvédelmi e.v.", Kind::Likely},
    };
    for (const JudgedCase& c : cases) {
        MatchIndex index(NameKind::Partner);
        ASSERT_TRUE(index.build({{1, QString::fromUtf8(c.b), {}}}));
        const std::optional<PairFeatures> f = index.compare(QString::fromUtf8(c.a), 1);
        ASSERT_TRUE(f.has_value());
        EXPECT_EQ(LikelyPairRule::judge(*f), c.kind) << c.a << " | " << c.b;
    }
}

// Item names: two names each holding a number the other lacks are two sizes, threads or packs,
// even when another number is shared; the same numbers in another order, spelled otherwise or
// grouped otherwise are the same item.
TEST(LikelyPairs, ANumberOnEachSideTheOtherLacksTellsItemsApart)
{
    using Kind = LikelyPairRule::Kind;
    const JudgedCase cases[] = {
        {"Csavar M8 10 mm", "Csavar M10 10 mm", Kind::Apart},
        {"Csavar M8 10 mm", "Csavar M8 12 mm", Kind::Apart},
        {"Csavar M10 10 mm", "Csavar M10 10 mm 8 db", Kind::Review},
        {"Csavar M6x40 horganyzott 100 db", "Csavar M6x40 horganyzott 200 db", Kind::Apart},
        {"Kábel MT 3x1,5 mm2 100 m", "Kábel MT 3x2,5 mm2 100 m", Kind::Apart},
        {"Festék fehér 2,5 l", "Festék fehér 2,5 l 4 db", Kind::Review},
        {"Csavar 10 mm M8", "Csavar M8 10 mm", Kind::Likely},
        {"CSAVAR M8X10MM", "Csavar M8 x 10 mm", Kind::Likely},
        {"Festék fehér 2.5 l", "Festék fehér 2,5 l", Kind::Likely},
        {"Akkus fúró 18 V 4.557.435", "Akkus fúró 18 V 4557435", Kind::Likely},
        // Numbers of another kind, grouped otherwise or an article number cut short are no clash;
        // a size is no article number.
        {"Csavar M8 10 mm", "Csavar M18 10 mm", Kind::Apart},
        {"Ragasztóhabarcs 2079462 (1 db)", "Ragasztóhabarcs 500 ml 2079462", Kind::Likely},
        {"Dübel 6x50 5 979 030", "Dübel 6x50 5979030", Kind::Likely},
        {"Fúrókalapács 18 V 45954", "Fúrókalapács 18 V 4595465", Kind::Likely},
    };
    for (const JudgedCase& c : cases) {
        MatchIndex index(NameKind::Item);
        ASSERT_TRUE(index.build({{1, QString::fromUtf8(c.b), {}}}));
        const std::optional<PairFeatures> f = index.compare(QString::fromUtf8(c.a), 1);
        ASSERT_TRUE(f.has_value());
        EXPECT_EQ(LikelyPairRule::judge(*f), c.kind) << c.a << " | " << c.b;
    }

    // Searched as the window does, a thread size on each side never makes a likely pair.
    const std::vector<MatchRecord> billing{{1, QStringLiteral("Csavar M8 10 mm"), {}},
                                           {2, QStringLiteral("Tipli 8 mm"), {}}};
    const std::vector<MatchRecord> logistics{{11, QStringLiteral("Csavar M10 10 mm"), {}},
                                             {12, QStringLiteral("Tipli 8mm"), {}}};
    MatchIndex indexA(NameKind::Item);
    MatchIndex indexB(NameKind::Item);
    ASSERT_TRUE(indexA.build(billing));
    ASSERT_TRUE(indexB.build(logistics));
    indexA.setSide(PairSide::First);
    indexA.setQuerySide(&indexB);
    indexB.setQuerySide(&indexA);
    const auto groups = BestCandidateFinder::likelyGroups(indexA, indexB, billing, logistics, LikelyPairRule(0.0, 0.0));
    ASSERT_TRUE(groups.has_value());
    std::vector<std::pair<int, int>> offered;
    for (const LikelyPair& p : groups->likely) offered.emplace_back(p.a, p.b);
    for (const LikelyPair& p : groups->review) offered.emplace_back(p.a, p.b);
    EXPECT_EQ(offered, (std::vector<std::pair<int, int>>{{2, 12}}));
}

TEST(LikelyPairs, FindingCanBeCancelled)
{
    MatchIndex indexB(NameKind::Partner);
    ASSERT_TRUE(indexB.build(kLogistics));
    std::vector<MatchRecord> many;
    for (int i = 1; i <= 1000; ++i) many.push_back({i, QStringLiteral("Kovács %1 Kft.").arg(i), {}});
    std::size_t calls = 0;
    // The callback goes on with true and stops with false: the first call gives 1 < 2, the second
    // 2 < 2. After that the result is empty and no further call may come, which leaves the count
    // at 2.
    EXPECT_FALSE(
        BestCandidateFinder::find(indexB, many, [&](std::size_t, std::size_t) { return ++calls < 2; }).has_value());
    EXPECT_EQ(calls, 2U);
    std::size_t last = 0;
    // A wrong total would return false and cancel the search, so success confirms it at every
    // call. The last call has to report the full count as done.
    EXPECT_TRUE(BestCandidateFinder::find(indexB, many, [&](std::size_t done, std::size_t total) {
                    last = done;
                    return total == many.size();
                }).has_value());
    EXPECT_EQ(last, many.size());
}

} // namespace
