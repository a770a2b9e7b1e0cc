// The ranking weights as the learned weights table keeps them: a JSON object by the comparisons'
// short names, read back exactly, and refused unless it is a complete set of this version's
// comparisons.

#include "matching/RankingWeights.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include <functional>

// Test output shows texts as texts.
#include "support/QStringPrint.h"

namespace {

RankingWeights someWeights()
{
    RankingWeights w = RankingWeights::defaults();
    // Values no short decimal writes exactly, of either sign.
    for (int i = 0; i < PairFeatures::kCount; ++i) w.weights[static_cast<std::size_t>(i)] += (i - 7) / 3.0;
    w.lead = 1.0 / 7.0;
    w.origin = RankingWeights::Origin::Learned;
    w.examples = 60;
    return w;
}

TEST(KeptRankingWeights, ReadBackExactlyByTheComparisonsNames)
{
    const RankingWeights w = someWeights();
    const QByteArray json = w.toJson();
    const QJsonObject o = QJsonDocument::fromJson(json).object();
    EXPECT_EQ(o.size(), PairFeatures::kCount + 1);
    EXPECT_EQ(o.value(QStringLiteral("gram_cos")).toDouble(), w.weights[PairFeatures::GramCosine]);
    EXPECT_EQ(o.value(QStringLiteral("lead")).toDouble(), w.lead);

    const std::optional<RankingWeights> back = RankingWeights::fromJson(json);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->weights, w.weights);
    EXPECT_EQ(back->lead, w.lead);
    EXPECT_EQ(back->origin, RankingWeights::Origin::Learned);
    EXPECT_EQ(back->examples, 0); // the table keeps the examples beside them
    // The order of the keys does not matter (the database's jsonb keeps its own).
    QJsonObject reordered;
    for (int i = PairFeatures::kCount - 1; i >= 0; --i)
        reordered.insert(QLatin1String(PairFeatures::name(i)), w.weights[static_cast<std::size_t>(i)]);
    reordered.insert(QStringLiteral("lead"), w.lead);
    const auto again = RankingWeights::fromJson(QJsonDocument(reordered).toJson());
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(again->weights, w.weights);
}

struct BadJsonCase {
    const char* name;
    std::function<QByteArray(QJsonObject)> change;
};

void PrintTo(const BadJsonCase& c, std::ostream* os)
{
    *os << c.name;
}

class KeptRankingWeightsRefused : public testing::TestWithParam<BadJsonCase> {};

TEST_P(KeptRankingWeightsRefused, UnlessEveryComparisonAndTheLeadAreNumbers)
{
    const QJsonObject good = QJsonDocument::fromJson(someWeights().toJson()).object();
    EXPECT_FALSE(RankingWeights::fromJson(GetParam().change(good)).has_value());
}

QByteArray text(const QJsonObject& o)
{
    return QJsonDocument(o).toJson();
}

const BadJsonCase kBadJson[] = {
    {"AComparisonMissing",
     [](QJsonObject o) {
         o.remove(QStringLiteral("codes_near"));
         return text(o);
     }},
    {"TheLeadMissing",
     [](QJsonObject o) {
         o.remove(QStringLiteral("lead"));
         return text(o);
     }},
    {"AComparisonOfAnotherVersion",
     [](QJsonObject o) {
         o.insert(QStringLiteral("new_comparison"), 1.0);
         return text(o);
     }},
    {"ATextInsteadOfANumber",
     [](QJsonObject o) {
         o.insert(QStringLiteral("gram_cos"), QStringLiteral("1.5"));
         return text(o);
     }},
    {"AnArray", [](QJsonObject) { return QByteArray("[1, 2, 3]"); }},
    {"NotJson", [](QJsonObject) { return QByteArray("{\"gram_cos\": "); }},
    {"Nothing", [](QJsonObject) { return QByteArray(); }},
};

INSTANTIATE_TEST_SUITE_P(, KeptRankingWeightsRefused, testing::ValuesIn(kBadJson),
                         [](const testing::TestParamInfo<BadJsonCase>& i) { return std::string(i.param.name); });

// The version the weights are kept under names this program's comparisons: their revision and
// how many there are, and a digest of their names, the same on every call.
TEST(KeptRankingWeights, TheVersionNamesTheComparisons)
{
    const QString v = RankingWeights::comparisonsVersion();
    EXPECT_EQ(v, RankingWeights::comparisonsVersion());
    EXPECT_TRUE(v.startsWith(QStringLiteral("%1-%2-").arg(PairFeatures::kRevision).arg(PairFeatures::kCount)))
        << v.toStdString();
    EXPECT_EQ(v.size(), QStringLiteral("%1-%2-").arg(PairFeatures::kRevision).arg(PairFeatures::kCount).size() + 12);
}

} // namespace
