// The sure pairs dialog on a real window over a real database: Ctrl+B opens
// it for the page in front, check boxes choose, Ctrl+Return writes in batches
// that are journaled and taken back by Ctrl+Z; a batch that fails half-way,
// the cancel button, pairs another operator took meanwhile, and a single
// pairing running beside a batch on the same code.

#include "../pairing/MappingDump.h"
#include "SurePairsDriver.h"

#include "app/SurePairsDialog.h"
#include "app/SurePairsModel.h"
#include "pairing/PairingHistory.h"
#include "pairing/WorkspaceSpec.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTabBar>
#include <QTableView>
#include <QTimer>

#include <chrono>
#include <thread>

using namespace testsupport;
using namespace pairingtest;

namespace {

// Sure: Alfa, Béta, Gamma; not sure: Delta (twice on the logistics side), Epszilon
// (no legal form on one side); Zéta already paired; Éta listed twice on the billing side.
void seedSmall(const TestDatabase& db, const Ws& ws)
{
    const std::vector<std::pair<int, const char*>> billing{{1, "Alfa Kft."},  {2, "Béta Bt."}, {3, "Gamma Zrt."},
                                                           {4, "Delta Kft."}, {5, "Epszilon"}, {6, "Zéta Kft."},
                                                           {7, "Éta Kft."}};
    const std::vector<std::pair<int, const char*>> logistics{
        {11, "ALFA KFT"},      {12, "Beta bt"},  {13, "Gamma ZRT"}, {14, "Delta Kft"}, {15, "DELTA KFT."},
        {16, "Epszilon Kft."}, {17, "Zeta Kft"}, {18, "Zeta Kft."}, {19, "ETA KFT"}};
    for (auto [k, n] : billing) addRecord(db, ws, 3, k, QString::fromUtf8(n));
    for (auto [k, n] : logistics) addRecord(db, ws, 4, k, QString::fromUtf8(n));
    addMapping(db, ws, {"6", "Zéta Kft.", "17", "Zeta Kft"});
    addMapping(db, ws, {"7", "Éta Kft.", "0", "<NULL>"});
    addMapping(db, ws, {"7", "Éta Kft.", "<NULL>", "<NULL>"});
}

class SurePairs : public testing::TestWithParam<std::string> {};

// The round the operator makes: open, write, undo the batch with Ctrl+Z, write again.
TEST_P(SurePairs, WriteUndoAndWriteAgain)
{
    const Ws& ws = wsByKey(GetParam());
    TestDatabase db;
    prepareJournal(db);
    seedSmall(db, ws);
    const QStringList start = mappingDump(db, ws);
    WindowFixture w(db);

    SurePairsDialog* d = openWithCtrlB(w, ws);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->windowTitle(), "biztos párok");
    EXPECT_EQ(listed(d), QStringList({"1-11", "2-12", "3-13", "7-19"}));
    EXPECT_EQ(d->findChild<QLabel*>("Label_biztos_darab")->text(), "4 biztos pár, ebből 4 kijelölve");

    // Gamma is unchecked with the space bar on its row.
    auto* view = d->findChild<QTableView*>(QStringLiteral("Grid_biztos_parok"));
    view->setFocus();
    view->setCurrentIndex(d->model().index(2, 0));
    QTest::keyClick(view, Qt::Key_Space);
    EXPECT_EQ(d->findChild<QLabel*>("Label_biztos_darab")->text(), "4 biztos pár, ebből 3 kijelölve");

