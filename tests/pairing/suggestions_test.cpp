// The suggestion window on a real window over a real database: it follows the current row
// on both pages and both sides, Ctrl+Return / keypad Ctrl+Enter store exactly the pair the
// pairing action stores and move on, and an index being built never holds up a search.

#include "MappingDump.h"
#include "PairingWindow.h"
#include "SuggestionWindowDriver.h"

#include "app/SuggestionController.h"
#include "app/SuggestionModel.h"
#include "app/SuggestionWindow.h"
#include "pairing/SuggestionIndexes.h"
#include "pairing/WorkspaceSpec.h"

#include <QLabel>
#include <QPushButton>
#include <QTableView>

#include <chrono>
#include <thread>

using namespace testsupport;
using namespace pairingtest;

namespace {

struct Rec {
    int kod;
    QString name;
};

const std::vector<Rec> kBilling{
    {1, "Ábel és Társa Kft."}, {2, "Kovács Építőipari Kft."}, {3, "Tisza-Trans Fuvarozó Zrt."}};
const std::vector<Rec> kLogistics{
    {11, "ABEL ES TARSA KFT"}, {12, "KOVACS EPITOIP. KFT"}, {13, "TISZA TRANS FUVAROZO ZRT"}, {14, "Ábel Kft."}};

void seed(const TestDatabase& db, const Ws& ws)
{
    for (const Rec& r : kBilling) addRecord(db, ws, 3, r.kod, r.name);
    for (const Rec& r : kLogistics) addRecord(db, ws, 4, r.kod, r.name);
}

QString nameOf(const std::vector<Rec>& recs, int kod)
{
    for (const Rec& r : recs)
        if (r.kod == kod) return r.name;
    return {};
}

class Suggestions : public testing::TestWithParam<std::string> {
protected:
    const Ws& ws() const { return wsByKey(GetParam()); }
    SuggestionWindow* open(WindowFixture& w)
    {
        pressKey(w, ws().billingGrid, Qt::Key_F3);
        SuggestionWindow* window = w.form().suggestions().window();
        EXPECT_NE(window, nullptr);
        EXPECT_TRUE(window && window->isVisible());
        EXPECT_EQ(window->windowTitle(), QStringLiteral("javaslatok"));
        return window;
    }
    // Opened on the first billing record, "Ábel és Társa Kft.", its candidates shown.
    SuggestionWindow* openOnFirstRecord(WindowFixture& w)
    {
        SuggestionWindow* window = open(w);
        if (!window || !eventually([&] { return firstCode(window) == 11; })) {
            ADD_FAILURE() << "no candidates for the first billing record";
            return nullptr;
        }
        return window;
    }
};

TEST_P(Suggestions, FollowTheCurrentRowOfBothSides)
{
    TestDatabase db;
    seed(db, ws());
    WindowFixture w(db);
    SuggestionWindow* window = open(w);
    ASSERT_NE(window, nullptr);

    // The billing list was moved in last: its first row, "Ábel és Társa Kft.", with the
    // logistics candidates, the counterpart first and selected.
    ASSERT_TRUE(eventually([&] { return firstCode(window) != 0; }));
    EXPECT_EQ(firstCode(window), 11);
    EXPECT_EQ(window->selectedCode(), 11);
    EXPECT_TRUE(window->recordLabel()->text().contains(QStringLiteral("Ábel és Társa Kft.")));
    // score, code, name, the type for items, and the clashes
    EXPECT_EQ(window->model()->columnCount(), ws().types ? 5 : 4);

    clickName(w, ws().billingGrid, kBilling[1].name);
    ASSERT_TRUE(eventually([&] { return firstCode(window) == 12; }));
    EXPECT_TRUE(window->recordLabel()->text().contains(QStringLiteral("számlázó 2")));

    // A move in the logistics list: the billing candidates of that record.
    clickName(w, ws().logisticsGrid, kLogistics[2].name);
    ASSERT_TRUE(eventually([&] { return firstCode(window) == 3; }));
    EXPECT_TRUE(window->recordLabel()->text().contains(QStringLiteral("logisztika 13")));
    pressKey(w, ws().logisticsGrid, Qt::Key_Up); // "Kovacs..." sorts before "Tisza..."
    ASSERT_TRUE(eventually([&] { return firstCode(window) == 2; }));

    // F3 in the suggestion window closes it.
    QTest::keyClick(window->view(), Qt::Key_F3);
    EXPECT_FALSE(window->isVisible());
}

TEST_P(Suggestions, FollowTheVisiblePage)
{
    TestDatabase db;
    seed(db, partnerWs());
    seed(db, itemWs());
    WindowFixture w(db);
    SuggestionWindow* window = openOnFirstRecord(w);
    ASSERT_NE(window, nullptr);
    const Ws& other = ws().types ? partnerWs() : itemWs();
    clickName(w, other.logisticsGrid, kLogistics[1].name); // brings the other page to the front
    ASSERT_TRUE(eventually([&] { return firstCode(window) == 2; }));
    EXPECT_EQ(window->model()->columnCount(), other.types ? 5 : 4);
    if (other.types) {
        EXPECT_EQ(window->model()->index(0, 3).data().toString(), typeOf(kBilling[1].name));
    }
    // The button in the top panel closes and opens it as F3 does.
    QPushButton* button = w.form().suggestions().button();
    EXPECT_EQ(button->text(), QStringLiteral("javaslatok (F3)"));
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_FALSE(window->isVisible());
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_TRUE(window->isVisible());
}

TEST_P(Suggestions, CtrlEnterStoresThePairAndMovesOn)
{
    TestDatabase db;
    seed(db, ws());
    WindowFixture w(db);
    SuggestionWindow* window = openOnFirstRecord(w);
    ASSERT_NE(window, nullptr);

    // Ctrl+Return in the billing grid of the main window.
    DBGrid* billing = grid(w, ws().billingGrid);
    billing->setFocus();
    QTest::keyClick(billing, Qt::Key_Return, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_TRUE(w.failures().isEmpty()) << w.failures().join('\n').toStdString();
    EXPECT_EQ(mappingTable(db, ws()), QStringList{stored(ws(), 1, nameOf(kBilling, 1), 11, nameOf(kLogistics, 11))});
    // The work queue's next record is current (one of the two left), and the window shows its
    // candidates, its counterpart first.
    const auto undecidedCurrent = [&] {
        const QString name = currentName(w, ws().billingGrid);
        return name == kBilling[1].name ? 2 : name == kBilling[2].name ? 3 : 0;
    };
    const int second = undecidedCurrent();
    ASSERT_NE(second, 0) << currentName(w, ws().billingGrid).toStdString();
    EXPECT_EQ(w.gridColumn(ws().logisticsGrid, "nev").indexOf(nameOf(kLogistics, 11)), -1);
    ASSERT_TRUE(eventually([&] { return firstCode(window) == second + 10; }));
    for (int code : shownCodes(window)) EXPECT_NE(code, 11);

    // Keypad Ctrl+Enter in the suggestion window.
    QTest::keyClick(window->view(), Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier);
    QApplication::processEvents();
    EXPECT_TRUE(w.failures().isEmpty()) << w.failures().join('\n').toStdString();
    QStringList expected{stored(ws(), 1, nameOf(kBilling, 1), 11, nameOf(kLogistics, 11)),
                         stored(ws(), second, nameOf(kBilling, second), second + 10, nameOf(kLogistics, second + 10))};
    expected.sort();
    EXPECT_EQ(mappingTable(db, ws()), expected);
    // What was done is read whole on its own line, not cut at the buttons.
    const QLabel* said = window->decisionLabel();
    EXPECT_TRUE(said->text().startsWith(QStringLiteral("Ctrl+Enter"))) << said->text().toStdString();
    EXPECT_GE(said->width(), said->fontMetrics().horizontalAdvance(said->text())) << said->text().toStdString();
    const int third = 5 - second;
    EXPECT_EQ(undecidedCurrent(), third);
    ASSERT_TRUE(eventually([&] { return firstCode(window) == third + 10; }));

    // The button, from the logistics side: the pair goes the other way round.
    clickName(w, ws().logisticsGrid, nameOf(kLogistics, third + 10));
    ASSERT_TRUE(eventually([&] { return firstCode(window) == third; }));
    QTest::mouseClick(window->pairButton(), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_TRUE(w.failures().isEmpty()) << w.failures().join('\n').toStdString();
    expected << stored(ws(), third, nameOf(kBilling, third), third + 10, nameOf(kLogistics, third + 10));
    expected.sort();
    EXPECT_EQ(mappingTable(db, ws()), expected);
}

// A pair stored from the suggestion window is journaled and is one undo step: Ctrl+Z in
// the suggestion window takes it back, and its candidate is suggested again.
TEST_P(Suggestions, APairStoredHereIsJournaledAndCtrlZHereTakesItBack)
{
    TestDatabase db;
    prepareJournal(db);
    seed(db, ws());
    const QStringList start = mappingDump(db, ws());
    WindowFixture w(db);
    SuggestionWindow* window = openOnFirstRecord(w);
    ASSERT_NE(window, nullptr);

    window->activateWindow();
    (void)QTest::qWaitForWindowActive(window, 2000);
    window->view()->setFocus();
    QTest::keyClick(window->view(), Qt::Key_Return, Qt::ControlModifier);
    QApplication::processEvents();
    ASSERT_TRUE(w.failures().isEmpty()) << w.failures().join('\n').toStdString();
    EXPECT_EQ(db.scalar(QStringLiteral(
                            "SELECT string_agg(muvelet || ' ' || (beszurt->>'%1') || '-' || (beszurt->>'%2'), ', ') "
                            "FROM parositas_naplo")
                            .arg(ws().code3, ws().code4)),
              "pair 1-11");

    QTest::keyClick(window->view(), Qt::Key_Z, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_TRUE(w.failures().isEmpty()) << w.failures().join('\n').toStdString();
    EXPECT_EQ(mappingDump(db, ws()), start);
    EXPECT_EQ(db.scalar("SELECT string_agg(muvelet, ' ' ORDER BY id) FROM parositas_naplo"), "pair undo");
    clickName(w, ws().billingGrid, nameOf(kBilling, 1));
    EXPECT_TRUE(eventually([&] { return firstCode(window) == 11; }));
}

TEST_P(Suggestions, APairStoredByTheMainButtonLeavesTheSuggestions)
{
    TestDatabase db;
    seed(db, ws());
    WindowFixture w(db);
    SuggestionWindow* window = openOnFirstRecord(w);
    ASSERT_NE(window, nullptr);
    clickName(w, ws().billingGrid, kBilling[1].name);
    clickName(w, ws().logisticsGrid, nameOf(kLogistics, 11));
    w.click(ws().pairButton);
    EXPECT_TRUE(w.failures().isEmpty()) << w.failures().join('\n').toStdString();
    clickName(w, ws().billingGrid, kBilling[0].name);
    ASSERT_TRUE(
        eventually([&] { return firstCode(window) != 0 && window->recordLabel()->text().contains(kBilling[0].name); }));
    for (int code : shownCodes(window)) EXPECT_NE(code, 11);
}

TEST_P(Suggestions, ARecordThatVanishedIsNotPaired)
{
    TestDatabase db;
    seed(db, ws());
    WindowFixture w(db);
    SuggestionWindow* window = openOnFirstRecord(w);
    ASSERT_NE(window, nullptr);
    db.exec(QStringLiteral("DELETE FROM %1 WHERE kod = 11").arg(ws().logisticsTable));
    QTest::keyClick(window->view(), Qt::Key_Return, Qt::ControlModifier);
    QApplication::processEvents();
    ASSERT_EQ(w.failures().size(), 1);
    EXPECT_TRUE(w.failures().front().contains(QStringLiteral("11"))) << w.failures().front().toStdString();
    EXPECT_TRUE(mappingTable(db, ws()).isEmpty());
    EXPECT_EQ(currentName(w, ws().billingGrid), kBilling[0].name);
}

TEST_P(Suggestions, AnIndexBeingBuiltDoesNotHoldUpASearch)
{
    TestDatabase db;
    seed(db, ws());
    WindowFixture w(db);
    // Another session holds the logistics table, so the logistics index cannot be read yet.
    RawSession other(db);
    other.exec(QStringLiteral("BEGIN"));
    other.exec(QStringLiteral("LOCK TABLE %1 IN ACCESS EXCLUSIVE MODE").arg(ws().logisticsTable));

    SuggestionWindow* window = open(w);
    ASSERT_NE(window, nullptr);
    const WorkspaceSpec& design = ws().types ? itemWorkspace() : partnerWorkspace();
    EXPECT_GE(w.form().suggestions().indexes().progress(design, Side::Logistics), 0);
    EXPECT_TRUE(window->statusLabel()->text().contains(QStringLiteral("index készül")));

    // The operator searches the billing list meanwhile.
    w.type(ws().billingBox, QStringLiteral("Kov"), true);
    EXPECT_EQ(w.gridColumn(ws().billingGrid, "nev"), QStringList{kBilling[1].name});
    EXPECT_GE(w.form().suggestions().indexes().progress(design, Side::Logistics), 0); // still waiting for the table

    other.exec(QStringLiteral("COMMIT"));
    // The candidates may show while the billing index, which weighs the asking name, is still
    // being built; the status line says so until both are ready.
    ASSERT_TRUE(eventually([&] { return firstCode(window) != 0 && window->statusLabel()->text().isEmpty(); }))
        << window->statusLabel()->text().toStdString();
    EXPECT_EQ(firstCode(window), 12);
}

INSTANTIATE_TEST_SUITE_P(BothWorkspaces, Suggestions, testing::Values("partner", "tetel"),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });

} // namespace
