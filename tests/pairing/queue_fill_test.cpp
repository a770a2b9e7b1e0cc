// The work queue filled in the background, on a real window over a real database: while the fill
// runs the window works on the list's records and says that the queue is being prepared, a key
// decides the record shown and is kept by the queue once it is ready (never replayed onto
// another record), and Esc or closing the window stops the fill without a queue being made.
// The fills are held back (QueueFill::Pause) so that the keys come while one runs, whatever
// the speed of the machine; the fill itself is the window's own.

#include "MappingDump.h"
#include "PairingWindow.h"
#include "SuggestionFixtures.h"
#include "SuggestionWindowDriver.h"

#include "app/SuggestionController.h"
#include "app/SuggestionWindow.h"
#include "app/TForm1.h"
#include "matching/WorkQueue.h"
#include "pairing/QueueFill.h"
#include "pairing/Workspace.h"

#include <QLabel>
#include <QPushButton>

#include <memory>

using namespace testsupport;
using namespace pairingtest;

namespace {

const QString kFilling = QStringLiteral("a munkasor készül");

class QueueFillTest : public testing::Test {
protected:
    void SetUp() override
    {
        prepareJournal(db_);
        addQueueRecords(db_, ws());
    }
    static const Ws& ws() { return wsByKey("partner"); }
    SuggestionController& suggestions(WindowFixture& w) const { return w.form().suggestions(); }
    bool filling(WindowFixture& w) const { return suggestions(w).filling(WorkspaceKind::Partner, Side::Billing); }
    const WorkQueue* queue(WindowFixture& w) const
    {
        return suggestions(w).queue(WorkspaceKind::Partner, Side::Billing);
    }
    // F3 on the billing list; the window shows the first record's candidates and says that the
    // queue, held back, is being prepared.
    SuggestionWindow* openWhileFilling(WindowFixture& w) const
    {
        pressKey(w, ws().billingGrid, Qt::Key_F3);
        SuggestionWindow* window = suggestions(w).window();
        if (!window ||
            !eventually([&] { return firstCode(window) != 0 && window->statusLabel()->text().startsWith(kFilling); }))
            return nullptr;
        return window;
    }
    // The record the window shows, once it shows the list's current row with its candidates.
    static int shownRecord(WindowFixture& w, SuggestionWindow* window) { return shownQueueRecord(w, ws(), window); }
    static void press(SuggestionWindow* window, Qt::Key key) { pressInWindow(window, key); }
    int decisionsOf(int code) const
    {
        return db_
            .scalar(QStringLiteral("SELECT count(*) FROM parositas_dontes WHERE munkater = 'partner' AND oldal = 3 "
                                   "AND kod = %1")
                        .arg(code))
            .toInt();
    }

    // What an earlier case wrote.
    void clear() const
    {
        db_.exec(QStringLiteral("DELETE FROM %1").arg(ws().mappingTable));
        db_.exec(QStringLiteral("DELETE FROM parositas_dontes"));
    }

