// The suggestion window's keys and its work queue on a real window over a real database: after
// each decision key the queue's next record is the list's current row, a search does not lose
// the queue's place, a key that arrives late is dropped, the keys typed into the main window do
// nothing new, and the one-key accept asks first when the guard says so.

#include "MappingDump.h"
#include "PairingWindow.h"
#include "SuggestionFixtures.h"
#include "SuggestionWindowDriver.h"

#include "app/SuggestionController.h"
#include "app/SuggestionModel.h"
#include "app/SuggestionWindow.h"
#include "app/TForm1.h"
#include "pairing/SuggestionIndexes.h"
#include "pairing/Workspace.h"
#include <iostream>

#include <QKeyEvent>
#include <QLabel>
#include <QSettings>
#include <QTableView>

using namespace testsupport;
using namespace pairingtest;

namespace {

class SuggestionQueue : public testing::TestWithParam<std::string> {
protected:
    const Ws& ws() const { return wsByKey(GetParam()); }
    void seed(const TestDatabase& db) const { addQueueRecords(db, ws()); }
    // Opened with F3 on the billing list, the window showing the current row's candidates.
    SuggestionWindow* open(WindowFixture& w) const
    {
        pressKey(w, ws().billingGrid, Qt::Key_F3);
        SuggestionWindow* window = w.form().suggestions().window();
        if (!window || !eventually([&] { return firstCode(window) != 0 && window->statusLabel()->text().isEmpty(); }))
            return nullptr;
        return window;
    }
    // The billing record the window shows once its candidates are shown.
    int shownRecord(WindowFixture& w, SuggestionWindow* window) const { return shownQueueRecord(w, ws(), window); }
    // Opened on the four records: the window shows Alfa, the list's first row; nullptr (and a
    // failure saying what it shows) when it does not.
    SuggestionWindow* openOnAlfa(WindowFixture& w) const
    {
        SuggestionWindow* window = open(w);
        if (!window) return nullptr;
        const int shown = shownRecord(w, window);
        if (shown == 1) return window;
        ADD_FAILURE() << "the window shows record " << shown << ", not 1";
        return nullptr;
    }
    static void press(SuggestionWindow* window, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        pressInWindow(window, key, mods);
    }

private:
    // The guard's threshold from settings of this test's own.
    OwnSettings settings_;
};

TEST_P(SuggestionQueue, EachDigitMovesToTheQueuesNextRecordAndASearchKeepsItsPlace)
{
    TestDatabase db;
    seed(db);
    WindowFixture w(db);
    SuggestionWindow* window = openOnAlfa(w);
    ASSERT_NE(window, nullptr);
    // The rows are numbered for their digits.
    EXPECT_EQ(window->model()->headerData(0, Qt::Vertical).toString(), QStringLiteral("1"));

    // 1 pairs Alfa with its first candidate; the queue goes on to a clear record, not to Béta
    // that follows in the list.
    ASSERT_EQ(firstCode(window), 11);
    press(window, Qt::Key_1);
    ASSERT_TRUE(w.failures().isEmpty()) << w.failures().join('\n').toStdString();
    EXPECT_EQ(mappingTable(db, ws()),
              QStringList{stored(ws(), 1, queueBillingName(1), 11, QStringLiteral("ALFA KERESKEDELMI KFT"))});
    EXPECT_TRUE(window->decisionLabel()->text().startsWith(
        QStringLiteral("1: számlázó 1 (Alfa Kereskedelmi Kft.) párosítva: logisztika 11")))
        << window->decisionLabel()->text().toStdString();
    const int second = shownRecord(w, window);
    EXPECT_TRUE(second == 3 || second == 4) << second;
    const int third = 7 - second;

    // A search for the other clear record; it is paired from the window there.
    w.type(ws().billingBox, queueBillingName(third).left(4), true);
    ASSERT_TRUE(eventually([&] { return currentName(w, ws().billingGrid) == queueBillingName(third); }));
    ASSERT_EQ(shownRecord(w, window), third);
    press(window, Qt::Key_1);
    ASSERT_TRUE(w.failures().isEmpty()) << w.failures().join('\n').toStdString();
    EXPECT_EQ(mappingTable(db, ws()).size(), 2);
    // The queue's next record is not listed now: the window says so, the search box is as typed.
    EXPECT_TRUE(window->decisionLabel()->text().contains(QStringLiteral("a lista most nem mutatja")))
        << window->decisionLabel()->text().toStdString();
    EXPECT_EQ(boxText(w, ws().billingBox), queueBillingName(third).left(4));

    // The search cleared: the queue's place, not the list's first row, is current.
    w.type(ws().billingBox, QString(), true);
    ASSERT_TRUE(eventually([&] { return currentName(w, ws().billingGrid) == queueBillingName(second); }))
        << currentName(w, ws().billingGrid).toStdString();
    EXPECT_EQ(w.form().suggestions().waitingRecord(), 0);
    ASSERT_EQ(shownRecord(w, window), second);
    press(window, Qt::Key_Return, Qt::ControlModifier);
    ASSERT_TRUE(w.failures().isEmpty()) << w.failures().join('\n').toStdString();
    // Béta is what is left.
    EXPECT_EQ(shownRecord(w, window), 2);
    EXPECT_EQ(mappingTable(db, ws()).size(), 3);
    EXPECT_TRUE(w.failures().isEmpty()) << w.failures().join('\n').toStdString();
}

// Ctrl+Z in the window takes back the last decision, whichever record the window shows by then,
// and the record whose decision it took back becomes current again, as the queue's next record
// does when it moves on: a pair, a "nincs párja", a "később" (the two last after a pair, so
// that the undo does not simply go back to the record that was current before).
struct TakenBack {
    const char* what;
    Qt::Key key;
};

void PrintTo(const TakenBack& c, std::ostream* os)
{
    *os << c.what;
}

class SuggestionUndo : public testing::TestWithParam<TakenBack> {
protected:
    static const Ws& ws() { return wsByKey("partner"); }
    static void press(SuggestionWindow* window, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        pressInWindow(window, key, mods);
    }

private:
    // No guard question on the partner page's digits: settings of this test's own.
    OwnSettings settings_;
};

TEST_P(SuggestionUndo, CtrlZMakesTheRecordTakenBackCurrent)
{
    const TakenBack& c = GetParam();
    TestDatabase db;
    prepareJournal(db);
    addQueueRecords(db, ws());
    WindowFixture w(db);
    pressKey(w, ws().billingGrid, Qt::Key_F3);
    SuggestionWindow* window = w.form().suggestions().window();
    ASSERT_TRUE(window && eventually([&] { return firstCode(window) != 0; }));
    TZQuery* billing = w.form().*ws().billingQuery;
    const auto current = [&] { return billing->FieldAsInteger(QStringLiteral("kod")); };
    const auto shown = [&](int code) {
        return eventually([&] {
            return current() == code && window->recordLabel()->text().contains(QStringLiteral(" %1: ").arg(code)) &&
                   firstCode(window) != 0;
        });
    };
    ASSERT_TRUE(shown(1));
    const QStringList start = mappingDump(db, ws());
    // Alfa paired with 1: the queue goes on to a clear record.
    press(window, Qt::Key_1);
    ASSERT_TRUE(w.failures().isEmpty()) << w.failures().join('\n').toStdString();
    ASSERT_TRUE(eventually([&] { return current() != 1; }));
    int decided = 1;
    if (c.key != Qt::Key_1) {
        decided = current();
        ASSERT_TRUE(shown(decided));
        press(window, c.key);
        ASSERT_TRUE(w.failures().isEmpty()) << w.failures().join('\n').toStdString();
        ASSERT_TRUE(eventually([&] { return current() != decided; }));
    }
    const int moved = current();
    ASSERT_NE(moved, decided);

    press(window, Qt::Key_Z, Qt::ControlModifier);
    ASSERT_TRUE(w.failures().isEmpty()) << w.failures().join('\n').toStdString();
    EXPECT_TRUE(shown(decided)) << "current " << current() << ", " << window->decisionLabel()->text().toStdString();
    EXPECT_TRUE(window->decisionLabel()->text().startsWith(
        QStringLiteral("Ctrl+Z: az utolsó döntés visszavonva: számlázó %1").arg(decided)))
        << window->decisionLabel()->text().toStdString();
    EXPECT_FALSE(w.form().workspace(WorkspaceKind::Partner).decisionOf(Side::Billing, decided).has_value());
    if (c.key == Qt::Key_1) {
        EXPECT_EQ(mappingDump(db, ws()), start);
    }
    // The record is open again: its digit decides it, and the queue moves on.
    press(window, Qt::Key_1);
    ASSERT_TRUE(w.failures().isEmpty()) << w.failures().join('\n').toStdString();
    EXPECT_TRUE(eventually([&] { return current() != decided; }));
}

INSTANTIATE_TEST_SUITE_P(Decisions, SuggestionUndo,
                         testing::Values(TakenBack{"pair", Qt::Key_1}, TakenBack{"nincs_parja", Qt::Key_N},
                                         TakenBack{"kesobb", Qt::Key_S}),
                         [](const testing::TestParamInfo<TakenBack>& info) { return std::string(info.param.what); });

// With [matching] uncertaintySampling on and no learned weights yet, the queue offers the record
// whose best candidate is least certain (Béta, whose counterpart is shortened) before the clear
// ones, and the window says so; switched off, the clearest comes first.
TEST_P(SuggestionQueue, UncertaintySamplingOffersTheLeastCertainRecordFirstAndSaysSo)
{
    for (const bool sampling : {true, false}) {
        SCOPED_TRACE(sampling ? "sampling" : "clearest");
        QSettings(QStringLiteral("Velta"), QStringLiteral("egyesito"))
            .setValue(QStringLiteral("matching/uncertaintySampling"), sampling);
        TestDatabase db;
        seed(db);
        WindowFixture w(db);
        SuggestionWindow* window = openOnAlfa(w);
        ASSERT_NE(window, nullptr);
        press(window, Qt::Key_1);
        ASSERT_TRUE(w.failures().isEmpty()) << w.failures().join('\n').toStdString();
        const int next = shownRecord(w, window);
        const QString said = window->decisionLabel()->text();
        if (sampling) {
            EXPECT_EQ(next, 2);
            EXPECT_TRUE(said.endsWith(QStringLiteral("\ntanuló sorrend: a bizonytalan előbb (0/200)")))
                << said.toStdString();
        } else {
            EXPECT_TRUE(next == 3 || next == 4) << next;
            EXPECT_FALSE(said.contains(QStringLiteral("tanuló sorrend"))) << said.toStdString();
        }
    }
}

// A key the tool held back while it waited on the server reaches the window afterwards as a
// sent (not spontaneous) event: it was meant for the record shown then, and is dropped.
TEST_P(SuggestionQueue, AKeyHandedOnAfterAWaitIsDroppedNotReplayed)
{
    TestDatabase db;
    seed(db);
    WindowFixture w(db);
    SuggestionWindow* window = openOnAlfa(w);
    ASSERT_NE(window, nullptr);
    const QStringList before = mappingTable(db, ws());
    const size_t candidates = window->model()->candidates().size();
    for (const Qt::Key key : {Qt::Key_1, Qt::Key_2, Qt::Key_N, Qt::Key_S, Qt::Key_Delete}) {
        QKeyEvent late(QEvent::KeyPress, key, Qt::NoModifier, QKeySequence(key).toString().toLower());
        QCoreApplication::sendEvent(window->view(), &late);
        QApplication::processEvents();
        EXPECT_TRUE(window->decisionLabel()->text().contains(QStringLiteral("eldobva, nem történt semmi")))
            << window->decisionLabel()->text().toStdString();
    }
    EXPECT_EQ(mappingTable(db, ws()), before);
    EXPECT_EQ(window->model()->candidates().size(), candidates) << "Delete took nothing off";
    EXPECT_EQ(shownRecord(w, window), 1);

    // The list's current row changed and the window has not shown it yet: the key is dropped too.
    TZQuery* billing = w.form().*ws().billingQuery;
    billing->setRecNo(rowOf(w, ws().billingGrid, queueBillingName(2)));
    QTest::keyClick(window->view(), Qt::Key_1);
    EXPECT_TRUE(window->decisionLabel()->text().contains(QStringLiteral("közben megváltozott")))
        << window->decisionLabel()->text().toStdString();
    QApplication::processEvents();
    EXPECT_EQ(mappingTable(db, ws()), before);
    EXPECT_TRUE(w.failures().isEmpty()) << w.failures().join('\n').toStdString();
}

// The window's keys typed into the main window's grids and search boxes do there what they did.
TEST_P(SuggestionQueue, TheNewKeysInTheMainWindowChangeNothingNew)
{
    TestDatabase db;
    seed(db);
    WindowFixture w(db);
    SuggestionWindow* window = openOnAlfa(w);
    ASSERT_NE(window, nullptr);
    const QString said = window->decisionLabel()->text();
    const QStringList before = mappingDump(db, ws());
    for (const QString& gridName : {ws().billingGrid, ws().logisticsGrid}) {
        DBGrid* g = grid(w, gridName);
        g->setFocus();
        for (const Qt::Key key : {Qt::Key_1, Qt::Key_9, Qt::Key_N, Qt::Key_S}) {
            QTest::keyClick(g, key);
            QTest::keyClick(g, Qt::Key_Escape); // out of a cell editor the key may have opened
            QApplication::processEvents();
        }
    }
    w.type(ws().billingBox, QStringLiteral("1NS9"), false);
    EXPECT_EQ(boxText(w, ws().billingBox), QStringLiteral("1NS9"));
    QApplication::processEvents();
    EXPECT_EQ(mappingDump(db, ws()), before);
    EXPECT_EQ(window->decisionLabel()->text(), said);
    EXPECT_TRUE(window->isVisible());
}

// A double click on a candidate selects it and writes nothing; Esc closes the window.
TEST_P(SuggestionQueue, ADoubleClickOnlySelectsAndEscCloses)
{
    TestDatabase db;
    seed(db);
    WindowFixture w(db);
    SuggestionWindow* window = openOnAlfa(w);
    ASSERT_NE(window, nullptr);
    ASSERT_GE(window->model()->rowCount(), 2);
    const QStringList before = mappingDump(db, ws());
    QTableView* view = window->view();
    const QPoint at = view->visualRect(window->model()->index(1, 2)).center();
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QApplication::processEvents();
    EXPECT_EQ(window->selectedRow(), 1);
    EXPECT_EQ(mappingDump(db, ws()), before);
    press(window, Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible());
}

// The guard: below the threshold, and when another record left scores far higher with the
// candidate, the digit asks first ("Nem" by default) and writes nothing on "Nem".
TEST_P(SuggestionQueue, TheGuardAsksBelowTheThresholdAndForAnotherRecordsBetterMatch)
{
    TestDatabase db;
    addRecord(db, ws(), 3, 1, QStringLiteral("Kovács Kft."));
    addRecord(db, ws(), 3, 2, QStringLiteral("Kovács Építőipari Kft."));
    addRecord(db, ws(), 4, 11, QStringLiteral("KOVACS EPITOIPARI KFT"));
    // Others on both sides, so that the words weigh as in real data.
    const char* const others[] = {"Nagy Fuvarozó Bt.", "Szabó Pékség Kft.",  "Tóth Gépjavító Zrt.",
                                  "Kiss Virág Bt.",    "Horváth Ács Kft.",   "Varga Kertészet Bt.",
                                  "Molnár Festő Kft.", "Farkas Asztalos Bt."};
    for (int i = 0; i < 8; ++i) {
        addRecord(db, ws(), 3, 101 + i, QString::fromUtf8(others[i]));
        addRecord(db, ws(), 4, 201 + i,
                  i == 0 ? QStringLiteral("NAGY SZALLITO BT") : QString::fromUtf8(others[i]).toUpper());
    }
    WindowFixture w(db);
    SuggestionWindow* window = open(w);
    ASSERT_NE(window, nullptr);
    clickName(w, ws().billingGrid, QStringLiteral("Kovács Kft."));
    ASSERT_TRUE(eventually(
        [&] { return window->recordLabel()->text().contains(QStringLiteral(" 1: ")) && firstCode(window) == 11; }));
    const QStringList before = mappingDump(db, ws());

    // Another record's better match, with no threshold.
    auto seen = WindowFixture::answerNextMessageBox(QMessageBox::No);
    press(window, Qt::Key_1);
    ASSERT_TRUE(seen->seen) << window->decisionLabel()->text().toStdString();
    EXPECT_TRUE(seen->text.contains(QStringLiteral("Kovács Építőipari Kft."))) << seen->text.toStdString();
    EXPECT_TRUE(seen->text.contains(QStringLiteral("KOVACS EPITOIPARI KFT"))) << seen->text.toStdString();
    EXPECT_TRUE(seen->text.contains(QStringLiteral("Kovács Kft."))) << seen->text.toStdString();
    EXPECT_EQ(seen->defaultButtonText, QStringLiteral("Nem"));
    EXPECT_EQ(mappingDump(db, ws()), before);
    EXPECT_TRUE(window->decisionLabel()->text().contains(QStringLiteral("nem párosítva")))
        << window->decisionLabel()->text().toStdString();

    // A counterpart of the same form with another trade word, below a threshold of 100 (with
    // another form the pair scores next to nothing, and the guard asks about a better match).
    OwnSettings::setGuardThreshold(100);
    clickName(w, ws().billingGrid, QStringLiteral("Nagy Fuvarozó Bt."));
    ASSERT_TRUE(eventually(
        [&] { return window->recordLabel()->text().contains(QStringLiteral(" 101: ")) && shows(window, 201); }));
    const std::vector<int> codes = shownCodes(window);
    const int row = int(std::find(codes.begin(), codes.end(), 201) - codes.begin());
    ASSERT_LT(row, 9);
    ASSERT_LT(window->model()->candidates()[size_t(row)].score, 100);
    seen = WindowFixture::answerNextMessageBox(QMessageBox::Yes);
    press(window, Qt::Key(Qt::Key_1 + row));
    ASSERT_TRUE(seen->seen) << window->decisionLabel()->text().toStdString();
    EXPECT_TRUE(seen->text.contains(QStringLiteral("küszöb (100) alatt"))) << seen->text.toStdString();
    EXPECT_TRUE(seen->text.contains(QStringLiteral("NAGY SZALLITO BT"))) << seen->text.toStdString();
    // "Igen" writes.
    EXPECT_EQ(mappingTable(db, ws()).size(), 1);
    EXPECT_TRUE(window->decisionLabel()->text().contains(QStringLiteral("párosítva: logisztika 201")))
        << window->decisionLabel()->text().toStdString();

    EXPECT_TRUE(w.failures().isEmpty()) << w.failures().join('\n').toStdString();
}

// Each candidate explained: the words the record's name does not explain in bold (a company
// form is no such word), and the clashes (company form, number) in their own column.
TEST_P(SuggestionQueue, CandidatesShowTheirUnexplainedWordsAndClashes)
{
    TestDatabase db;
    addRecord(db, ws(), 3, 1, QStringLiteral("Pannon 2002 Asztalosipari Bt."));
    addRecord(db, ws(), 4, 11, QStringLiteral("Pannon 2002 Asztalosipari Bt."));
    addRecord(db, ws(), 4, 12, QStringLiteral("Pannon 2003 Asztalosipari Kft."));
    WindowFixture w(db);
    SuggestionWindow* window = open(w);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(eventually([&] { return window->model()->rowCount() == 2; }));
    SuggestionModel* m = window->model();
    EXPECT_EQ(m->headerData(m->clashColumn(), Qt::Horizontal).toString(), QStringLiteral("eltérés"));
    EXPECT_EQ(m->index(0, m->clashColumn()).data().toString(), QString());
    EXPECT_EQ(m->index(1, m->clashColumn()).data().toString(), QStringLiteral("≠ forma, szám"));
    EXPECT_EQ(m->index(1, m->nameColumn()).data(SuggestionModel::MarkedRole).toString(),
              QStringLiteral("Pannon <b>2003</b> Asztalosipari Kft."));
    // The name takes the width the other columns leave.
    const QTableView* view = window->view();
    EXPECT_GT(view->columnWidth(m->nameColumn()), view->columnWidth(0) + view->columnWidth(1));
}

INSTANTIATE_TEST_SUITE_P(BothWorkspaces, SuggestionQueue, testing::Values("partner", "tetel"),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });

} // namespace
