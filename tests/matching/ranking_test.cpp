/*
 * Checks how MatchIndex ranks records, using only its public calls and records held in memory. The
 * parameterised cases run against two fixed lists, one of partners and one of items, and ask that
 * a given code come first. The plain tests cover score range, result limit, hiding, repeated
 * codes, code comparison and stopping a build. Each test makes its own index and builds it before
 * querying, so a record hidden in one test cannot affect another.
 */
#include "matching/MatchIndex.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

// Look-alike firms and items: every query's counterpart shares most words with a wrong one.
const std::vector<MatchRecord> kPartners{
    {11, QStringLiteral("Ábel és Társa Kft."), {}},
    {12, QStringLiteral("Ábel Kft."), {}},
    {13, QStringLiteral("Ábel és Társa Bt."), {}},
    {21, QStringLiteral("Kovács Építőipari Kft."), {}},
    {22, QStringLiteral("Kovács Építő Bt."), {}},
    {23, QStringLiteral("Kovács és Kovács Építőipari Kft."), {}},
    {24, QStringLiteral("Kovács Béla Kereskedelmi Kft."), {}},
    {31, QStringLiteral("Tisza-Trans Fuvarozó Zrt."), {}},
    {32, QStringLiteral("Tisza Trans Szállítmányozó Kft."), {}},
    {41, QStringLiteral("Szőke Ödön"), {}},
    {42, QStringLiteral("Szöke Ödön"), {}},
    {51, QStringLiteral("Nagy László Kertészeti Bt."), {}},
    {52, QStringLiteral("Nagy Lászlóné Kertészeti Bt."), {}},
};

// The third field is a unit here, and top() hands it back as the detail. Several pairs differ only
// in a number: 111 and 112 share "Cement" and "kg", so only 25 against 5 can tell them apart.
const std::vector<MatchRecord> kItems{
    {101, QStringLiteral("Alátét horganyzott M10 Tisza"), QStringLiteral("db")},
    {102, QStringLiteral("Alátét horganyzott M12 Tisza"), QStringLiteral("db")},
    {103, QStringLiteral("Alátét M10"), QStringLiteral("db")},
    {111, QStringLiteral("Cement 25 kg"), QStringLiteral("zsák")},
    {112, QStringLiteral("Cement 5 kg"), QStringLiteral("zsák")},
    {121, QStringLiteral("Motorolaj 5W30 1 liter"), QStringLiteral("flakon")},
    {122, QStringLiteral("Motorolaj 5W30 4 liter"), QStringLiteral("flakon")},
    // Model codes written in pieces, each with a look-alike that shares more of the other words.
    {131, QStringLiteral("Fúrógép D-R410"), QStringLiteral("db")},
    {132, QStringLiteral("Akkus fúrógép XD-E500 fekete"), QStringLiteral("db")},
    {141, QStringLiteral("Bilincs horganyzott 010-10823-00"), QStringLiteral("db")},
    {142, QStringLiteral("Bilincs 010-10823-01"), QStringLiteral("db")},
    {151, QStringLiteral("Tintapatron CL-52 fotó"), QStringLiteral("db")},
    {152, QStringLiteral("Tintapatron fekete fotó CL-51"), QStringLiteral("db")},
};

