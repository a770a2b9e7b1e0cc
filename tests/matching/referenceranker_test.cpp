/*
 * Checks ReferenceRanker in two steps: first how a name is folded and cut into trigrams, then the
 * order in which top() returns names by the trigrams they share with a query.
 */
#include "matching/ReferenceRanker.h"

#include <gtest/gtest.h>

namespace {

TEST(ReferenceRanker, PlainNamesAreFoldedAndPadded)
{
    EXPECT_EQ(ReferenceRanker::plain(QStringLiteral("Abc, DÉF!")), QStringLiteral(" abc def "));
    EXPECT_EQ(ReferenceRanker::plain(QStringLiteral("  Ödön -- Kft.")), QStringLiteral(" odon kft "));
    // The underscore separates words just as punctuation does, while digits are kept.
    EXPECT_EQ(ReferenceRanker::plain(QStringLiteral("Szőlő_2000")), QStringLiteral(" szolo 2000 "));
    EXPECT_EQ(ReferenceRanker::plain(QStringLiteral("...")), QStringLiteral(" "));
    const auto grams = ReferenceRanker::trigrams(QStringLiteral("Aa-aa"));
    // " aa aa ": " aa" twice, "aa " twice, "a a" once.
    EXPECT_EQ(grams.size(), 3);
    EXPECT_EQ(grams.value(QStringLiteral(" aa")), 2);
    EXPECT_EQ(grams.value(QStringLiteral("aa ")), 2);
    EXPECT_EQ(grams.value(QStringLiteral("a a")), 1);
}

TEST(ReferenceRanker, RanksByCosineOfTrigramWeights)
{
    // Results are positions in this list, not record codes. The empty name holds position 3 and
    // appears in none of the results.
    const ReferenceRanker ranker({QStringLiteral("Kovács Béla Kft."), QStringLiteral("Béla Kovács Bt."),
                                  QStringLiteral("Szabó Ödön"), QStringLiteral("")});
    // More trigrams shared with the first, though the second has the words in this order.
    EXPECT_EQ(ranker.top(QStringLiteral("Béla Kovács Kft."), 10), (std::vector<std::size_t>{0, 1}));
    // Both names share the trigrams of "kovacs" and "bela", but " bt" and "bt " occur only in the
    // second, so position 1 leads.
    EXPECT_EQ(ranker.top(QStringLiteral("KOVACS BELA BT"), 10), (std::vector<std::size_t>{1, 0}));
    EXPECT_EQ(ranker.top(QStringLiteral("szabo odon"), 1), (std::vector<std::size_t>{2}));
    EXPECT_TRUE(ranker.top(QStringLiteral("xyz"), 10).empty());
}

} // namespace