    TestDatabase db_;

private:
    OwnSettings settings_;
};

// A key pressed while the queue fills decides the record shown, the window goes on to the next
// row of the list, and the queue, once filled, holds that decision: the record is not offered
// (or, put off, only after the others) and nothing was written twice or to another record.
TEST_F(QueueFillTest, AKeyDuringTheFillDecidesTheRecordShownAndTheQueueKeepsIt)
{
    struct Case {
        Qt::Key key;
        const char* said;          // the status line's word on record 1
        int pairs;                 // mapping rows written
        int decisions;             // decisions stored for record 1
        WorkQueue::State expected; // record 1 in the filled queue (Unknown: paired, out of the index)
    };
    const Case cases[] = {
        {Qt::Key_1, "1: számlázó 1 (Alfa Kereskedelmi Kft.) párosítva: logisztika 11", 1, 0, WorkQueue::State::Unknown},
        {Qt::Key_N, "N: számlázó 1 (Alfa Kereskedelmi Kft.) — nincs párja", 0, 1, WorkQueue::State::NoCounterpart},
        {Qt::Key_S, "S: számlázó 1 (Alfa Kereskedelmi Kft.) — később", 0, 1, WorkQueue::State::Later},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QKeySequence(c.key).toString().toStdString());
        clear();
        auto pause = std::make_unique<QueueFill::Pause>();
        WindowFixture w(db_);
        SuggestionWindow* window = openWhileFilling(w);
        ASSERT_NE(window, nullptr);
        ASSERT_EQ(shownRecord(w, window), 1);
        ASSERT_EQ(firstCode(window), 11);

        press(window, c.key);
        ASSERT_TRUE(w.failures().isEmpty()) << w.failures().join('\n').toStdString();
        EXPECT_TRUE(window->decisionLabel()->text().startsWith(QString::fromUtf8(c.said)))
            << window->decisionLabel()->text().toStdString();
        EXPECT_EQ(mappingTable(db_, ws()).size(), c.pairs);
        EXPECT_EQ(decisionsOf(1), c.decisions);
        // No queue yet: on to the row that followed, the window still saying so.
        EXPECT_EQ(shownRecord(w, window), 2);
        EXPECT_TRUE(filling(w));
        EXPECT_TRUE(window->statusLabel()->text().startsWith(kFilling)) << window->statusLabel()->text().toStdString();
        EXPECT_EQ(queue(w), nullptr);

        pause.reset();
        ASSERT_TRUE(eventually([&] { return queue(w) != nullptr && window->statusLabel()->text().isEmpty(); }))
            << window->statusLabel()->text().toStdString();
        EXPECT_FALSE(filling(w));
        EXPECT_EQ(queue(w)->state(1), c.expected);
        // The record shown when the fill ended stays shown; the next key is the queue's.
        EXPECT_EQ(shownRecord(w, window), 2);
        press(window, Qt::Key_N);
        ASSERT_TRUE(w.failures().isEmpty()) << w.failures().join('\n').toStdString();
        const int next = shownRecord(w, window);
        EXPECT_TRUE(next == 3 || next == 4) << next;
        EXPECT_EQ(queue(w)->state(2), WorkQueue::State::NoCounterpart);
        EXPECT_EQ(mappingTable(db_, ws()).size(), c.pairs);
        EXPECT_EQ(decisionsOf(1), c.decisions);
    }
}

// Esc stops the fill and keeps the window open, saying so; the next decision starts it again.
// Closing the window stops it too; opening it again starts it again. A fill stopped never makes
// a queue.
TEST_F(QueueFillTest, EscOrClosingTheWindowStopsTheFill)
{
    struct Case {
        const char* how;
        bool staysOpen;
        std::function<void(WindowFixture&, SuggestionWindow*)> stop;
        std::function<void(WindowFixture&, SuggestionWindow*)> again;
    };
    const Case cases[] = {
        {"Esc", true, [](WindowFixture&, SuggestionWindow* window) { press(window, Qt::Key_Escape); },
         [](WindowFixture& w, SuggestionWindow* window) {
             ASSERT_EQ(shownRecord(w, window), 1);
             press(window, Qt::Key_S);
         }},
        // Opened again with the main window's button: a closed tool window leaves no window active
        // for F3 on this platform.
        {"close", false, [](WindowFixture&, SuggestionWindow* window) { window->close(); },
         [](WindowFixture& w, SuggestionWindow*) { w.form().suggestions().button()->click(); }},
        {"F3", false, [](WindowFixture& w, SuggestionWindow*) { pressKey(w, ws().billingGrid, Qt::Key_F3); },
         [](WindowFixture& w, SuggestionWindow*) { pressKey(w, ws().billingGrid, Qt::Key_F3); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        clear();
        auto pause = std::make_unique<QueueFill::Pause>();
        WindowFixture w(db_);
        SuggestionWindow* window = openWhileFilling(w);
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(filling(w));

        c.stop(w, window);
        EXPECT_FALSE(filling(w));
        EXPECT_EQ(window->isVisible(), c.staysOpen);
        if (c.staysOpen) {
            ASSERT_TRUE(eventually([&] {
                return window->statusLabel()->text().contains(QStringLiteral("megszakítva"));
            })) << window->statusLabel()->text().toStdString();
        }
        // The stopped fill, let go, makes no queue.
        pause.reset();
        for (int i = 0; i < 20; ++i) {
            QApplication::processEvents(QEventLoop::AllEvents, 10);
            QTest::qWait(5);
        }
        EXPECT_EQ(queue(w), nullptr);
        EXPECT_FALSE(filling(w));

        c.again(w, window);
        ASSERT_TRUE(w.failures().isEmpty()) << w.failures().join('\n').toStdString();
        EXPECT_TRUE(window->isVisible());
        ASSERT_TRUE(eventually([&] { return queue(w) != nullptr && window->statusLabel()->text().isEmpty(); }))
            << window->statusLabel()->text().toStdString();
        if (c.staysOpen) {
            EXPECT_EQ(queue(w)->state(1), WorkQueue::State::Later);
            press(window, Qt::Key_Escape);
            EXPECT_FALSE(window->isVisible()) << "Esc with nothing running closes the window";
        }
    }
}

} // namespace
