// The weights learned from the operator's work, on a real database: kept in the learned weights
// table by workspace and version of the comparisons, read back by the next learner (a restart),
// a row of another version left alone; the records decided "nincs párja" counted as negative
// examples; an estimate after the first compares only what is new; without the table, or when
// its write fails, the learning goes on for the session.

#include "LearningData.h"
#include "MappingDump.h"

#include "matching/RankingWeights.h"
#include "pairing/LearnedWeightsStore.h"
#include "pairing/PairingJournal.h"
#include "pairing/WeightLearner.h"
#include "pairing/WorkspaceSpec.h"

#include <QJsonDocument>
#include <QJsonObject>

using namespace testsupport;
using namespace pairingtest;

namespace {

SuggestionSource sourceOf(const TestDatabase& db)
{
    SuggestionSource source;
    static_cast<ServerAddress&>(source) = addressFor(db);
    return source;
}

// One estimate run to its end, as the window runs it.
struct Estimate {
    RankingWeights weights;
    LearningReport report;
    std::optional<KeptWeights> loaded; // what it read from the table first
    QString failure;
    bool ended = false;
};

Estimate estimate(const TestDatabase& db, std::shared_ptr<LearningMemory> memory = {},
                  std::vector<RejectedCandidate> rejected = {})
{
    Estimate out;
    WeightLearner learner(sourceOf(db), partnerWorkspace(), std::move(rejected), std::move(memory), true);
    QObject::connect(&learner, &WeightLearner::loaded, [&](const KeptWeights& k) { out.loaded = k; });
    QObject::connect(&learner, &WeightLearner::finished, [&](const RankingWeights& w, const LearningReport& r) {
        out.weights = w;
        out.report = r;
        out.ended = true;
    });
    QObject::connect(&learner, &WeightLearner::failed, [&](const QString& message) {
        out.failure = message;
        out.ended = true;
    });
    learner.start();
    EXPECT_TRUE(eventually([&] { return out.ended; })) << "the estimate never ended";
    EXPECT_EQ(out.failure, QString());
    return out;
}

QString version()
{
    return RankingWeights::comparisonsVersion();
}

// The rows of the learned weights table: workspace, version, examples, the number of weights.
QList<QStringList> keptRows(const TestDatabase& db)
{
    return db.rows(QStringLiteral("SELECT munkater, verzio, peldak::text, "
                                  "(SELECT count(*) FROM jsonb_object_keys(sulyok))::text FROM parositas_sulyok "
                                  "ORDER BY munkater, verzio"));
}

// A database as tools/prepare-database.sh prepares it, with 70 firms a side and 60 pairs.
class LearnedWeights : public testing::Test {
protected:
    void SetUp() override
    {
        prepareJournal(db);
        seedFirms(db, 70);
        storePairs(db, 1, 60);
    }
    TestDatabase db;
};

TEST_F(LearnedWeights, KeptByAnEstimateAndReadBackByTheNextLearner)
{
    const Estimate first = estimate(db);
    EXPECT_FALSE(first.loaded.has_value()); // nothing was kept yet
    ASSERT_EQ(first.weights.origin, RankingWeights::Origin::Learned);
    EXPECT_EQ(first.report.pairs, 60);
    EXPECT_TRUE(first.report.kept);
    EXPECT_EQ(first.report.keepFailure, QString());
    EXPECT_EQ(keptRows(db),
              (QList<QStringList>{{"partner", version(), "60", QString::number(PairFeatures::kCount + 1)}}));
    EXPECT_EQ(db.scalar("SELECT db_felhasznalo || '|' || coalesce(os_felhasznalo, '') || '|' || "
                        "(ido > now() - interval '1 minute') FROM parositas_sulyok"),
              QStringLiteral("Veltaplexum_egyesit_User|%1|true").arg(PairingJournal::osUser()));
    const qint64 stored =
        db.scalar("SELECT (extract(epoch FROM ido) * 1000)::bigint FROM parositas_sulyok").toLongLong();

    // A restart: a new learner with nothing in memory reads the weights back exactly.
    const Estimate next = estimate(db);
    ASSERT_TRUE(next.loaded.has_value());
    EXPECT_EQ(next.loaded->weights.weights, first.weights.weights);
    EXPECT_EQ(next.loaded->weights.lead, first.weights.lead);
    EXPECT_EQ(next.loaded->weights.origin, RankingWeights::Origin::Learned);
    EXPECT_EQ(next.loaded->weights.examples, 60);
    EXPECT_EQ(next.loaded->weights.description(), QStringLiteral("tanult súlyok (60 példa)"));
    EXPECT_EQ(next.loaded->estimatedMsSinceEpoch, stored);
    // The same work gives the same weights, written again in place.
    EXPECT_EQ(next.weights.weights, first.weights.weights);
    EXPECT_EQ(keptRows(db).size(), 1);
}

// Too few pairs to learn from (pairs taken apart since): the defaults, and the row goes, so
// that no restart brings back weights the pairs no longer show.
TEST_F(LearnedWeights, TooFewPairsTakeTheKeptRowAway)
{
    ASSERT_TRUE(estimate(db).report.kept);
    db.exec("DELETE FROM partner_kodok WHERE partner_kod_3 > 30");
    const Estimate after = estimate(db);
    ASSERT_TRUE(after.loaded.has_value());
    EXPECT_EQ(after.weights.origin, RankingWeights::Origin::Default);
    EXPECT_EQ(after.report.pairs, 30);
    EXPECT_TRUE(after.report.kept);
    EXPECT_EQ(keptRows(db), QList<QStringList>{});
}

struct KeptRowCase {
    const char* name;
    bool sameVersion;
    std::function<void(QJsonObject&)> change; // of the weights as the row holds them
    bool read;
};

void PrintTo(const KeptRowCase& c, std::ostream* os)
{
    *os << c.name;
}

class KeptRows : public LearnedWeights, public testing::WithParamInterface<KeptRowCase> {};

// A row another program's comparisons wrote, or a row of this version whose weights are not a
// set of its comparisons, is not used; the estimate writes the row of its own version and
// leaves the other one as it was.
TEST_P(KeptRows, AreReadOnlyForThisVersionOfTheComparisons)
{
    const KeptRowCase& c = GetParam();
    RankingWeights planted = RankingWeights::defaults();
    planted.weights[PairFeatures::FormAgrees] += 3.0;
    QJsonObject weights = QJsonDocument::fromJson(planted.toJson()).object();
    c.change(weights);
    const QString plantedVersion = c.sameVersion ? version() : QStringLiteral("0-20-000000000000");
    db.exec(QStringLiteral(
                "INSERT INTO parositas_sulyok (munkater, verzio, sulyok, peldak) VALUES ('partner', '%1', '%2', 77)")
                .arg(plantedVersion, QString::fromUtf8(QJsonDocument(weights).toJson(QJsonDocument::Compact))));
    const QString plantedRow = db.scalar("SELECT to_jsonb(w)::text FROM parositas_sulyok w");

    const Estimate e = estimate(db);
    ASSERT_EQ(e.loaded.has_value(), c.read);
    if (c.read) {
        EXPECT_EQ(e.loaded->weights.weights, planted.weights);
        EXPECT_EQ(e.loaded->weights.examples, 77);
    }
    EXPECT_TRUE(e.report.kept);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT peldak FROM parositas_sulyok WHERE verzio = '%1'").arg(version())),
              "60");
    if (!c.sameVersion) {
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT to_jsonb(w)::text FROM parositas_sulyok w WHERE verzio = '%1'")
                                .arg(plantedVersion)),
                  plantedRow);
    }
}

