// A COMMIT whose answer never came back: a relay between the window and the test server cuts
// the session right after it forwards the COMMIT of a batch, a pairing or an undo (or instead
// of forwarding it). The window finds out on the new session whether the work was stored,
// says so, keeps what was stored for Ctrl+Z, and the next write takes nothing of it for
// another operator's. With no new session at hand it says that it cannot tell.

#include "../app/SurePairsDriver.h"
#include "MappingDump.h"
#include "PairingWindow.h"

#include "pairing/CommitCheck.h"
#include "pairing/PairWriter.h"
#include "pairing/PairingHistory.h"
#include "pairing/PairingJournal.h"
#include "pairing/PairingUndo.h"
#include "pairing/WriteTransaction.h"
#include "support/CommitCutProxy.h"

using namespace testsupport;
using namespace pairingtest;

namespace {

using Cut = CommitCutProxy::Cut;

// How the cut ends for the window.
enum class Ending {
    Stored,    // the COMMIT reached the server; the new session finds the work stored
    NotStored, // the COMMIT never reached it
    Unknown,   // it reached it, and no new session comes until the window is told so
};

struct CutCase {
    const char* name;
    const char* ws;
    Ending ending;
    bool journal; // the database holds the journal table: a second witness
};

void PrintTo(const CutCase& c, std::ostream* os)
{
    *os << c.name;
}

// The window on a test database through the relay.
class ThroughProxy {
public:
    explicit ThroughProxy(const TestDatabase& db) : w(db, false)
    {
        w.form().Timer1->stop();
        w.form().settings().port = proxy.port();
        w.form().settings().passFile = proxy.passFile();
        w.refresh();
    }

    // The relay cuts the next COMMIT (after `skip` of them) of a transaction that deletes
    // from the workspace's mapping table, as every pairing, batch and undo does.
    void armFor(const Ws& ws, Ending ending, int skip = 0)
    {
        proxy.arm(ending == Ending::NotStored ? Cut::InsteadOfCommit : Cut::AfterCommit,
                  QStringLiteral("DELETE FROM %1").arg(ws.mappingTable).toLatin1(), skip, ending == Ending::Unknown);
        // No new session comes: the server check gives up soon.
        if (ending == Ending::Unknown) (w.form().*ws.mappingQuery)->PingServerTimeout = 1;
    }
    // New sessions reach the server again.
    void reopen(const Ws& ws)
    {
        proxy.acceptAgain();
        (w.form().*ws.mappingQuery)->PingServerTimeout = 30;
    }

