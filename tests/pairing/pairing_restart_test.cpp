// The pair button while the server goes away between the deletions and the
// insert: stopped and started again within the server check's budget, or kept
// down. Either way the mapping table ends exactly as it was.

#include "PairingWindow.h"

#include "db/TZConnection.h"

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

using namespace testsupport;
using namespace pairingtest;
using namespace std::chrono_literals;

namespace {

// Each test seeds a mapping table, takes a snapshot of it, arms a statement trace that stops the
// server from inside the pairing, clicks the pair button and compares the table with the snapshot.
// The trace callback, the restart task and TearDown share serverDown and starter, which tell
// whether the server still has to be brought back.
class PairingRestart : public testing::TestWithParam<std::string> {
protected:
    // The restart task is waited for first because it may still be running the script and changing
    // serverDown. wait() does not rethrow: if the task's script threw, serverDown is still true
    // and the start is tried again here.
    void TearDown() override
    {
        if (starter.valid()) starter.wait();
        if (serverDown) {
            try {
                runServerScript({QStringLiteral("start-again")});
            } catch (const std::exception& e) {
                ADD_FAILURE() << e.what();
            }
        }
    }

    const Ws& ws() const { return wsByKey(GetParam()); }

    void seed(const TestDatabase& db)
    {
        addRecord(db, ws(), 3, 1, QStringLiteral("Alfa"));
        addRecord(db, ws(), 3, 2, QStringLiteral("Bravo"));
        addRecord(db, ws(), 4, 11, QStringLiteral("Alfa L"));
        addRecord(db, ws(), 4, 12, QStringLiteral("Bravo L"));
        // Pairing 1 with 11 has rows to delete on both sides: the billing deletion takes the two
        // rows of code 1, the logistics deletion the half-filled row of code 11. A lost rollback
        // would therefore show in the table.
        for (const MapRow& r : std::vector<MapRow>{
                 {"1", "Alfa", "0", "<NULL>"}, {"1", "Alfa", "12", "Bravo L"}, {"0", "<NULL>", "11", "Alfa L"}})
            addMapping(db, ws(), r);
    }

    // Stops the server the moment the second deletion has been answered, before the insert.
    void stopServerBeforeTheInsert(WindowFixture& w, bool startAgain)
    {
        const QByteArray secondDeletion =
            QStringLiteral("DELETE FROM %1 WHERE %2 = ").arg(ws().mappingTable, ws().code4).toLatin1();
        w.form().ZConnection1->StatementTrace =
            [this, startAgain, secondDeletion](const QByteArray& sql, const std::vector<SqlParam>&, bool answered) {
                // Acting before the answer would stop the server ahead of the deletion instead of
                // after it.
                if (!answered || serverDown || !sql.startsWith(secondDeletion)) return;
                runServerScript({QStringLiteral("stop-immediate")});
                // Set before the task starts, so the task's later false cannot be overwritten.
                serverDown = true;
                if (startAgain)
                    starter = std::async(std::launch::async, [this] {
                        std::this_thread::sleep_for(1s);
                        runServerScript({QStringLiteral("start-again")});
                        serverDown = false;
                    });
            };
    }

    void pairAlfa(WindowFixture& w)
    {
        clickName(w, ws().billingGrid, QStringLiteral("Alfa"));
        clickName(w, ws().logisticsGrid, QStringLiteral("Alfa L"));
        // A failure while selecting must not pass for the pairing's own, which the tests count.
        ASSERT_TRUE(w.failures().isEmpty()) << w.failures().join('\n').toStdString();
        w.click(ws().pairButton);
    }

    // Atomic because the restart task writes it on its own thread.
    std::atomic<bool> serverDown{false};
    std::future<void> starter;
};

TEST_P(PairingRestart, ServerBackWithinTheBudgetNothingIsWrittenOnTheNewSession)
{
    TestDatabase db;
    seed(db);
    const QStringList before = mappingTable(db, ws());
    WindowFixture w(db);
    stopServerBeforeTheInsert(w, true);

    pairAlfa(w);
    starter.wait();

    ASSERT_EQ(w.failures().size(), 1);
    EXPECT_TRUE(w.failures().first().contains(QStringLiteral("A kapcsolat a szerverrel a módosítás közben megszakadt")))
        << w.failures().first().toStdString();
    EXPECT_TRUE(w.form().ZConnection1->Connected());
    EXPECT_FALSE(w.form().ZConnection1->inTransaction());
    EXPECT_EQ(mappingTable(db, ws()), before);
}

TEST_P(PairingRestart, ServerKeptDownTheCheckGivesUpAndNothingIsWritten)
{
    TestDatabase db;
    seed(db);
    const QStringList before = mappingTable(db, ws());
    WindowFixture w(db);
    (w.form().*ws().mappingQuery)->PingServerTimeout = 2;
    stopServerBeforeTheInsert(w, false);

    pairAlfa(w);

    ASSERT_EQ(w.failures().size(), 1);
    EXPECT_EQ(w.failures().first(), QStringLiteral("PingServer error!"));
    EXPECT_FALSE(w.form().ZConnection1->Connected());

    // The table can only be read with the server up; clearing the flag afterwards keeps TearDown
    // from starting it a second time.
    runServerScript({QStringLiteral("start-again")});
    serverDown = false;
    EXPECT_EQ(mappingTable(db, ws()), before);
}

INSTANTIATE_TEST_SUITE_P(, PairingRestart, testing::Values("partner", "tetel"),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });

} // namespace
