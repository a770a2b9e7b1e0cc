// The demo's partner page as the "biztos párok" window sees it: its sure pairs taken out, the
// likely pairs hold no look-alike firm and no pair that the demo data do not make, the
// look-alikes that differ by a surname or a trade word are at most to be reviewed with those
// words marked, and the names that only add the seat of the firm are likely pairs.

#include "support/DemoData.h"
#include "support/TestDatabase.h"

#include "matching/BestCandidateFinder.h"
#include "matching/BulkGroups.h"
#include "matching/SurePairMatcher.h"

#include <gtest/gtest.h>

#include <QHash>
#include <QSet>

#include <map>
#include <tuple>

using namespace testsupport;

namespace {

// The demo's codes: entity i is billing partner 1000 + i and, for 600 < i <= 3000, logistics
// partner 200000 + (i * 7919) % 10007 (tools/demo-data.sql).
int counterpartOf(int code3)
{
    const int i = code3 - 1000;
    return i > 600 && i <= 3000 ? 200000 + (i * 7919) % 10007 : 0;
}

// The unpaired records of one side, as the sure pairs window reads them.
std::vector<MatchRecord> unpaired(const TestDatabase& db, const char* table, const char* own, const char* other)
{
    std::vector<MatchRecord> out;
    for (const QStringList& row : db.rows(QStringLiteral("SELECT s.kod, s.nev FROM %1 s WHERE s.kod <> 0 AND s.nev "
                                                         "IS NOT NULL AND NOT EXISTS (SELECT 1 FROM partner_kodok m "
                                                         "WHERE m.%2 = s.kod AND m.%3 <> 0) ORDER BY s.kod")
                                              .arg(QLatin1String(table), QLatin1String(own), QLatin1String(other))))
        out.push_back({row.at(0).toInt(), row.at(1), {}});
    return out;
}

struct Demo {
    std::vector<MatchRecord> billing;
    std::vector<MatchRecord> logistics;
    std::vector<std::pair<int, int>> sure;
    LikelyGroups groups;
    QHash<int, QString> names;
};

const Demo& demo()
{
    static const Demo d = [] {
        Demo out;
        TestDatabase db;
        loadDemoData(db);
        out.billing = unpaired(db, "partner_3", "partner_kod_3", "partner_kod_4");
        out.logistics = unpaired(db, "partner_4", "partner_kod_4", "partner_kod_3");
        std::vector<SureRecord> sure3;
        std::vector<SureRecord> sure4;
        for (const MatchRecord& r : out.billing) sure3.push_back({r.code, r.name, {}});
        for (const MatchRecord& r : out.logistics) sure4.push_back({r.code, r.name, {}});
        MatchIndex indexA(NameKind::Partner);
        MatchIndex indexB(NameKind::Partner);
        indexA.setPostingBudget(BestCandidateFinder::kPostingBudget);
        indexB.setPostingBudget(BestCandidateFinder::kPostingBudget);
        indexA.build(out.billing);
        indexB.build(out.logistics);
        indexA.setSide(PairSide::First);
        indexA.setQuerySide(&indexB);
        indexB.setQuerySide(&indexA);
        for (const auto& [i, j] : SurePairMatcher::match(sure3, sure4, NameKind::Partner)) {
            indexA.hide(sure3[i].code);
            indexB.hide(sure4[j].code);
            out.sure.emplace_back(sure3[i].code, sure4[j].code);
        }
        out.groups = *BestCandidateFinder::likelyGroups(indexA, indexB, out.billing, out.logistics, LikelyPairRule());
        for (const MatchRecord& r : out.billing) out.names.insert(r.code, r.name);
        for (const MatchRecord& r : out.logistics) out.names.insert(r.code, r.name);
        return out;
    }();
    return d;
}

TEST(DemoLookAlikes, EveryLikelyPairIsTheDemosOwn)
{
    const Demo& d = demo();
    ASSERT_GE(d.groups.likely.size(), 50U);
    for (const LikelyPair& p : d.groups.likely)
        EXPECT_EQ(p.b, counterpartOf(p.a))
            << d.names.value(p.a).toStdString() << " | " << d.names.value(p.b).toStdString();
}

int codeOf(const std::vector<MatchRecord>& side, const char* name)
{
    for (const MatchRecord& r : side)
        if (r.name == QString::fromUtf8(name)) return r.code;
    return 0;
}

struct LookAlike {
    const char* billing;
    const char* logistics;
};

// Firms that differ by a surname or a trade word: never likely, and when they are offered to be
// reviewed, the word that differs is marked on both sides.
TEST(DemoLookAlikes, SurnamesAndTradesThatDifferAreNoLikelyPair)
{
    const Demo& d = demo();
    const LookAlike lookAlikes[] = {
        {"Boros Könyvelő Kft.", "Vörös Könyvelő Kft."},
        {"Vörös Dezső e.v.", "BOROS DEZSŐ EV"},
        {"Kőszegi Kőfaragó Nyrt.", "KŐSZEGI SÜTŐIPARI NYRT"},
        {"Nyíregyházi Nyomdaipari Bt.", "Nyíregyházi Sütőipari bt"},
        {"Hajdúböszörményi Gépkölcsönző Bt.", "Hajdúböszörményi Tejipari Bt. Hajdúböszörmény"},
    };
    for (const LookAlike& l : lookAlikes) {
        const int a = codeOf(d.billing, l.billing);
        const int b = codeOf(d.logistics, l.logistics);
        ASSERT_TRUE(a != 0 && b != 0) << l.billing;
        for (const LikelyPair& p : d.groups.likely) EXPECT_FALSE(p.a == a && p.b == b) << l.billing;
        for (const LikelyPair& p : d.groups.review) {
            if (p.a != a || p.b != b) continue;
            // The first word of the surname pairs, the second of the trade pairs.
            EXPECT_NE(p.words.first, 0U) << l.billing;
            EXPECT_NE(p.words.second, 0U) << l.billing;
        }
    }
}

// A seat written after the name that repeats its place ("... Kft. Balatonfűzfő") leaves no word
// unexplained: such pairs are likely.
TEST(DemoLookAlikes, TheSeatAfterANameOfItsPlaceIsALikelyPair)
{
    const Demo& d = demo();
    const LookAlike seats[] = {
        {"Balatonfűzfői Csomagolóanyag Kft.", "Balatonfűzfői Csomagolóanyag Kft. Balatonfűzfő"},
        {"Balatonfűzfői Gépkölcsönző Kft.", "Balatonfűzfői Gépkölcsönző Kft. Balatonfűzfő"},
    };
    for (const LookAlike& s : seats) {
        const int a = codeOf(d.billing, s.billing);
        const int b = codeOf(d.logistics, s.logistics);
        ASSERT_TRUE(a != 0 && b != 0) << s.billing;
        const auto found = std::find_if(d.groups.likely.begin(), d.groups.likely.end(),
                                        [&](const LikelyPair& p) { return p.a == a && p.b == b; });
        EXPECT_NE(found, d.groups.likely.end()) << s.billing;
    }
}

std::vector<SureRecord> sureRecords(const std::vector<MatchRecord>& side)
{
    std::vector<SureRecord> out;
    for (const MatchRecord& r : side) out.push_back({r.code, r.name, {}});
    return out;
}

// The bulk groups as the window finds them, and, asked about given pairs only, the same group
// for each (the pair's score and words with it); a true pair of the demo in no group is in none
// when asked alone, with the reason.
TEST(DemoLookAlikes, BulkGroupsAndTheOfferOfEachPairAreTheWindows)
{
    const Demo& d = demo();
    const std::vector<SureRecord> billing = sureRecords(d.billing), logistics = sureRecords(d.logistics);
    const std::optional<BulkGroups> groups =
        BulkGroupFinder::find(NameKind::Partner, billing, logistics, LikelyPairRule());
    ASSERT_TRUE(groups.has_value());
    EXPECT_EQ(groups->sure, d.sure);
    const auto codes = [](const std::vector<LikelyPair>& pairs) {
        std::vector<std::tuple<int, int, double>> out;
        for (const LikelyPair& p : pairs) out.emplace_back(p.a, p.b, p.score);
        return out;
    };
    EXPECT_EQ(codes(groups->likely), codes(d.groups.likely));
    EXPECT_EQ(codes(groups->review), codes(d.groups.review));
    ASSERT_FALSE(d.groups.review.empty());

    // Every grouped pair, and the demo's true pairs that are in no group.
    std::vector<std::pair<int, int>> asked = d.sure;
    std::map<std::pair<int, int>, std::pair<PairOffer::Group, const LikelyPair*>> expected;
    for (const auto& p : d.sure) expected[p] = {PairOffer::Group::Sure, nullptr};
    for (const LikelyPair& p : d.groups.likely) expected[{p.a, p.b}] = {PairOffer::Group::Likely, &p};
    for (const LikelyPair& p : d.groups.review) expected[{p.a, p.b}] = {PairOffer::Group::Review, &p};
    for (const auto& [pair, group] : expected)
        if (group.first != PairOffer::Group::Sure) asked.push_back(pair);
    const QSet<int> logisticsCodes = [&] {
        QSet<int> out;
        for (const MatchRecord& r : d.logistics) out.insert(r.code);
        return out;
    }();
    int ungrouped = 0;
    for (const MatchRecord& r : d.billing) {
        const std::pair<int, int> pair{r.code, counterpartOf(r.code)};
        if (pair.second == 0 || !logisticsCodes.contains(pair.second) || expected.count(pair)) continue;
        asked.push_back(pair);
        ++ungrouped;
    }
    ASSERT_GE(ungrouped, 20);
    const std::optional<std::vector<PairOffer>> offers =
        BulkGroupFinder::offers(NameKind::Partner, billing, logistics, asked, LikelyPairRule());
    ASSERT_TRUE(offers.has_value());
    ASSERT_EQ(offers->size(), asked.size());
    std::map<PairOffer::Miss, int> misses;
    for (std::size_t i = 0; i < asked.size(); ++i) {
        const PairOffer& o = (*offers)[i];
        const auto it = expected.find(asked[i]);
        const std::string what = (d.names.value(asked[i].first) + " | " + d.names.value(asked[i].second)).toStdString();
        EXPECT_EQ(o.pair.a, asked[i].first);
        EXPECT_EQ(o.pair.b, asked[i].second);
        if (it == expected.end()) {
            EXPECT_EQ(o.group, PairOffer::Group::None) << what;
            EXPECT_NE(o.miss, PairOffer::Miss::None) << what;
            ++misses[o.miss];
            continue;
        }
        EXPECT_EQ(o.group, it->second.first) << what;
        if (const LikelyPair* p = it->second.second) {
            EXPECT_EQ(o.pair.score, p->score) << what;
            EXPECT_EQ(o.pair.margin, p->margin) << what;
            EXPECT_EQ(o.pair.words.first, p->words.first) << what;
            EXPECT_EQ(o.pair.words.second, p->words.second) << what;
        }
    }
    EXPECT_GE(misses[PairOffer::Miss::NotEachOthersBest] + misses[PairOffer::Miss::BelowThreshold], 1);
}

} // namespace
