// One judgement of a pair: the words that name a firm weigh as such, a pair compares alike from
// both sides, and the suggestion ranking (MatchIndex::judged) scores it as the likely search does.

#include "matching/BestCandidateFinder.h"
#include "matching/LikelyPairRule.h"
#include "matching/MatchIndex.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

using Kind = LikelyPairRule::Kind;

std::vector<MatchRecord> records(const QStringList& names, int firstCode)
{
    std::vector<MatchRecord> out;
    for (const QString& n : names) out.push_back({firstCode + int(out.size()), n, {}});
    return out;
}

// Both sides of a pairing, each index weighing the other side's names as the likely search does.
struct Sides {
    explicit Sides(const QStringList& billing, const QStringList& logistics, NameKind kind = NameKind::Partner)
        : a(records(billing, 1)), b(records(logistics, 1001)), indexA(kind), indexB(kind)
    {
        indexA.build(a);
        indexB.build(b);
        indexA.setSide(PairSide::First);
        indexA.setQuerySide(&indexB);
        indexB.setQuerySide(&indexA);
    }
    int codeA(const QString& name) const { return codeOf(a, name); }
    int codeB(const QString& name) const { return codeOf(b, name); }
    static int codeOf(const std::vector<MatchRecord>& side, const QString& name)
    {
        for (const MatchRecord& r : side)
            if (r.name == name) return r.code;
        return 0;
    }
    std::vector<MatchRecord> a;
    std::vector<MatchRecord> b;
    MatchIndex indexA;
    MatchIndex indexB;
};

// Every word given occurs three times or more on both sides, as surnames, trades and places do.
QStringList commonWith(const QStringList& words)
{
    QStringList out;
    const QStringList tails{"Kft.", "Bt.", "Zrt.", "Kkt."};
    for (const QString& w : words)
        for (const QString& t : tails) out << QStringLiteral("%1 Asztalosipari %2").arg(w, t);
    return out;
}

struct WordsCase {
    const char* what;
    const char* billing;
    const char* logistics;
    bool bothCommon; // both words occur often on both sides
    Kind kind;
};

void PrintTo(const WordsCase& c, std::ostream* os)
{
    *os << c.what;
}

class WordsOfTheData : public ::testing::TestWithParam<WordsCase> {};

// Two words a typing error or a cut apart are two surnames, trades or places when both occur on
// the sides compared; a word met once is a typing error of the common one.
TEST_P(WordsOfTheData, AreNoTypingErrorsOfEachOther)
{
    const WordsCase& c = GetParam();
    const QString billing = QString::fromUtf8(c.billing);
    const QString logistics = QString::fromUtf8(c.logistics);
    const QString wordA = billing.section(u' ', 0, 0);
    const QString wordB = logistics.section(u' ', 0, 0);
    QStringList sideA = commonWith(c.bothCommon ? QStringList{wordA, wordB} : QStringList{wordB});
    QStringList sideB = commonWith(c.bothCommon ? QStringList{wordA, wordB} : QStringList{wordB});
    sideA << billing;
    sideB << logistics;
    const Sides s(sideA, sideB);
    WordExplanation words;
    const std::optional<PairFeatures> f = s.indexB.compare(billing, s.codeB(logistics), &words);
    ASSERT_TRUE(f.has_value());
    EXPECT_EQ(LikelyPairRule::judge(*f), c.kind) << c.what;
    EXPECT_EQ(words.first != 0, c.kind == Kind::Review) << c.what;
    EXPECT_EQ(words.second != 0, c.kind == Kind::Review) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Table, WordsOfTheData,
    ::testing::Values(
        WordsCase{"two surnames", "Vörös Dezső e.v.", "Boros Dezső e.v.", true, Kind::Review},
        WordsCase{"a surname mistyped once", "Borso Dezső e.v.", "Boros Dezső e.v.", false, Kind::Likely},
        WordsCase{"two surnames a letter apart", "Bencze Könyvelő Kft.", "Bence Könyvelő Kft.", true, Kind::Review},
        WordsCase{"a place and a surname", "Győri Nyomdaipari Kft.", "Győrfi Nyomdaipari Kft.", true, Kind::Review},
        WordsCase{"a word met once beside a common one is its typing error", "Győri Nyomdaipari Kft.",
                  "Győrfi Nyomdaipari Kft.", false, Kind::Likely},
        WordsCase{"a brand and a longer word", "Hold Invest Kft.", "Holding Invest Kft.", true, Kind::Review},
        WordsCase{"a word cut short", "Hold. Invest Kft.", "Holding Invest Kft.", false, Kind::Likely},
        WordsCase{"a surname and a trade", "Lakatos Bt.", "Lakatosipari Bt.", true, Kind::Review},
        // An ending of a letter or two is the same word of the data.
        WordsCase{"a place and its adjective", "Kőszeg Nyomdaipari Kft.", "Kőszegi Nyomdaipari Kft.", true,
                  Kind::Likely}),
    [](const ::testing::TestParamInfo<WordsCase>& info) { return "case" + std::to_string(info.index); });