const KeptRowCase kKeptRows[] = {
    {"ThisVersion", true, [](QJsonObject&) {}, true},
    {"AnotherVersion", false, [](QJsonObject&) {}, false},
    {"ThisVersionAComparisonMissing", true, [](QJsonObject& o) { o.remove(QStringLiteral("gram_cos")); }, false},
    {"ThisVersionAWeightNotANumber", true,
     [](QJsonObject& o) { o.insert(QStringLiteral("lead"), QStringLiteral("x")); }, false},
};

INSTANTIATE_TEST_SUITE_P(, KeptRows, testing::ValuesIn(kKeptRows),
                         [](const testing::TestParamInfo<KeptRowCase>& i) { return std::string(i.param.name); });

// The write of the weights fails (here a rule of the database refuses it): the estimate still
// ends with its weights, which the session uses, and says why they were not kept.
TEST_F(LearnedWeights, AFailedWriteLeavesTheWeightsToTheSession)
{
    db.execAsSuperuser(
        "CREATE FUNCTION velta_teszt_tilt() RETURNS trigger LANGUAGE plpgsql AS "
        "$$BEGIN RAISE EXCEPTION 'nem szabad' USING ERRCODE = 'P0042'; END$$;"
        "CREATE TRIGGER tilt BEFORE INSERT OR UPDATE ON parositas_sulyok FOR EACH ROW EXECUTE FUNCTION velta_teszt_tilt()");
    const Estimate e = estimate(db);
    EXPECT_EQ(e.weights.origin, RankingWeights::Origin::Learned);
    EXPECT_EQ(e.report.pairs, 60);
    EXPECT_FALSE(e.report.kept);
    EXPECT_EQ(e.report.keepFailureState, "P0042");
    EXPECT_EQ(keptRows(db), QList<QStringList>{});
}