    CommitCutProxy proxy;
    WindowFixture w;
};

void pressUndo(WindowFixture& w, const Ws& ws)
{
    DBGrid* g = grid(w, ws.mappingGrid);
    w.form().activateWindow();
    g->setFocus();
    QTest::keyClick(g, Qt::Key_Z, Qt::ControlModifier);
    QApplication::processEvents();
}

// Alfa and Alfa L have half rows that a pairing of the two deletes; Bravo is paired.
void seed(const TestDatabase& db, const Ws& ws)
{
    addRecord(db, ws, 3, 1, "Alfa");
    addRecord(db, ws, 3, 2, "Bravo");
    addRecord(db, ws, 4, 11, "Alfa L");
    addRecord(db, ws, 4, 12, "Bravo L");
    addMapping(db, ws, {"1", "Alfa", "0", "<NULL>"});
    addMapping(db, ws, {"0", "<NULL>", "11", "Alfa L"});
    addMapping(db, ws, {"2", "Bravo", "12", "Bravo L"});
}

int journalRows(const TestDatabase& db, const char* action)
{
    return db.scalar(QStringLiteral("SELECT count(*) FROM parositas_naplo WHERE muvelet = '%1'").arg(action)).toInt();
}

const QString kPairing = QStringLiteral("párosítás");
const QString kUndo = QStringLiteral("visszavonás");

// ---- a single pairing --------------------------------------------------------------------

// The endings of a single pairing's and of an undo's COMMIT, in both workspaces.
const CutCase kSingleCases[] = {
    {"partner_Stored", "partner", Ending::Stored, false},
    {"tetel_Stored_Journal", "tetel", Ending::Stored, true},
    {"partner_NotStored_Journal", "partner", Ending::NotStored, true},
    {"tetel_NotStored", "tetel", Ending::NotStored, false},
    {"partner_Unknown", "partner", Ending::Unknown, false},
};

class LostPairingCommit : public testing::TestWithParam<CutCase> {};

TEST_P(LostPairingCommit, TheOperatorIsToldWhatWasStoredAndCtrlZTakesItBack)
{
    const CutCase& c = GetParam();
    const Ws& ws = wsByKey(c.ws);
    TestDatabase db;
    if (c.journal) prepareJournal(db);
    seed(db, ws);
    const QStringList start = mappingDump(db, ws);
    ThroughProxy t(db);
    WindowFixture& w = t.w;
    ASSERT_TRUE(w.failures().isEmpty()) << w.failures().join('\n').toStdString();
    clickName(w, ws.billingGrid, "Alfa");
    clickName(w, ws.logisticsGrid, "Alfa L");

    t.armFor(ws, c.ending);
    w.click(ws.pairButton);
    ASSERT_EQ(t.proxy.cuts(), 1);
    const QString pair = stored(ws, 1, "Alfa", 11, "Alfa L");
    const QString bravo = seeded(ws, {"2", "Bravo", "12", "Bravo L"});
    switch (c.ending) {
    case Ending::Stored:
        EXPECT_EQ(w.failures(), QStringList{commitcheck::storedMessage(kPairing)});
        EXPECT_EQ(mappingTable(db, ws), QStringList({pair, bravo}));
        // The window goes on as after any pairing: the records left the lists.
        EXPECT_FALSE(w.gridColumn(ws.billingGrid, "nev").contains("Alfa"));
        EXPECT_FALSE(w.gridColumn(ws.logisticsGrid, "nev").contains("Alfa L"));
        EXPECT_EQ(w.gridColumn(ws.mappingGrid, "nev_4").value(0), "Alfa L");
        if (c.journal) {
            EXPECT_EQ(journalRows(db, "pair"), 1);
        }
        break;
    case Ending::NotStored:
        EXPECT_EQ(w.failures(), QStringList{TZConnection::lostSessionError().message()});
        EXPECT_EQ(mappingDump(db, ws), start);
        EXPECT_EQ(w.form().pairingHistory().size(), 0u);
        if (c.journal) {
            EXPECT_EQ(journalRows(db, "pair"), 0);
        }
        break;
    case Ending::Unknown:
        EXPECT_EQ(w.failures(), QStringList{commitcheck::unknownMessage(kPairing)});
        EXPECT_EQ(mappingTable(db, ws), QStringList({pair, bravo}));
        t.reopen(ws);
        w.refresh();
        break;
    }

    // Ctrl+Z takes back what was stored, and finds nothing to take back otherwise.
    w.clearFailures();
    pressUndo(w, ws);
    EXPECT_EQ(mappingDump(db, ws), start);
    EXPECT_TRUE(w.failures().isEmpty()) << w.failures().join('\n').toStdString();
    EXPECT_EQ(w.form().pairingHistory().size(), 0u);
}

INSTANTIATE_TEST_SUITE_P(, LostPairingCommit, testing::ValuesIn(kSingleCases),
                         [](const auto& i) { return std::string(i.param.name); });

// ---- an undo ------------------------------------------------------------------------------

class LostUndoCommit : public testing::TestWithParam<CutCase> {};

TEST_P(LostUndoCommit, TheOperatorIsToldWhetherItWasUndoneAndWhatIsLeftCanStillBeUndone)
{
    const CutCase& c = GetParam();
    const Ws& ws = wsByKey(c.ws);
    TestDatabase db;
    if (c.journal) prepareJournal(db);
    seed(db, ws);
    const QStringList start = mappingDump(db, ws);
    ThroughProxy t(db);
    WindowFixture& w = t.w;
    clickName(w, ws.billingGrid, "Alfa");
    clickName(w, ws.logisticsGrid, "Alfa L");
    w.click(ws.pairButton);
    ASSERT_TRUE(w.failures().isEmpty()) << w.failures().join('\n').toStdString();
    const QStringList paired = mappingDump(db, ws);
    ASSERT_NE(paired, start);

    t.armFor(ws, c.ending);
    pressUndo(w, ws);
    ASSERT_EQ(t.proxy.cuts(), 1);
    switch (c.ending) {
    case Ending::Stored:
        EXPECT_EQ(w.failures(), QStringList{commitcheck::storedMessage(kUndo)});
        EXPECT_EQ(mappingDump(db, ws), start);
        EXPECT_EQ(w.form().pairingHistory().size(), 0u);
        // The lists read again, as after any undo.
        EXPECT_TRUE(w.gridColumn(ws.billingGrid, "nev").contains("Alfa"));
        if (c.journal) {
            EXPECT_EQ(journalRows(db, "undo"), 1);
        }
        break;
    case Ending::NotStored: {
        ASSERT_EQ(w.failures().size(), 1);
        const QString said = w.failures().first();
        EXPECT_NE(said, commitcheck::storedMessage(kUndo));
        EXPECT_NE(said, commitcheck::unknownMessage(kUndo));
        EXPECT_EQ(mappingDump(db, ws), paired);
        EXPECT_EQ(w.form().pairingHistory().size(), 1u);
        if (c.journal) {
            EXPECT_EQ(journalRows(db, "undo"), 0);
        }
        // The pairing is still there to take back.
        w.clearFailures();
        pressUndo(w, ws);
        EXPECT_TRUE(w.failures().isEmpty()) << w.failures().join('\n').toStdString();
        EXPECT_EQ(mappingDump(db, ws), start);
        break;
    }
    case Ending::Unknown:
        EXPECT_EQ(w.failures(), QStringList{commitcheck::unknownMessage(kUndo)});
        EXPECT_EQ(mappingDump(db, ws), start);
        // The step stays; taking it back again changes nothing, since its rows are gone.
        EXPECT_EQ(w.form().pairingHistory().size(), 1u);
        t.reopen(ws);
        w.refresh();
        w.clearFailures();
        pressUndo(w, ws);
        ASSERT_EQ(w.failures().size(), 1);
        EXPECT_TRUE(w.failures().first().contains(QStringLiteral("visszavonás elmaradt")))
            << w.failures().first().toStdString();
        EXPECT_EQ(mappingDump(db, ws), start);
        break;
    }
    EXPECT_EQ(w.form().pairingHistory().size(), 0u);
}

INSTANTIATE_TEST_SUITE_P(, LostUndoCommit, testing::ValuesIn(kSingleCases),
                         [](const auto& i) { return std::string(i.param.name); });

// ---- a batch of sure pairs -------------------------------------------------------------

void seedMany(const TestDatabase& db, int count)
{
    db.exec(
        QStringLiteral(
            "INSERT INTO partner_3 SELECT g, 'Cég ' || lpad(g::text, 4, '0') || ' Kft.' FROM generate_series(1, %1) g;"
            "INSERT INTO partner_4 SELECT 10000 + g, 'CEG ' || lpad(g::text, 4, '0') || ' KFT' FROM generate_series(1, %1) g")
            .arg(count));
}

int completePairs(const TestDatabase& db)
{
    return db.scalar("SELECT count(*) FROM partner_kodok WHERE partner_kod_3 <> 0 AND partner_kod_4 <> 0").toInt();
}

const CutCase kBatchCases[] = {
    {"Stored", "partner", Ending::Stored, false},
    {"Stored_Journal", "partner", Ending::Stored, true},
    {"NotStored", "partner", Ending::NotStored, false},
    {"Unknown_Journal", "partner", Ending::Unknown, true},
};

class LostBatchCommit : public testing::TestWithParam<CutCase> {};

// 450 sure pairs go in batches of 200; the second batch's COMMIT is cut.
TEST_P(LostBatchCommit, TheCountIsTrueTheNextWriteTakesNothingForAnotherOperatorsAndCtrlZTakesAllBack)
{
    const CutCase& c = GetParam();
    const Ws& ws = partnerWs();
    TestDatabase db;
    if (c.journal) prepareJournal(db);
    seedMany(db, 450);
    const QStringList start = mappingDump(db, ws);
    ThroughProxy t(db);
    WindowFixture& w = t.w;
    SurePairsDialog* d = openWithCtrlB(w, ws);
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(d->model().rowCount(), 450);

    t.armFor(ws, c.ending, 1);
    pressCtrlReturn(d);
    ASSERT_EQ(t.proxy.cuts(), 1);
    int secondWrite = 0; // pairs the next Ctrl+Return writes
    switch (c.ending) {
    case Ending::Stored:
        EXPECT_EQ(reportOf(d), "400 pár beírva, 50 nem került sorra; hiba: a kapcsolat a szerverrel a köteg "
                               "véglegesítése közben megszakadt, de az új kapcsolaton ellenőrizve a köteg 200 "
                               "párja beíródott.");
        EXPECT_EQ(completePairs(db), 400);
        EXPECT_EQ(d->model().rowCount(), 50);
        EXPECT_EQ(w.form().pairingHistory().size(), 2u);
        if (c.journal) {
            EXPECT_EQ(journalRows(db, "pair"), 400);
        }
        secondWrite = 50;
        break;
    case Ending::NotStored:
        EXPECT_TRUE(reportOf(d).startsWith("200 pár beírva, 250 nem került sorra; hiba: "))
            << reportOf(d).toStdString();
        EXPECT_EQ(completePairs(db), 200);
        EXPECT_EQ(d->model().rowCount(), 250);
        EXPECT_EQ(w.form().pairingHistory().size(), 1u);
        secondWrite = 250;
        break;
    case Ending::Unknown:
        EXPECT_EQ(reportOf(d), "200 pár beírva, 250 nem került sorra; hiba: a kapcsolat a szerverrel a köteg "
                               "véglegesítése közben megszakadt, és nem derült ki, hogy a köteg 200 párja "
                               "beíródott-e.");
        EXPECT_EQ(completePairs(db), 400);
        EXPECT_EQ(d->model().rowCount(), 250);
        // Kept for Ctrl+Z meanwhile.
        EXPECT_EQ(w.form().pairingHistory().size(), 2u);
        // The main window, reading its lists again after the first batch, found no server either.
        for (const QString& f : w.failures()) EXPECT_EQ(f, EPingServerError().message());
        w.clearFailures();
        t.reopen(ws);
        // The next write finds the batch stored: its pairs count and are not written again.
        secondWrite = 250;
        break;
    }

    pressCtrlReturn(d);
    EXPECT_EQ(reportOf(d), QStringLiteral("%1 pár beírva.").arg(secondWrite));
    EXPECT_EQ(completePairs(db), 450);
    EXPECT_EQ(d->model().rowCount(), 0);
    if (c.journal) {
        EXPECT_EQ(journalRows(db, "pair"), 450);
    }
    d->close();
    QApplication::processEvents();

    // Two Ctrl+Z: the second write, then the first with every batch of it that was stored.
    auto seen = ctrlZInMainWindow(w, ws);
    ASSERT_TRUE(seen->seen);
    const int last = c.ending == Ending::Unknown ? 50 : secondWrite;
    EXPECT_TRUE(seen->text.contains(QString::number(last))) << seen->text.toStdString();
    EXPECT_EQ(completePairs(db), 450 - last);
    seen = ctrlZInMainWindow(w, ws);
    ASSERT_TRUE(seen->seen);
    EXPECT_TRUE(seen->text.contains(QString::number(450 - last))) << seen->text.toStdString();
    EXPECT_EQ(mappingDump(db, ws), start);
    EXPECT_TRUE(w.failures().isEmpty()) << w.failures().join('\n').toStdString();
    EXPECT_EQ(w.form().pairingHistory().size(), 0u);
}

INSTANTIATE_TEST_SUITE_P(, LostBatchCommit, testing::ValuesIn(kBatchCases),
                         [](const auto& i) { return std::string(i.param.name); });

// ---- the look-up on its own --------------------------------------------------------------

// A pairing of Alfa with Alfa L written on a plain connection, committed or rolled back.
class Written {
public:
    Written(const TestDatabase& db, bool journal, bool commit) : design_(partnerWorkspace())
    {
        if (journal) prepareJournal(db);
        seed(db, partnerWs());
        connection.HostName = server().host;
        connection.Port = server().port;
        connection.Database = db.name();
        connection.PassFile = server().passfile;
        connection.Connect();
        RecordPair pair;
        pair.billing = {Side::Billing, 1, {QByteArray("1"), QByteArray("Alfa")}, TextBytes::CodePage, "Alfa"};
        pair.logistics = {Side::Logistics, 11, {QByteArray("11"), QByteArray("Alfa L")}, TextBytes::CodePage, "Alfa L"};
        connection.execute(QStringLiteral("BEGIN"));
        step = PairWriter(design_, &this->journal).write(connection, {pair}, PairWriter::Check::Listed).step;
        connection.execute(commit ? QStringLiteral("COMMIT") : QStringLiteral("ROLLBACK"));
    }
    commitcheck::Verdict check(commitcheck::Direction direction)
    {
        return commitcheck::check(connection, design_, step, direction, &journal);
    }

