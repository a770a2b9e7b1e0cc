// The reads that run off the window's thread: each on a background session of its own, and
// stopping one while its statement runs ends that statement on the server instead of waiting
// for it to finish.

#include "PairingWindow.h"

#include "pairing/SuggestionIndexes.h"
#include "pairing/SuggestionLoader.h"
#include "pairing/WeightLearner.h"
#include "pairing/WorkspaceSpec.h"
#include "support/RawSession.h"
#include "support/ServerLog.h"
#include "support/TestDatabase.h"
#include "support/WindowFixture.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

// Test output shows texts as texts.
#include "support/QStringPrint.h"

using namespace testsupport;
using namespace pairingtest;

namespace {

SuggestionSource sourceOf(const TestDatabase& db)
{
    SuggestionSource source;
    static_cast<ServerAddress&>(source) = addressFor(db);
    source.statement = partnerWorkspace().list(Side::Logistics).makeTemplate().join(u'\n');
    return source;
}

// The server process of the session the server lists under this name while it waits for a lock.
int waitingBackend(const TestDatabase& db, const QString& applicationName)
{
    int pid = 0;
    const bool seen = eventually([&] {
        // Only this test's database: tests in other processes run the same jobs on the same server.
        pid = db.scalar(QStringLiteral("SELECT coalesce(max(pid), 0) FROM pg_stat_activity WHERE application_name = "
                                       "'%1' AND wait_event_type = 'Lock' AND datname = current_database()")
                            .arg(applicationName))
                  .toInt();
        return pid != 0;
    });
    return seen ? pid : 0;
}

// A job that reads the partner tables in the background, and how it is stopped.
struct StopCase {
    const char* name;
    QString applicationName;
    // Starts the job; the returned function stops it as its owner does.
    std::function<std::function<void()>(const SuggestionSource&)> start;
};

void PrintTo(const StopCase& c, std::ostream* os)
{
    *os << c.name;
}

const StopCase kStopCases[] = {
    {"SuggestionLoaderDeleted", QStringLiteral("velta-javaslatok"),
     [](const SuggestionSource& source) -> std::function<void()> {
         auto loader = std::make_shared<SuggestionLoader>(source);
         loader->start();
         return [loader]() mutable { loader.reset(); };
     }},
    // A refresh cycle rebuilds the indexes that exist: the build under way stops first.
    {"IndexesRebuilt", QStringLiteral("velta-javaslatok"),
     [](const SuggestionSource& source) -> std::function<void()> {
         auto indexes = std::make_shared<SuggestionIndexes>([source] { return source; });
         indexes->index(partnerWorkspace(), Side::Logistics);
         return [indexes] { indexes->rebuildAll(); };
     }},
    {"IndexesDeleted", QStringLiteral("velta-javaslatok"),
     [](const SuggestionSource& source) -> std::function<void()> {
         auto indexes = std::make_shared<SuggestionIndexes>([source] { return source; });
         indexes->index(partnerWorkspace(), Side::Logistics);
         return [indexes]() mutable { indexes.reset(); };
     }},
    {"WeightLearnerDeleted", QStringLiteral("velta-tanulas"),
     [](const SuggestionSource& source) -> std::function<void()> {
         auto learner = std::make_shared<WeightLearner>(source, partnerWorkspace(), std::vector<RejectedCandidate>{});
         learner->start();
         return [learner]() mutable { learner.reset(); };
     }},
};

class StoppingABackgroundRead : public testing::TestWithParam<StopCase> {};

TEST_P(StoppingABackgroundRead, CancelsItsStatementOnTheServer)
{
    const StopCase& c = GetParam();
    TestDatabase db;
    db.exec(QStringLiteral("INSERT INTO partner_3 VALUES (1, 'Alfa Kft.'); INSERT INTO partner_4 VALUES (11, 'Alfa')"));
    db.execAsSuperuser(QStringLiteral("ALTER DATABASE %1 SET log_error_verbosity = 'verbose'").arg(db.name()));
    // Another session holds both tables for the whole test: no read of them can end by itself,
    // until the lock limit, whose error (55P03) is not a cancel.
    RawSession other(db);
    other.exec(QStringLiteral("BEGIN; LOCK TABLE partner_3, partner_4 IN ACCESS EXCLUSIVE MODE"));

    const ServerLog log;
    std::function<void()> stop = c.start(sourceOf(db));
    const int pid = waitingBackend(db, c.applicationName);
    ASSERT_NE(pid, 0) << "the job's read never waited for the lock";

    stop();
    // The server reports the statement cancelled at the request of its client (57014), and
    // the session is gone, while the tables are still held.
    EXPECT_TRUE(eventually([&] { return !log.errorsOf(pid).isEmpty(); }));
    const QStringList errors = log.errorsOf(pid);
    ASSERT_EQ(errors.size(), 1) << errors.join(u'\n').toStdString();
    EXPECT_TRUE(errors.front().startsWith(QLatin1String("57014: canceling statement due to user request")))
        << errors.front().toStdString();
    EXPECT_TRUE(eventually([&] {
        return db.scalar(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE pid = %1").arg(pid)) == "0";
    }));
    EXPECT_EQ(other.scalar(QStringLiteral("SELECT count(*) FROM pg_locks WHERE pid = pg_backend_pid() AND "
                                          "mode = 'AccessExclusiveLock' AND granted")),
              "2");
    other.exec(QStringLiteral("COMMIT"));
}

INSTANTIATE_TEST_SUITE_P(, StoppingABackgroundRead, testing::ValuesIn(kStopCases),
                         [](const testing::TestParamInfo<StopCase>& info) { return std::string(info.param.name); });

// A loader reads on a session of its own and closes it once it has read: when the index is
// ready, no session of the loader is left on the server.
TEST(BackgroundReads, ALoaderClosesItsSessionOnceItHasRead)
{
    TestDatabase db;
    db.exec(QStringLiteral("INSERT INTO partner_4 VALUES (11, 'Alfa'), (12, 'Bravo'), (0, 'Nulla')"));
    SuggestionLoader loader(sourceOf(db));
    QSignalSpy finished(&loader, &SuggestionLoader::finished);
    QSignalSpy failed(&loader, &SuggestionLoader::failed);
    loader.start();
    ASSERT_TRUE(eventually([&] { return finished.count() + failed.count() > 0; }));
    ASSERT_EQ(failed.count(), 0) << failed.front().front().toString().toStdString();
    const auto index = finished.front().front().value<std::shared_ptr<MatchIndex>>();
    EXPECT_EQ(index->recordCount(), 2u);
    EXPECT_TRUE(eventually([&] {
        return db.scalar(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE application_name = "
                                        "'velta-javaslatok' AND datname = current_database()")) == "0";
    }));
}

} // namespace