struct PairCase {
    const char* billing;
    const char* logistics;
    Kind kind;
};

// A word on one side only that names a person, a family or a trade counts against; the family
// endings agree only with the same family, however written.
TEST(PairJudgement, FamilyWordsAndWordsOnOneSide)
{
    const PairCase cases[] = {
        {"Kovács Szolgáltató Kkt.", "Kovács és Fiai Szolgáltató Kkt.", Kind::Review},
        {"Kovács és Fiai Ipari Kkt.", "Kovács és Fia Ipari Kkt.", Kind::Review},
        {"Nagy és Lánya Élelmiszer Nyrt.", "Nagy Élelmiszer Nyrt.", Kind::Review},
        {"Kiss Testvérek Kft.", "Kiss Kft.", Kind::Review},
        {"Szabó Kft.", "Szabó és Társa Kft.", Kind::Review},
        {"Fazekas Új István Utazási Bt.", "Fazekas István Utazási Bt.", Kind::Review},
        {"Gál Erzsébet e.v.", "Gál Erzsébet Asztalosipari e.v.", Kind::Review},
        {"Szabó és Társa Kft.", "SZABO ES TSA. KFT", Kind::Likely},
        {"Szabó & Társai Kft.", "Szabó és Társa Kft.", Kind::Likely},
        {"és Balogh Társa Optikai Kkt.", "Balogh és Társa Optikai Kkt.", Kind::Likely},
        {"Balogh és Tátsa Optikai Kkt.", "Balogh és Társa Optikai Kkt.", Kind::Likely},
        {"Kiss Testv. Kft.", "Kiss Testvérek Kft.", Kind::Likely},
        {"Kovács és Fiai Kft.", "KOVACS & FIAI KFT", Kind::Likely},
    };
    for (const PairCase& c : cases) {
        const Sides s({QString::fromUtf8(c.billing)}, {QString::fromUtf8(c.logistics)});
        const std::optional<PairFeatures> f = s.indexB.compare(QString::fromUtf8(c.billing), 1001);
        ASSERT_TRUE(f.has_value());
        EXPECT_EQ(LikelyPairRule::judge(*f), c.kind) << c.billing << " | " << c.logistics;
    }
}

// Names that differ only in order, case, accents, punctuation, a company form on one side or a
// seat that repeats a word of the other, among look-alikes of other firms: likely pairs with
// every word explained, found from both sides; a seat that repeats none is to be reviewed.
TEST(PairJudgement, ClearPairsAreLikely)
{
    const QStringList billing{"Balatonfűzfői Csomagolóanyag Kft.",
                              "Alfa Trade Kft.",
                              "Kovács Építőipari Kft.",
                              "Szőke Ödön e.v.",
                              "Tisza-Trans Fuvarozó Zrt.",
                              "Balatonfűzfői Sütőipari Bt.",
                              "Kőszegi Sütőipari Bt.",
                              "Szőke Péter e.v.",
                              "Kovács Takarító Kft."};
    const QStringList logistics{"Csomagolóanyag Kft. Balatonfűzfői",
                                "Alfa Trade",
                                "KOVACS EPITOIPARI KORLATOLT FELELOSSEGU TARSASAG",
                                "SZOKE ODON EV",
                                "Tisza Trans Fuvarozó ZRT",
                                "Balatonfűzfői Sütőipari Bt. Balatonfűzfő",
                                "Kőszegi Sütőipari Bt. Sárvár",
                                "Szőke Péter EV",
                                "Kovács Takarító KFT"};
    const Sides s(billing, logistics);
    const auto groups = BestCandidateFinder::likelyGroups(s.indexA, s.indexB, s.a, s.b, LikelyPairRule());
    ASSERT_TRUE(groups.has_value());
    std::vector<std::pair<int, int>> likely;
    for (const LikelyPair& p : groups->likely) {
        likely.emplace_back(p.a, p.b);
        EXPECT_TRUE(p.words.complete()) << p.a;
    }
    for (const std::pair<int, int>& expected :
         {std::pair{1, 1001}, {2, 1002}, {3, 1003}, {4, 1004}, {5, 1005}, {6, 1006}})
        EXPECT_NE(std::find(likely.begin(), likely.end(), expected), likely.end()) << expected.first;
    bool seatToReview = false;
    for (const LikelyPair& p : groups->review) {
        // "Sárvár", the fourth word of the logistics name, in bold.
        if (p.a == 7 && p.b == 1007) seatToReview = p.words.first == 0 && p.words.second == (1U << 3);
    }
    EXPECT_TRUE(seatToReview);
}