// The kind selects both the record list and the index's kind, so expected must be a code from that
// same list. The query is UTF-8 and is converted before the search.
struct RankCase {
    NameKind kind;
    const char* query;
    int expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// RankCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const RankCase& c, std::ostream* os)
{
    *os << c.query;
}

class Ranking : public ::testing::TestWithParam<RankCase> {};

TEST_P(Ranking, PutsTheCounterpartFirst)
{
    const RankCase& c = GetParam();
    MatchIndex index(c.kind);
    ASSERT_TRUE(index.build(c.kind == NameKind::Item ? kItems : kPartners));
    const auto found = index.top(QString::fromUtf8(c.query));
    // This has to be an ASSERT: front() below is undefined on an empty result.
    ASSERT_FALSE(found.empty()) << c.query;
    QStringList ranked;
    // Lists the whole ranking as code:score, so that a failure shows which look-alike won and by
    // how much.
    for (const auto& f : found) ranked << QStringLiteral("%1:%2").arg(f.code).arg(f.score);
    EXPECT_EQ(found.front().code, c.expected) << c.query << " ranked " << ranked.join(' ').toStdString();
}

// A case belongs here when a wrong record is tempting. "Akkus fekete fúrógép DR410" shares three
// words with 132 and only one with 131, yet must find 131 because its code equals D-R410 once the
// hyphen is dropped. Test names come from the position in this list, so a case inserted in the
// middle renumbers those after it.
INSTANTIATE_TEST_SUITE_P(
    LookAlikes, Ranking,
    ::testing::Values(RankCase{NameKind::Partner, "ABEL ES TARSA KFT", 11},
                      RankCase{NameKind::Partner, "Ábel & Tsa. Korlátolt Felelősségű Társaság", 11},
                      RankCase{NameKind::Partner, "ABEL KFT", 12}, RankCase{NameKind::Partner, "Ábel és Tsa. Bt", 13},
                      RankCase{NameKind::Partner, "Kovács Épitőip. Kft", 21},
                      RankCase{NameKind::Partner, "Építőipari Kovács Kft", 21},
                      RankCase{NameKind::Partner, "Kovcs Építőipari KFT", 21},
                      RankCase{NameKind::Partner, "Kovács Építő Betéti Társaság", 22},
                      RankCase{NameKind::Partner, "TISZA TRANS FUVAROZO ZRT", 31},
                      RankCase{NameKind::Partner, "Szőke Ödön", 41}, RankCase{NameKind::Partner, "Szöke Ödön", 42},
                      RankCase{NameKind::Partner, "Nagy Laszlo Kerteszeti Bt", 51},
                      RankCase{NameKind::Item, "Alátét horg. M10 Tisza", 101},
                      RankCase{NameKind::Item, "ALATET HORG M12 TISZA", 102},
                      RankCase{NameKind::Item, "Cement 5kg", 112}, RankCase{NameKind::Item, "cement 25kg", 111},
                      RankCase{NameKind::Item, "Motorolaj 5W-30 4l", 122},
                      RankCase{NameKind::Item, "Akkus fekete fúrógép DR410", 131},
                      RankCase{NameKind::Item, "Bilincs 0101082300", 141},
                      RankCase{NameKind::Item, "Tintapatron fekete fotó CL52", 151}),
    [](const ::testing::TestParamInfo<RankCase>& info) { return "case" + std::to_string(info.index); });

TEST(Ranking, ScoresRunFromZeroToHundredAndAnExactSpellingWins)
{
    MatchIndex index(NameKind::Partner);
    ASSERT_TRUE(index.build(kPartners));
    // Scores are probabilities of being the counterpart: the same spelling leads its look-alike
    // that differs in one accent, and only one of the two can be likely.
    const auto exact = index.top(QStringLiteral("Szőke Ödön"));
    // Guards the reads of exact[0] and exact[1] below.
    ASSERT_GE(exact.size(), 2U);
    EXPECT_EQ(exact[0].code, 41);
    EXPECT_EQ(exact[1].code, 42);
    EXPECT_GT(exact[0].score, 50);
    EXPECT_LT(exact[1].score, 50);
    // A name with no look-alike close to it scores near the top.
    const auto clear = index.top(QStringLiteral("Tisza-Trans Fuvarozó Zrt."));
    ASSERT_GE(clear.size(), 2U);
    EXPECT_EQ(clear[0].code, 31);
    EXPECT_GE(clear[0].score, 90);
    EXPECT_LT(clear[1].score, 10);
    for (const auto& c : index.top(QStringLiteral("Ábel"))) {
        EXPECT_GE(c.score, 0);
        EXPECT_LE(c.score, 100);
    }
    // A query that shares nothing with the records, or holds only punctuation, gives an empty list
    // rather than low-scored guesses.
    EXPECT_TRUE(index.top(QStringLiteral("Xyzzy Qwv")).empty());
    EXPECT_TRUE(index.top(QStringLiteral("  .,;  ")).empty());
}

TEST(Ranking, ReturnsAtMostTenBestFirstWithNameAndDetail)
{
    std::vector<MatchRecord> many;
    // Forty names that differ only in their number give far more candidates than the limit of ten.
    // The detail repeats the number, so "t17" proves that name and detail come from the same
    // record.
    for (int i = 1; i <= 40; ++i)
        many.push_back({i, QStringLiteral("Kovács %1 Kft.").arg(i), QStringLiteral("t%1").arg(i)});
    MatchIndex index(NameKind::Item);
    ASSERT_TRUE(index.build(many));
    const auto found = index.top(QStringLiteral("Kovács 17 Kft"));
    ASSERT_EQ(found.size(), 10U);
    EXPECT_EQ(found.front().code, 17);
    EXPECT_EQ(found.front().name, QStringLiteral("Kovács 17 Kft."));
    EXPECT_EQ(found.front().detail, QStringLiteral("t17"));
    // The order is checked on similarity, not on score, and equal neighbours are allowed.
    for (std::size_t i = 1; i < found.size(); ++i) EXPECT_GE(found[i - 1].similarity, found[i].similarity);
}

TEST(Ranking, HiddenRecordsLeaveAndComeBack)
{
    MatchIndex index(NameKind::Partner);
    ASSERT_TRUE(index.build(kPartners));
    EXPECT_EQ(index.shownCount(), kPartners.size());
    // Hiding takes a record out of the results but not out of the index: contains() turns false
    // while isIndexed() stays true. That is why show() can bring it back below without another
    // build.
    ASSERT_TRUE(index.hide(11));
    EXPECT_FALSE(index.contains(11));
    EXPECT_TRUE(index.isIndexed(11));
    for (const auto& c : index.top(QStringLiteral("Ábel és Társa Kft."))) EXPECT_NE(c.code, 11);
    EXPECT_EQ(index.shownCount(), kPartners.size() - 1);
    ASSERT_TRUE(index.show(11));
    EXPECT_EQ(index.top(QStringLiteral("Ábel és Társa Kft.")).front().code, 11);
    // An unknown code is reported by a false return from both calls.
    EXPECT_FALSE(index.hide(999));
    EXPECT_FALSE(index.show(999));
}

TEST(Ranking, KeepsOneRecordPerCodeAndLeavesOutCodeZero)
{
    // Of these four, the second repeats code 5 and the third has code 0, which leaves codes 5 and
    // 7.
    const std::vector<MatchRecord> records{{5, QStringLiteral("Duna Kft."), {}},
                                           {5, QStringLiteral("Duna Kft."), {}},
                                           {0, QStringLiteral("Duna Kft."), {}},
                                           {7, QStringLiteral("Duna Bt."), {}}};
    MatchIndex index(NameKind::Partner);
    ASSERT_TRUE(index.build(records));
    EXPECT_EQ(index.recordCount(), 2U);
    const auto found = index.top(QStringLiteral("Duna Kft."));
    ASSERT_EQ(found.size(), 2U);
    EXPECT_EQ(found[0].code, 5);
    EXPECT_EQ(found[1].code, 7);
}

// Part numbers compared as a whole: written otherwise, a variant (one character or an end more),
// or another one altogether.
TEST(Ranking, ComparesCodesFoundNearlyFoundAndClashing)
{
    // The last three fields are the expected feature values for the query compared with the one
    // indexed name.
    struct CodeCase {
        const char* query;
        const char* other;
        double found;
        double clash;
        double near;
    };
    // TG9332T and TG9332S differ in one character, so they count as clashing and as near. TG9332TB
    // only adds an end to TG9332, which gives half found and half near without a clash. Where the
    // other name has no code at all, the three values stay 0.
    const CodeCase cases[] = {
        {"Fúrógép DR410", "Fúrógép D-R410", 1.0, 0.0, 0.0},    {"Telefon TG9332T", "Telefon TG9332S", 0.0, 1.0, 1.0},
        {"Telefon TG9332", "Telefon TG9332TB", 0.5, 0.0, 0.5}, {"Telefon AB1234", "Telefon XY9876", 0.0, 1.0, 0.0},
        {"Telefon AB1234", "Telefon fekete", 0.0, 0.0, 0.0},
    };
    for (const CodeCase& c : cases) {
        MatchIndex index(NameKind::Partner);
        ASSERT_TRUE(index.build({{1, QString::fromUtf8(c.other), {}}}));
        const auto f = index.compare(QString::fromUtf8(c.query), 1);
        // Checked first because the optional is dereferenced in the lines that follow.
        ASSERT_TRUE(f.has_value()) << c.query;
        EXPECT_DOUBLE_EQ((*f)[PairFeatures::CodesFound], c.found) << c.query << " / " << c.other;
        EXPECT_DOUBLE_EQ((*f)[PairFeatures::CodesClash], c.clash) << c.query << " / " << c.other;
        EXPECT_DOUBLE_EQ((*f)[PairFeatures::CodesNear], c.near) << c.query << " / " << c.other;
    }
}

TEST(Ranking, ABuildCanBeStopped)
{
    std::vector<MatchRecord> many;
    for (int i = 1; i <= 20000; ++i) many.push_back({i, QStringLiteral("Név %1").arg(i), {}});
    MatchIndex index(NameKind::Partner);
    std::size_t calls = 0;
    // The callback returns true on its first call (1 < 2) and false on its second (2 < 2), which
    // stops the build. The list is long so that a second call comes before the work is done.
    EXPECT_FALSE(index.build(many, [&](std::size_t, std::size_t) { return ++calls < 2; }));
    // A stopped build leaves no partial index behind: no records are counted and a search finds
    // nothing.
    EXPECT_EQ(index.recordCount(), 0U);
    EXPECT_TRUE(index.top(QStringLiteral("Név 1")).empty());
}

} // namespace