    pressCtrlReturn(d);
    EXPECT_TRUE(reportOf(d).startsWith("3 pár beírva")) << reportOf(d).toStdString();
    EXPECT_EQ(listed(d), QStringList({"3-13"}));
    const QStringList written = mappingDump(db, ws);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT string_agg(%1 || '-' || %2, ' ' ORDER BY %1) FROM %3 WHERE %2 <> 0")
                            .arg(ws.code3, ws.code4, ws.mappingTable)),
              "1-11 2-12 6-17 7-19");
    // Éta's two half rows went, as a single pairing deletes them.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE %2 = 7").arg(ws.mappingTable, ws.code3)), "1");
    EXPECT_EQ(db.scalar("SELECT count(*) || ' ' || count(DISTINCT koteg) FROM parositas_naplo WHERE muvelet = 'pair'"),
              "3 1");
    // The lists read again: the paired records left them; the progress counts them.
    EXPECT_FALSE(w.gridColumn(ws.billingGrid, "nev").contains("Alfa Kft."));
    EXPECT_EQ(w.progressLabel(), "eldöntve: 4 / 7 (57%)");
    d->close();
    QApplication::processEvents();

    // Ctrl+Z in the main window asks, naming the count, and takes the batch back.
    auto seen = ctrlZInMainWindow(w, ws);
    ASSERT_TRUE(seen->seen);
    EXPECT_TRUE(seen->text.contains("3")) << seen->text.toStdString();
    // Yes and No in Hungarian; No is the default.
    EXPECT_EQ(seen->buttonTexts.value(QMessageBox::Yes), QStringLiteral("&Igen"));
    EXPECT_EQ(seen->buttonTexts.value(QMessageBox::No), QStringLiteral("&Nem"));
    EXPECT_EQ(seen->defaultButtonText, QStringLiteral("&Nem"));
    EXPECT_EQ(mappingDump(db, ws), start);
    EXPECT_EQ(db.scalar("SELECT count(*) FROM parositas_naplo WHERE muvelet = 'undo'"), "1");
    EXPECT_EQ(w.progressLabel(), "eldöntve: 1 / 7 (14%)");

    // Written again, the table is as after the first write.
    d = openWithCtrlB(w, ws);
    ASSERT_NE(d, nullptr);
    view = d->findChild<QTableView*>(QStringLiteral("Grid_biztos_parok"));
    view->setCurrentIndex(d->model().index(2, 0));
    view->setFocus();
    QTest::keyClick(view, Qt::Key_Space);
    pressCtrlReturn(d);
    EXPECT_EQ(mappingDump(db, ws), written);
    EXPECT_TRUE(w.failures().isEmpty()) << w.failures().join('\n').toStdString();
}

// A pair that another operator took after the dialog was opened is skipped and reported.
TEST_P(SurePairs, SkipsWhatAnotherOperatorPairedMeanwhile)
{
    const Ws& ws = wsByKey(GetParam());
    TestDatabase db;
    seedSmall(db, ws);
    WindowFixture w(db);
    SurePairsDialog* d = openWithCtrlB(w, ws);
    ASSERT_NE(d, nullptr);

    RawSession other(db);
    other.exec(QStringLiteral("INSERT INTO %1 (%2, nev_3, %3, nev_4) VALUES (2, 'Béta Bt.', 16, 'x')")
                   .arg(ws.mappingTable, ws.code3, ws.code4));
    pressCtrlReturn(d);
    EXPECT_TRUE(reportOf(d).contains("3 pár beírva")) << reportOf(d).toStdString();
    EXPECT_TRUE(reportOf(d).contains("1 kihagyva (azóta párosították: 1)")) << reportOf(d).toStdString();
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT string_agg(%1 || '-' || %2, ' ' ORDER BY %1) FROM %3 WHERE %1 = 2")
                            .arg(ws.code3, ws.code4, ws.mappingTable)),
              "2-16");
}

INSTANTIATE_TEST_SUITE_P(, SurePairs, testing::Values("partner", "tetel"), [](const auto& i) { return i.param; });

// ---- many pairs: batches ---------------------------------------------------------------

void seedMany(const TestDatabase& db, int count)
{
    db.exec(
        QStringLiteral(
            "INSERT INTO partner_3 SELECT g, 'Cég ' || lpad(g::text, 4, '0') || ' Kft.' FROM generate_series(1, %1) g;"
            "INSERT INTO partner_4 SELECT 10000 + g, 'CEG ' || lpad(g::text, 4, '0') || ' KFT' FROM generate_series(1, %1) g")
            .arg(count));
}