// Without the table (a database the preparation script never ran on) the learning is what it
// is for the session: learned weights, nothing kept, nothing said.
TEST(LearnedWeightsWithoutTheTable, LearnForTheSessionAndSayNothing)
{
    TestDatabase db;
    seedFirms(db, 70);
    storePairs(db, 1, 60);
    ASSERT_EQ(db.scalar("SELECT to_regclass('parositas_sulyok') IS NULL"), "t");
    const Estimate e = estimate(db);
    EXPECT_FALSE(e.loaded.has_value());
    EXPECT_EQ(e.weights.origin, RankingWeights::Origin::Learned);
    EXPECT_EQ(e.report.pairs, 60);
    EXPECT_FALSE(e.report.kept);
    EXPECT_EQ(e.report.keepFailure, QString());
}

// The probability the weights give the best candidate of a billing record's name, among the
// logistics records the memory's index holds.
double topProbability(const LearningMemory& memory, const RankingWeights& weights, const QString& name)
{
    std::vector<PairFeatures> candidates;
    for (const RankedCandidate& c : memory.logistics->ranked(name, int(memory.logistics->candidatePool())))
        candidates.push_back(c.features);
    const std::vector<double> p = weights.probabilities(candidates);
    return p.empty() ? -1.0 : *std::max_element(p.begin(), p.end());
}