    const WorkspaceSpec& design_;
    TZConnection connection;
    PairingJournal journal;
    PairingStep step;
};

struct LookUpCase {
    const char* name;
    bool journal;
    bool committed;
    bool changedSince; // another session added a row of Alfa L since
    commitcheck::Verdict verdict;
};

void PrintTo(const LookUpCase& c, std::ostream* os)
{
    *os << c.name;
}

const LookUpCase kLookUps[] = {
    {"Committed", false, true, false, commitcheck::Verdict::Stored},
    {"RolledBack", false, false, false, commitcheck::Verdict::NotStored},
    {"CommittedJournal", true, true, false, commitcheck::Verdict::Stored},
    {"RolledBackJournal", true, false, false, commitcheck::Verdict::NotStored},
    // The rows alone cannot tell any more; the journal can.
    {"CommittedChangedSince", false, true, true, commitcheck::Verdict::Unknown},
    {"RolledBackChangedSince", false, false, true, commitcheck::Verdict::Unknown},
    {"CommittedChangedSinceJournal", true, true, true, commitcheck::Verdict::Stored},
    {"RolledBackChangedSinceJournal", true, false, true, commitcheck::Verdict::NotStored},
};

class CommitLookUp : public testing::TestWithParam<LookUpCase> {};

TEST_P(CommitLookUp, TheRowsAsWrittenAndTheJournalTellWhetherTheWorkWasStored)
{
    const LookUpCase& c = GetParam();
    TestDatabase db;
    Written w(db, c.journal, c.committed);
    if (c.changedSince) db.exec("INSERT INTO partner_kodok VALUES (0, NULL, 11, 'Alfa L újra')");
    EXPECT_EQ(w.check(commitcheck::Direction::Pair), c.verdict);
    EXPECT_FALSE(w.connection.inTransaction());
}

INSTANTIATE_TEST_SUITE_P(, CommitLookUp, testing::ValuesIn(kLookUps),
                         [](const auto& i) { return std::string(i.param.name); });

// An undo's effect is read from the same rows the other way round.
TEST(CommitLookUpBothWays, AnUndoReadsTheSameRowsTheOtherWayRound)
{
    TestDatabase db;
    Written w(db, false, true);
    EXPECT_EQ(w.check(commitcheck::Direction::Pair), commitcheck::Verdict::Stored);
    EXPECT_EQ(w.check(commitcheck::Direction::Undo), commitcheck::Verdict::NotStored);
    {
        WriteTransaction transaction(w.connection);
        PairingUndo::write(w.connection, w.design_, w.step, w.journal);
        transaction.commit();
    }
    EXPECT_EQ(w.check(commitcheck::Direction::Pair), commitcheck::Verdict::NotStored);
    EXPECT_EQ(w.check(commitcheck::Direction::Undo), commitcheck::Verdict::Stored);
}

} // namespace