// The same pair compared from either side gives the same comparisons, and the suggestion
// ranking judges it as the likely search does.
TEST(PairJudgement, APairIsJudgedAlikeFromBothSidesAndByBothPaths)
{
    const QStringList billing{"Kovács Építőipari Kft.",   "Kovács és Társa Építőipari Kft.",
                              "Boros Dezső e.v.",         "Vörös Dezső e.v.",
                              "Alfa Trade Kft.",          "Béta Trade Kft.",
                              "Tisza-Trans Fuvarozó Zrt."};
    const QStringList logistics{"KOVACS EPITOIPARI KFT", "Kovács & Tsa. Építőipari KFT", "Boros Dezső EV", "Alfa Trade",
                                "Béta Trade Bt.",        "Tisza Trans Fuvarozó",         "Vörös Dezsõ"};
    const Sides s(billing, logistics);
    for (const MatchRecord& a : s.a) {
        for (const MatchRecord& b : s.b) {
            WordExplanation fromA;
            WordExplanation fromB;
            const std::optional<PairFeatures> forward = s.indexB.compare(a.name, b.code, &fromA);
            const std::optional<PairFeatures> backward = s.indexA.compare(b.name, a.code, &fromB);
            ASSERT_TRUE(forward && backward);
            EXPECT_EQ(forward->values, backward->values) << a.name.toStdString() << " | " << b.name.toStdString();
            EXPECT_EQ(fromA.first, fromB.second);
            EXPECT_EQ(fromA.second, fromB.first);
        }
    }
    const auto groups = BestCandidateFinder::likelyGroups(s.indexA, s.indexB, s.a, s.b, LikelyPairRule(0.0, 0.0));
    ASSERT_TRUE(groups.has_value());
    std::vector<LikelyPair> all = groups->likely;
    all.insert(all.end(), groups->review.begin(), groups->review.end());
    ASSERT_GE(all.size(), 5U);
    for (const LikelyPair& p : all) {
        const QString nameA = s.a[std::size_t(p.a - 1)].name;
        const QString nameB = s.b[std::size_t(p.b - 1001)].name;
        const std::vector<RankedCandidate> fromA = s.indexB.judged(nameA, p.a);
        const std::vector<RankedCandidate> fromB = s.indexA.judged(nameB, p.b);
        ASSERT_FALSE(fromA.empty());
        ASSERT_FALSE(fromB.empty());
        EXPECT_EQ(fromA.front().candidate.code, p.b) << nameA.toStdString();
        EXPECT_EQ(fromB.front().candidate.code, p.a) << nameB.toStdString();
        EXPECT_DOUBLE_EQ(fromA.front().candidate.similarity * 100.0, p.score) << nameA.toStdString();
        EXPECT_DOUBLE_EQ(fromB.front().candidate.similarity * 100.0, p.score) << nameB.toStdString();
    }
}

// A misspelt billing name whose counterpart's own candidates are first its look-alikes: the
// counterpart asked back still scores the misspelt record, which it would choose were it
// compared, so the suggestions put it first and give the pair the score it has from the other
// side, where it is gathered.
TEST(PairJudgement, TheQueryRecordIsScoredBackEvenBeyondTheCandidatesGatheredThere)
{
    // Twelve records of a look-alike firm, each nearer the counterpart by letters than the
    // misspelt one, but each leaving a word of it unexplained.
    QStringList billing{"Pévsi Kertépítő Kft."};
    for (int n = 1; n <= 12; ++n) billing << QStringLiteral("Pécsi Kertépítő Plusz Kft.");
    const QStringList logistics{"Ábel Kertépítő Kft.", "Pécsi Kertépítő Kft.", "Győri Kertépítő Kft."};
    const Sides s(billing, logistics);
    const int query = s.codeA("Pévsi Kertépítő Kft.");
    const int counterpart = s.codeB("Pécsi Kertépítő Kft.");
    // Not among the ten that the counterpart's own query gathers.
    const std::vector<RankedCandidate> back =
        s.indexA.ranked("Pécsi Kertépítő Kft.", int(MatchIndex::kLeadPool), MatchIndex::kLeadPool);
    ASSERT_EQ(back.size(), MatchIndex::kLeadPool);
    for (const RankedCandidate& c : back) ASSERT_NE(c.candidate.code, query);

    const std::vector<RankedCandidate> listed = s.indexB.judged("Pévsi Kertépítő Kft.", query);
    ASSERT_FALSE(listed.empty());
    EXPECT_EQ(listed.front().candidate.code, counterpart);
    EXPECT_GT(listed.front().candidate.score, 50);
    const std::vector<RankedCandidate> fromThere = s.indexA.judged("Pécsi Kertépítő Kft.", counterpart, 20);
    const auto self = std::find_if(fromThere.begin(), fromThere.end(),
                                   [query](const RankedCandidate& c) { return c.candidate.code == query; });
    ASSERT_NE(self, fromThere.end());
    EXPECT_DOUBLE_EQ(self->candidate.similarity, listed.front().candidate.similarity);
}

} // namespace