TEST(SurePairBatches, AFailingBatchLeavesEarlierBatchesWrittenAndJournaledAndItselfNotAtAll)
{
    TestDatabase db;
    prepareJournal(db);
    seedMany(db, 450);
    // The database refuses one row of the second batch.
    db.exec(
        "CREATE FUNCTION refuse_300() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
        "IF NEW.partner_kod_3 = 300 THEN RAISE EXCEPTION 'refused: 300' USING ERRCODE = 'P0001'; END IF; RETURN NEW; END $$;"
        "CREATE TRIGGER refuse_300 BEFORE INSERT ON partner_kodok FOR EACH ROW EXECUTE FUNCTION refuse_300()");
    WindowFixture w(db);
    SurePairsDialog* d = openWithCtrlB(w, partnerWs());
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(d->model().rowCount(), 450);
    pressCtrlReturn(d);

    EXPECT_EQ(db.scalar("SELECT count(*) || ' ' || min(partner_kod_3) || ' ' || max(partner_kod_3) FROM partner_kodok"),
              "200 1 200");
    EXPECT_EQ(db.scalar("SELECT count(*) FROM parositas_naplo"), "200");
    EXPECT_TRUE(reportOf(d).contains("200 pár beírva")) << reportOf(d).toStdString();
    EXPECT_TRUE(reportOf(d).contains("refused: 300")) << reportOf(d).toStdString();
    EXPECT_EQ(d->model().rowCount(), 250);
    EXPECT_EQ(w.form().pairingHistory().size(), 1u);
}

TEST(SurePairBatches, CancelStopsAfterTheBatchInHand)
{
    TestDatabase db;
    seedMany(db, 450);
    WindowFixture w(db);
    SurePairsDialog* d = openWithCtrlB(w, partnerWs());
    ASSERT_NE(d, nullptr);
    auto* bar = d->findChild<QProgressBar*>(QStringLiteral("ProgressBar_biztos"));
    auto* cancel = d->findChild<QPushButton*>(QStringLiteral("Button_biztos_megszakitas"));
    // The operator clicks the cancel button as soon as the first batch shows.
    QObject::connect(bar, &QProgressBar::valueChanged, cancel, [cancel](int v) {
        if (v == 200) QTimer::singleShot(0, cancel, [cancel] { QTest::mouseClick(cancel, Qt::LeftButton); });
    });
    pressCtrlReturn(d);

    EXPECT_EQ(db.scalar("SELECT count(*) FROM partner_kodok"), "200");
    EXPECT_TRUE(reportOf(d).contains("megszakítva")) << reportOf(d).toStdString();
    EXPECT_EQ(w.progressLabel(), "eldöntve: 200 / 450 (44%)");
}

// Another copy pairs Béta (a code of the batch) by the single pairing's locks and
// commits while the batch waits: no deadlock, one complete pair for Béta.
TEST(SurePairBatches, ASinglePairingBesideABatchOnTheSameCodeEndsWithOnePair)
{
    const Ws& ws = partnerWs();
    TestDatabase db;
    seedSmall(db, ws);
    WindowFixture w(db);
    SurePairsDialog* d = openWithCtrlB(w, ws);
    ASSERT_NE(d, nullptr);

    RawSession other(db);
    const int space = partnerWorkspace().lockSpace;
    other.exec("BEGIN");
    other.exec(QStringLiteral("SELECT pg_advisory_xact_lock(%1, 2)").arg(space + 3));
    other.exec(QStringLiteral("SELECT pg_advisory_xact_lock(%1, 16)").arg(space + 4));
    other.exec("DELETE FROM partner_kodok WHERE partner_kod_3 = 2");
    other.exec("DELETE FROM partner_kodok WHERE partner_kod_4 = 16");
    other.exec("INSERT INTO partner_kodok VALUES (2, 'Béta Bt.', 16, 'Epszilon Kft.')");
    std::thread commit([&other] {
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        other.exec("COMMIT");
    });
    pressCtrlReturn(d);
    commit.join();

    EXPECT_EQ(db.scalar("SELECT count(*) FROM partner_kodok WHERE partner_kod_3 = 2 AND partner_kod_4 <> 0"), "1");
    EXPECT_EQ(db.scalar("SELECT count(*) FROM partner_kodok WHERE partner_kod_3 = 1 AND partner_kod_4 = 11"), "1");
    EXPECT_TRUE(reportOf(d).contains("azóta párosították: 1")) << reportOf(d).toStdString();
    EXPECT_TRUE(w.failures().isEmpty()) << w.failures().join('\n').toStdString();
}

} // namespace
