// The groups Ctrl+B offers and what taking them as offered writes: the sure and likely pairs,
// never the review group.

#include "matching/BulkGroups.h"

#include <gtest/gtest.h>

namespace {

SureRecord r(int code, const char* name)
{
    return {code, QString::fromUtf8(name), QString()};
}

TEST(BulkGroups, AcceptedAreTheSureAndLikelyPairsNeverTheReviewGroup)
{
    BulkGroups groups;
    groups.sure = {{1, 11}, {2, 12}};
    groups.likely = {{3, 13, 95.0, 40.0}};
    groups.review = {{4, 14, 92.0, 30.0}};
    const std::vector<std::pair<int, int>> expected{{1, 11}, {2, 12}, {3, 13}};
    EXPECT_EQ(groups.accepted(), expected);
}

TEST(BulkGroups, FoundAsTheWindowFindsThem)
{
    const std::vector<SureRecord> billing{r(1, "Ábel és Társa Kft."), r(2, "Dunántúli Nyomdaiapri Kft."),
                                          r(3, "Fekete Péter e.v."), r(4, "Szabó Kft")};
    const std::vector<SureRecord> logistics{r(11, "ABEL ES TARSA KFT"), r(12, "Dunántúli Nyomdaipari Kft."),
                                            r(14, "Szabó és Társa Kft."), r(15, "Szabó Kft. Szeged")};
    const auto groups = BulkGroupFinder::find(NameKind::Partner, billing, logistics, LikelyPairRule());
    ASSERT_TRUE(groups.has_value());
    const std::vector<std::pair<int, int>> sure{{1, 11}};
    EXPECT_EQ(groups->sure, sure);
    ASSERT_EQ(groups->likely.size(), 1U);
    EXPECT_EQ(groups->likely.front().a, 2);
    EXPECT_EQ(groups->likely.front().b, 12);
    // Szabó: two look-alikes, no clear lead: left to the queue.
    for (const auto& [a, b] : groups->accepted()) EXPECT_NE(a, 4);
}

TEST(BulkGroups, ProgressCancels)
{
    const std::vector<SureRecord> billing{r(1, "Alfa Kft.")};
    const std::vector<SureRecord> logistics{r(11, "Alfa Kft")};
    EXPECT_FALSE(BulkGroupFinder::find(NameKind::Partner, billing, logistics, LikelyPairRule(),
                                       RankingWeights::defaults(), [](std::size_t, std::size_t) { return false; })
                     .has_value());
}

} // namespace