// Records decided "nincs párja" are negative examples: none of their candidates is their
// counterpart. Those in a pair (a contradiction the check reports), "később" and decisions of
// the other workspace do not count. Told that firms like these have no counterpart, the weights
// score such a best candidate lower.
TEST_F(LearnedWeights, NoCounterpartDecisionsAreNegativeExamples)
{
    auto memory = std::make_shared<LearningMemory>();
    const Estimate before = estimate(db, memory);
    ASSERT_EQ(before.report.noCounterpart, 0);
    db.exec("INSERT INTO parositas_dontes (munkater, oldal, kod, dontes, nev) "
            "SELECT 'partner', 3, g, 'nincs_parja', 'x' FROM generate_series(61, 68) g;"
            "INSERT INTO parositas_dontes (munkater, oldal, kod, dontes, nev) VALUES "
            "('partner', 4, 1069, 'nincs_parja', 'x'), " // the other side counts too
            "('partner', 3, 70, 'kesobb', 'x'), "        // later: left, not decided
            "('partner', 3, 5, 'nincs_parja', 'x'), "    // paired as well: not an example
            "('partner', 3, 999, 'nincs_parja', 'x'), "  // a record no table holds
            "('tetel', 3, 62, 'nincs_parja', 'x')");     // another workspace
    ASSERT_EQ(memory->billing, nullptr);
    const Estimate after = estimate(db, memory);
    EXPECT_EQ(after.report.noCounterpart, 9);
    EXPECT_EQ(after.report.pairs, 60);
    EXPECT_EQ(after.report.compared, 9); // the pairs' examples came from the memory
    // The logistics record's candidates are billing records: that index is built now, the
    // paired ones hidden in it.
    ASSERT_NE(memory->billing, nullptr);
    EXPECT_FALSE(memory->billing->contains(5));
    EXPECT_TRUE(memory->billing->contains(61));
    ASSERT_EQ(after.weights.origin, RankingWeights::Origin::Learned);
    for (int code = 61; code <= 68; ++code) {
        const QString name = db.scalar(QStringLiteral("SELECT nev FROM partner_3 WHERE kod = %1").arg(code));
        EXPECT_LT(topProbability(*memory, after.weights, name), topProbability(*memory, before.weights, name))
            << name.toStdString();
    }
}

// The "nem pár"s of the table are negative examples of every estimate, whoever said them and in
// whichever session, from either side, beside those the session keeps without the table; those
// of the other workspace, or naming a record no table holds, do not count.
TEST_F(LearnedWeights, StoredNotPairsAreNegativeExamples)
{
    const QString name = db.scalar("SELECT nev FROM partner_3 WHERE kod = 63");
    db.exec("INSERT INTO parositas_nem_par (munkater, kod_3, kod_4, oldal) VALUES "
            "('partner', 61, 1062, 3), ('partner', 62, 1061, 4), " // said on either side's list
            "('partner', 999, 1061, 3), "                          // a record no table holds
            "('tetel', 64, 1064, 3)");                             // another workspace
    const Estimate read = estimate(db, {}, {{Side::Billing, name, 1064}});
    EXPECT_EQ(read.report.rejected, 3);
    EXPECT_EQ(read.report.pairs, 60);

    db.exec("DELETE FROM parositas_nem_par WHERE kod_3 = 61");
    EXPECT_EQ(estimate(db).report.rejected, 1) << "one taken back no longer counts";
}

// An estimate after the first in the session compares only the pairs that are new to it and
// forgets the ones taken apart; the "nem pár"s come with every estimate.
TEST_F(LearnedWeights, AnEstimateAfterTheFirstComparesOnlyWhatIsNew)
{
    auto memory = std::make_shared<LearningMemory>();
    const Estimate first = estimate(db, memory);
    EXPECT_EQ(first.report.compared, 60);
    EXPECT_EQ(memory->pairs.size(), 60U);

    storePairs(db, 61, 62);
    db.exec("DELETE FROM partner_kodok WHERE partner_kod_3 = 1");
    const QString name = db.scalar("SELECT nev FROM partner_3 WHERE kod = 63");
    const Estimate second = estimate(db, memory, {{Side::Billing, name, 1064}});
    EXPECT_EQ(second.report.compared, 2);
    EXPECT_EQ(second.report.pairs, 61);
    EXPECT_EQ(second.report.rejected, 1);
    EXPECT_EQ(memory->pairs.size(), 61U);
    EXPECT_EQ(memory->pairs.count({1, 1001}), 0U);
    EXPECT_EQ(memory->pairs.count({62, 1062}), 1U);
    // The paired records are hidden in the memory's index as the suggestions hide them; no
    // logistics record was searched for, so no billing index was built.
    EXPECT_FALSE(memory->logistics->contains(1062));
    EXPECT_TRUE(memory->logistics->contains(1001));
    EXPECT_EQ(memory->billing, nullptr);
}

} // namespace