namespace {

// While work on another thread reads a workspace's indexes (the work queue's fill holds them),
// a rebuild that ends and new weights wait until the hold is released; pairings hide records at
// once, in the index that serves and in the one waiting.
TEST(SuggestionIndexesHold, ARebuildAndNewWeightsWaitForTheHoldAndPairingsDoNot)
{
    TestDatabase db;
    db.exec(QStringLiteral("INSERT INTO partner_3 VALUES (1, 'Alfa Kft.'), (2, 'Béta Bt.'); "
                           "INSERT INTO partner_4 VALUES (11, 'Alfa Kft.'), (12, 'Beta Bt')"));
    const SuggestionSource source = sourceOf(db);
    SuggestionIndexes indexes([source] { return source; });
    const WorkspaceSpec& design = partnerWorkspace();
    ASSERT_TRUE(eventually([&] {
        return indexes.index(design, Side::Billing) != nullptr && indexes.index(design, Side::Logistics) != nullptr;
    }));
    const std::shared_ptr<const MatchIndex> billing = indexes.shared(design, Side::Billing);
    const std::shared_ptr<const MatchIndex> logistics = indexes.shared(design, Side::Logistics);
    EXPECT_EQ(billing->querySide(), logistics.get());

    std::shared_ptr<void> hold = indexes.hold(WorkspaceKind::Partner);
    RankingWeights learned = RankingWeights::defaults();
    learned.origin = RankingWeights::Origin::Learned;
    learned.lead = 1.25;
    indexes.setWeights(WorkspaceKind::Partner, learned);
    indexes.rebuildAll();
    ASSERT_TRUE(eventually(
        [&] { return indexes.progress(design, Side::Billing) < 0 && indexes.progress(design, Side::Logistics) < 0; }));
    EXPECT_EQ(indexes.index(design, Side::Billing), billing.get()) << "replaced while held";
    EXPECT_EQ(indexes.index(design, Side::Logistics), logistics.get());
    EXPECT_EQ(billing->weights().origin, RankingWeights::Origin::Default) << "weighed anew while held";
    EXPECT_EQ(billing->querySide(), logistics.get());
    indexes.paired(WorkspaceKind::Partner, 1, 11);
    EXPECT_FALSE(billing->contains(1));
    EXPECT_FALSE(logistics->contains(11));

    hold.reset();
    const MatchIndex* rebuilt = indexes.index(design, Side::Billing);
    ASSERT_NE(rebuilt, nullptr);
    EXPECT_NE(rebuilt, billing.get());
    EXPECT_EQ(rebuilt->weights().origin, RankingWeights::Origin::Learned);
    EXPECT_EQ(rebuilt->weights().lead, 1.25);
    EXPECT_EQ(rebuilt->querySide(), indexes.index(design, Side::Logistics));
    EXPECT_FALSE(rebuilt->contains(1)) << "the pairing made while it waited";
    EXPECT_TRUE(rebuilt->contains(2));
    EXPECT_FALSE(indexes.index(design, Side::Logistics)->contains(11));
}

} // namespace
