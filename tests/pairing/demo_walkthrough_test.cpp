// A new operator's first session on the demo data, on each page.
// The suggestion window opened with F3, then nothing but arrow keys and Ctrl+Return: a billing
// record without a counterpart is passed over with Down in the billing list; a counterpart that
// is not the first suggestion is reached with Down in the suggestion window. Twenty pairs later
// the mapping table holds exactly those twenty, each joining the two codes of one real partner
// or item.
// The sure pairs: every one listed joins one real partner or item; written, taken back with
// Ctrl+Z and written again, the table is at each step what it should be.
#include "../app/SurePairsDriver.h"
#include "MappingDump.h"
#include "PairingWindow.h"
#include "SuggestionWindowDriver.h"
#include "app/LikelyPairsModel.h"
#include "app/SuggestionController.h"
#include "app/SuggestionModel.h"
#include "app/SuggestionWindow.h"
#include "support/DemoData.h"
#include "support/RawSession.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QTimer>

#include <chrono>
#include <map>
#include <set>
#include <thread>

using namespace testsupport;
using namespace pairingtest;

namespace {

// How the demo data name one real partner or item on both sides (tools/demo-data.sql): entity
// i has billing code base3 + i and logistics code base4 + (i * step) % modulus; entities up to
// 600 exist on the billing side only.
struct DemoCodes {
    int base3, base4, step, modulus;
    int entityOf(int code3) const { return code3 - base3; }
    bool hasCounterpart(int code3) const { return entityOf(code3) > 600; }
    int counterpartOf(int code3) const { return base4 + (entityOf(code3) * step) % modulus; }
};

const DemoCodes& codesOf(const Ws& ws)
{
    static const DemoCodes partner{1000, 200000, 7919, 10007};
    static const DemoCodes item{10000, 500000, 7723, 10009};
    return ws.types ? item : partner;
}

struct HandPairing {
    QStringList made;
    int passedOver = 0, notFirst = 0;
};

// Pairs `count` billing records from the current one on as the operator does in the open
// suggestion window: a record without its counterpart among the suggestions is passed over with
// Down in the billing list; a counterpart that is not the first is reached with Down in the window.
HandPairing pairByHand(WindowFixture& w, const Ws& ws, SuggestionWindow* window, int count)
{
    const DemoCodes& demo = codesOf(ws);
    TZQuery* billing = w.form().*ws.billingQuery;
    HandPairing out;
    for (int looked = 0; out.made.size() < count; ++looked) {
        if (looked >= 3 * count) {
            ADD_FAILURE() << "too many records without their counterpart among the suggestions";
            return out;
        }
        const int code3 = billing->FieldAsInteger(QStringLiteral("kod"));
        const QString shown = QStringLiteral(" %1: ").arg(code3);
        if (!eventually([&] {
                return window->recordLabel()->text().contains(shown) && window->statusLabel()->text().isEmpty() &&
                       !window->model()->candidates().empty();
            })) {
            ADD_FAILURE() << "no suggestions for " << code3;
            return out;
        }
        const std::vector<MatchCandidate>& candidates = window->model()->candidates();
        int at = -1;
        if (demo.hasCounterpart(code3))
            for (size_t i = 0; i < candidates.size(); ++i)
                if (candidates[i].code == demo.counterpartOf(code3)) at = int(i);
        if (at < 0) {
            // Nothing to pair it with: on to the next record.
            ++out.passedOver;
            pressKey(w, ws.billingGrid, Qt::Key_Down);
            continue;
        }
        window->view()->setFocus();
        for (int i = 0; i < at; ++i) QTest::keyClick(window->view(), Qt::Key_Down);
        out.notFirst += at > 0;
        if (window->selectedCode() != demo.counterpartOf(code3)) {
            ADD_FAILURE() << "the counterpart of " << code3 << " is not selected";
            return out;
        }
        QTest::keyClick(window->view(), Qt::Key_Return, Qt::ControlModifier);
        QApplication::processEvents();
        if (!w.failures().isEmpty()) {
            ADD_FAILURE() << w.failures().join('\n').toStdString();
            return out;
        }
        out.made << QStringLiteral("%1-%2").arg(code3).arg(demo.counterpartOf(code3));
    }
    return out;
}

class DemoWalkthrough : public testing::TestWithParam<std::string> {};

TEST_P(DemoWalkthrough, TwentyPairsWithArrowKeysAndCtrlReturnAlone)
{
    const Ws& ws = wsByKey(GetParam());
    TestDatabase db;
    loadDemoData(db);
    RawSession psql(db);
    const QString pairs = QStringLiteral("SELECT %1 || '-' || %2 FROM %3 WHERE %1 > 0 AND %2 > 0 ORDER BY 1")
                              .arg(ws.code3, ws.code4, ws.mappingTable);
    const QList<QStringList> before = psql.rows(pairs);

    WindowFixture w(db);
    pressKey(w, ws.billingGrid, Qt::Key_F3);
    SuggestionWindow* window = w.form().suggestions().window();
    ASSERT_TRUE(window && window->isVisible());

    const HandPairing done = pairByHand(w, ws, window, 20);
    ASSERT_EQ(done.made.size(), 20);

    QList<QStringList> expected = before;
    for (const QString& pair : done.made) expected << QStringList{pair};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(psql.rows(pairs), expected);
    // The counterparts are found: few records are passed over, and the first suggestion is
    // nearly always the right one.
    RecordProperty("passed_over", done.passedOver);
    RecordProperty("not_first", done.notFirst);
    EXPECT_LE(done.notFirst, 4);
}

// The demo's stored pairs of the page taken away first, so that only the pairs made here teach
// (the journal tells them from batches): fifty pairs by hand, and the suggestion window ranks
// by weights learned from them.
TEST_P(DemoWalkthrough, FiftyPairsByHandSwitchTheLearnedWeightsOn)
{
    const Ws& ws = wsByKey(GetParam());
    TestDatabase db;
    loadDemoData(db);
    prepareJournal(db);
    db.exec(QStringLiteral("DELETE FROM %1 WHERE %2 <> 0 AND %3 <> 0").arg(ws.mappingTable, ws.code3, ws.code4));

    WindowFixture w(db);
    pressKey(w, ws.billingGrid, Qt::Key_F3);
    SuggestionWindow* window = w.form().suggestions().window();
    ASSERT_TRUE(window && window->isVisible());
    ASSERT_TRUE(eventually([&] { return window->weightsLabel()->text() == QStringLiteral("alapértelmezett súlyok"); }))
        << window->weightsLabel()->text().toStdString();

    const HandPairing done = pairByHand(w, ws, window, 50);
    ASSERT_EQ(done.made.size(), 50);
    ASSERT_TRUE(eventually([&] {
        return window->weightsLabel()->text() == QStringLiteral("tanult súlyok (50 példa)");
    })) << window->weightsLabel()->text().toStdString();
    EXPECT_TRUE(w.failures().isEmpty()) << w.failures().join('\n').toStdString();
}

TEST_P(DemoWalkthrough, SurePairsWrittenTakenBackAndWrittenAgain)
{
    const Ws& ws = wsByKey(GetParam());
    const DemoCodes& demo = codesOf(ws);
    TestDatabase db;
    loadDemoData(db);
    prepareJournal(db);
    const QStringList start = mappingDump(db, ws);
    WindowFixture w(db);

    SurePairsDialog* d = openWithCtrlB(w, ws);
    ASSERT_NE(d, nullptr);
    const QStringList sure = listed(d);
    ASSERT_GT(sure.size(), 100) << "the demo's unchanged spellings make sure pairs";
    for (const QString& pair : sure) {
        const int code3 = pair.section(u'-', 0, 0).toInt(), code4 = pair.section(u'-', 1, 1).toInt();
        EXPECT_TRUE(demo.hasCounterpart(code3) && demo.counterpartOf(code3) == code4) << pair.toStdString();
    }
    pressCtrlReturn(d);
    EXPECT_TRUE(reportOf(d).startsWith(QStringLiteral("%1 pár beírva").arg(sure.size()))) << reportOf(d).toStdString();
    const QString pairsOfSure = QStringLiteral("SELECT count(*) FROM %1 WHERE %2 || '-' || %3 = ANY ('{%4}'::text[])")
                                    .arg(ws.mappingTable, ws.code3, ws.code4, sure.join(u','));
    EXPECT_EQ(db.scalar(pairsOfSure), QString::number(sure.size()));
    const QStringList written = mappingDump(db, ws);
    d->close();
    QApplication::processEvents();

    auto question = ctrlZInMainWindow(w, ws);
    ASSERT_TRUE(question->seen);
    EXPECT_TRUE(question->text.contains(QString::number(sure.size()))) << question->text.toStdString();
    EXPECT_EQ(mappingDump(db, ws), start);

    d = openWithCtrlB(w, ws);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(listed(d), sure);
    pressCtrlReturn(d);
    EXPECT_EQ(mappingDump(db, ws), written);
    EXPECT_TRUE(w.failures().isEmpty()) << w.failures().join('\n').toStdString();
}

// Ctrl+B shows both groups: the sure pairs at once, the likely ones when they are found. The
// likely pairs ticked with Ctrl+A are written, and each joins one real partner or item.
TEST_P(DemoWalkthrough, LikelyPairsTickedWithCtrlAAreWritten)
{
    const Ws& ws = wsByKey(GetParam());
    const DemoCodes& demo = codesOf(ws);
    TestDatabase db;
    loadDemoData(db);
    prepareJournal(db);
    WindowFixture w(db);

    SurePairsDialog* d = openWithCtrlB(w, ws);
    ASSERT_NE(d, nullptr);
    const QStringList sure = listed(d);
    ASSERT_FALSE(sure.isEmpty());
    ASSERT_TRUE(eventually([&] { return !d->isSearching(); }));
    const LikelyPairsModel& likely = d->likelyModel();
    ASSERT_GT(likely.rowCount(), 0) << "the demo's misspellings make likely pairs";
    int wrong = 0;
    QStringList ticked;
    for (const ScoredPair& p : likely.pairs()) {
        wrong += !(demo.hasCounterpart(p.pair.code3()) && demo.counterpartOf(p.pair.code3()) == p.pair.code4());
        ticked << QStringLiteral("%1-%2").arg(p.pair.code3()).arg(p.pair.code4());
        EXPECT_FALSE(sure.contains(ticked.back()));
    }
    RecordProperty("likely", likely.rowCount());
    RecordProperty("likely_wrong", wrong);
    // Most are right. The wrong ones are billing records without a counterpart on the other side
    // whose one look-alike there scores high ("Kovács Nyomdaipari Kft." / "KOVÁCS-VÖRÖS
    // NYOMDAIPARI KFT"): the operator leaves those unticked.
    EXPECT_LT(wrong * 4, likely.rowCount()) << wrong << " wrong of " << likely.rowCount();

    // Only the likely group: the sure pairs are unticked first with Space, row by row.
    auto* sureGrid = d->findChild<QTableView*>(QStringLiteral("Grid_biztos_parok"));
    sureGrid->setFocus();
    for (int r = 0; r < d->model().rowCount(); ++r) {
        sureGrid->setCurrentIndex(d->model().index(r, 1));
        QTest::keyClick(sureGrid, Qt::Key_Space);
    }
    EXPECT_EQ(d->model().checkedCount(), 0);
    auto* likelyGrid = d->findChild<QTableView*>(QStringLiteral("Grid_valoszinu_parok"));
    likelyGrid->setFocus();
    likelyGrid->setCurrentIndex(likely.index(0, 1));
    QTest::keyClick(likelyGrid, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(likely.checkedCount(), likely.rowCount());
    pressCtrlReturn(d);
    EXPECT_TRUE(reportOf(d).startsWith(QStringLiteral("%1 pár beírva").arg(ticked.size())))
        << reportOf(d).toStdString();
    const QString written = QStringLiteral("SELECT count(*) FROM %1 WHERE %2 || '-' || %3 = ANY ('{%4}'::text[])")
                                .arg(ws.mappingTable, ws.code3, ws.code4, ticked.join(u','));
    EXPECT_EQ(db.scalar(written), QString::number(ticked.size()));
    EXPECT_TRUE(w.failures().isEmpty()) << w.failures().join('\n').toStdString();
}

// The truth of one side of the demo's partner page, as the queue's operator knows it: a
// record's counterpart on the other side, 0 when it has none. Entities 601..3000 exist on both
// sides; up to 600 on the billing side only, 3001..3600 on the logistics side only.
struct SideTruth {
    QString list;            // the grid's name
    TZQuery* TForm1::*query; // its list
    QString sideNumber;      // as the decisions table stores the side
    std::map<int, int> counterpart;
};

SideTruth billingTruth(const Ws& ws)
{
    const DemoCodes& demo = codesOf(ws);
    SideTruth t{ws.billingGrid, ws.billingQuery, QStringLiteral("3"), {}};
    for (int i = 1; i <= 3000; ++i)
        t.counterpart[demo.base3 + i] = demo.hasCounterpart(demo.base3 + i) ? demo.counterpartOf(demo.base3 + i) : 0;
    return t;
}

SideTruth logisticsTruth(const Ws& ws)
{
    const DemoCodes& demo = codesOf(ws);
    SideTruth t{ws.logisticsGrid, ws.logisticsQuery, QStringLiteral("4"), {}};
    for (int i = 601; i <= 3600; ++i)
        t.counterpart[demo.base4 + (i * demo.step) % demo.modulus] = i <= 3000 ? demo.base3 + i : 0;
    return t;
}

struct QueueWork {
    int digits = 0, none = 0, missing = 0;
};

// The queue of the side the window follows worked to its end with digits and N only: the true
// counterpart's digit when it is among the first nine, N when the record has none.
QueueWork workTheQueue(WindowFixture& w, SuggestionWindow* window, const SideTruth& side)
{
    QueueWork out;
    TZQuery* list = w.form().*side.query;
    for (int step = 0;; ++step) {
        if (step >= 5000) {
            ADD_FAILURE() << "the queue does not end";
            return out;
        }
        // The line says what the last key did (on this side: after the first key).
        if (step > 0 && window->decisionLabel()->text().contains(QStringLiteral("minden rekord eldöntve"))) break;
        int code = 0;
        if (!eventually([&] {
                code = list->Active() && list->RecNo() >= 0 ? list->FieldAsInteger(QStringLiteral("kod")) : 0;
                return code != 0 && window->recordLabel()->text().contains(QStringLiteral(" %1: ").arg(code)) &&
                       window->statusLabel()->text().isEmpty();
            })) {
            ADD_FAILURE() << window->decisionLabel()->text().toStdString();
            return out;
        }
        const auto truth = side.counterpart.find(code);
        if (truth == side.counterpart.end()) {
            ADD_FAILURE() << "not a demo record: " << code;
            return out;
        }
        const std::vector<int> codes = shownCodes(window);
        const auto at = truth->second != 0 ? std::find(codes.begin(), codes.end(), truth->second) - codes.begin() : -1;
        window->view()->setFocus();
        if (at >= 0 && at < 9) {
            QTest::keyClick(window->view(), Qt::Key(Qt::Key_1 + int(at)));
            ++out.digits;
        } else if (truth->second == 0) {
            QTest::keyClick(window->view(), Qt::Key_N);
            ++out.none;
        } else {
            // The counterpart is not among the first nine: the operator would search by hand.
            ++out.missing;
            ADD_FAILURE() << "the counterpart of " << code << " is not among the first nine";
            QTest::keyClick(window->view(), Qt::Key_S);
        }
        QApplication::processEvents();
        if (!w.failures().isEmpty()) {
            ADD_FAILURE() << w.failures().join('\n').toStdString();
            return out;
        }
    }
    return out;
}

// The records of a side in a complete pair or decided "nincs párja", on the server.
std::set<int> decidedOn(const TestDatabase& db, const Ws& ws, Side side)
{
    const bool billing = side == Side::Billing;
    std::set<int> out;
    for (const QStringList& row : db.rows(
             QStringLiteral("SELECT b.kod FROM %1 b WHERE EXISTS (SELECT 1 FROM %2 m WHERE m.%3 = b.kod AND m.%4 > 0 "
                            "AND m.%5 > 0) OR EXISTS (SELECT 1 FROM parositas_dontes d WHERE d.munkater = 'partner' "
                            "AND d.oldal = %6 AND d.kod = b.kod AND d.dontes = 'nincs_parja')")
                 .arg(billing ? ws.billingTable : ws.logisticsTable, ws.mappingTable, billing ? ws.code3 : ws.code4,
                      ws.code3, ws.code4, billing ? QStringLiteral("3") : QStringLiteral("4"))))
        out.insert(row[0].toInt());
    return out;
}

// The partner page decided to the end as a new operator does: Ctrl+B with the sure and the
// likely group as offered, then the suggestion window's queue with nothing but digits (the
// counterpart's row) and N (a record without one), each guard question answered "Igen" (only a
// true counterpart's digit is pressed): first on the billing side, then, following the logistics
// list, for what is left there. Every record of both sides ends paired or "nincs párja", and
// every pair is a true one.
TEST(DemoQueue, CtrlBThenTheQueueWithDigitsAndNDecidesEveryRecordOfBothSides)
{
    const Ws& ws = wsByKey("partner");
    TestDatabase db;
    loadDemoData(db);
    prepareJournal(db);
    WindowFixture w(db);

    SurePairsDialog* d = openWithCtrlB(w, ws);
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(eventually([&] { return !d->isSearching(); }));
    auto* likelyGrid = d->findChild<QTableView*>(QStringLiteral("Grid_valoszinu_parok"));
    if (d->likelyModel().rowCount() > 0) {
        likelyGrid->setFocus();
        likelyGrid->setCurrentIndex(d->likelyModel().index(0, 1));
        QTest::keyClick(likelyGrid, Qt::Key_A, Qt::ControlModifier);
    }
    pressCtrlReturn(d);
    d->close();
    QApplication::processEvents();
    ASSERT_TRUE(w.failures().isEmpty()) << w.failures().join('\n').toStdString();

    // Every question of the guard answered "Igen".
    int asked = 0;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || box->objectName() != QStringLiteral("Kerdes_javaslat_or")) return;
        ++asked;
        box->button(QMessageBox::Yes)->click();
    });
    answer.start(5);

    QTest::mouseClick(w.form().suggestions().button(), Qt::LeftButton);
    SuggestionWindow* window = w.form().suggestions().window();
    ASSERT_TRUE(window && window->isVisible());
    const SideTruth billing = billingTruth(ws);
    const QueueWork first = workTheQueue(w, window, billing);
    ASSERT_FALSE(HasFailure());
    EXPECT_EQ(decidedOn(db, ws, Side::Billing).size(), billing.counterpart.size());
    EXPECT_TRUE(eventually([&] { return w.progressLabel().contains(QStringLiteral("(100%)")); }))
        << w.progressLabel().toStdString();

    // On to the logistics side: a click on its list's first row, and the window follows it.
    const SideTruth logistics = logisticsTruth(ws);
    const std::set<int> decidedBefore = decidedOn(db, ws, Side::Logistics);
    ASSERT_LT(decidedBefore.size(), logistics.counterpart.size());
    clickRow(w, ws.logisticsGrid, 0);
    ASSERT_TRUE(eventually([&] { return window->recordLabel()->text().startsWith(QStringLiteral("logisztika ")); }))
        << window->recordLabel()->text().toStdString();
    const QueueWork second = workTheQueue(w, window, logistics);
    ASSERT_FALSE(HasFailure());
    RecordProperty("digits", first.digits + second.digits);
    RecordProperty("nincs_parja", first.none + second.none);
    RecordProperty("guard_asked", asked);
    RecordProperty("logistics_left", int(logistics.counterpart.size() - decidedBefore.size()));

    // On the server: every record of both sides in a complete pair or decided "nincs párja",
    // none both, and every pair a true one.
    EXPECT_EQ(decidedOn(db, ws, Side::Billing).size(), billing.counterpart.size());
    EXPECT_EQ(decidedOn(db, ws, Side::Logistics).size(), logistics.counterpart.size());
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT count(*) FROM parositas_dontes d JOIN %1 m ON (d.oldal = 3 AND m.%2 "
                                       "= d.kod OR d.oldal = 4 AND m.%3 = d.kod) AND m.%2 > 0 AND m.%3 > 0 WHERE "
                                       "d.munkater = 'partner' AND d.dontes = 'nincs_parja'")
                            .arg(ws.mappingTable, ws.code3, ws.code4)),
              QStringLiteral("0"));
    for (const QStringList& row : db.rows(
             QStringLiteral("SELECT %1, %2 FROM %3 WHERE %1 > 0 AND %2 > 0").arg(ws.code3, ws.code4, ws.mappingTable)))
        EXPECT_EQ(billing.counterpart.at(row[0].toInt()), row[1].toInt()) << row.join('-').toStdString();
    EXPECT_TRUE(eventually([&] { return w.progressLabel().contains(QStringLiteral("(100%)")); }))
        << w.progressLabel().toStdString();
}

INSTANTIATE_TEST_SUITE_P(BothPages, DemoWalkthrough, testing::Values("partner", "tetel"),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });

} // namespace
