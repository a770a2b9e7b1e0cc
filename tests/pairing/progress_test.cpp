// The progress figure in the top panel: what it counts (the billing records decided: paired or
// "nincs párja"; without the decisions table the paired ones), how it rounds, its tooltip with
// both sides, that it fits its place with six-digit counts, that it follows the page in front,
// that a pairing and a refresh cycle update it, and that it follows other operators' pairings
// and decisions without a refresh.

#include "MappingDump.h"

#include "db/TZConnection.h"
#include "db/TransactionGuard.h"
#include "pairing/DecisionStore.h"
#include "pairing/PairingProgress.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTabBar>

using namespace testsupport;
using namespace pairingtest;

namespace {

QString progressText(WindowFixture& w)
{
    return w.progressLabel();
}

// A click on a page's tab, as the operator switches pages.
void clickTab(WindowFixture& w, int index)
{
    auto* pages = w.control<QTabWidget>(QStringLiteral("PageControl1"));
    QTabBar* bar = pages->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
    QApplication::processEvents();
}

struct ProgressCase {
    const char* name;
    std::vector<std::pair<int, QString>> billing;
    std::vector<MapRow> mapping;
    QString expected;
};

void PrintTo(const ProgressCase& c, std::ostream* os)
{
    *os << c.name;
}

const ProgressCase kProgressCases[] = {
    {"NothingToPair", {}, {}, "eldöntve: 0 / 0 (0%)"},
    {"NoPairYet", {{1, "Alfa"}, {2, "Bravo"}}, {}, "eldöntve: 0 / 2 (0%)"},
    // Rows with a missing other side (0 or NULL) make no pair; a record with
    // code 0 is no record to pair, whatever the mapping table says.
    {"HalfRowsAndCodeZero",
     {{0, "Nulla"}, {1, "Alfa"}, {2, "Bravo"}, {3, "Charlie"}},
     {{"1", "Alfa", "0", "<NULL>"},
      {"2", "Bravo", "<NULL>", "<NULL>"},
      {"3", "Charlie", "13", "C"},
      {"0", "Nulla", "10", "N"}},
     "eldöntve: 1 / 3 (33%)"},
    // Two of three is 66.7%: the whole percent rounded down.
    {"RoundsDown",
     {{1, "Alfa"}, {2, "Bravo"}, {3, "Charlie"}},
     {{"1", "Alfa", "11", "A"}, {"2", "Bravo", "12", "B"}},
     "eldöntve: 2 / 3 (66%)"},
    // A record in two complete rows is one paired record.
    {"PairedTwiceCountsOnce",
     {{1, "Alfa"}, {2, "Bravo"}},
     {{"1", "Alfa", "11", "A"}, {"1", "Alfa", "12", "B"}, {"2", "Bravo", "0", "<NULL>"}},
     "eldöntve: 1 / 2 (50%)"},
    {"AllPaired", {{1, "Alfa"}}, {{"1", "Alfa", "11", "A"}}, "eldöntve: 1 / 1 (100%)"},
};

class ProgressCases : public testing::TestWithParam<std::tuple<std::string, ProgressCase>> {};

// Without the decisions table the decided records are the paired ones; the tooltip says why and
// how to get the table.
TEST_P(ProgressCases, CountsTheBillingRecordsInCompletePairs)
{
    const Ws& ws = wsByKey(std::get<0>(GetParam()));
    const ProgressCase& c = std::get<1>(GetParam());
    TestDatabase db;
    for (const auto& [kod, name] : c.billing) addRecord(db, ws, 3, kod, name);
    for (const MapRow& m : c.mapping) addMapping(db, ws, m);

    WindowFixture w(db);
    clickTab(w, ws.key == std::string("partner") ? 1 : 0);
    EXPECT_EQ(progressText(w), c.expected);
    const QString tip = w.control<QLabel>(QStringLiteral("Label_parositva"))->toolTip();
    EXPECT_TRUE(tip.contains(QStringLiteral("nincs döntéstábla (parositas_dontes)")) &&
                tip.contains(QStringLiteral("tools/prepare-database.sh")))
        << tip.toStdString();
    EXPECT_TRUE(w.failures().isEmpty()) << w.failures().join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(, ProgressCases,
                         testing::Combine(testing::Values("partner", "tetel"), testing::ValuesIn(kProgressCases)),
                         [](const auto& info) { return std::get<0>(info.param) + "_" + std::get<1>(info.param).name; });

// The figure follows the page in front; a pairing counts again, another
// operator's work shows after the next refresh cycle.
TEST(Progress, FollowsThePageAndUpdatesAfterPairingAndRefresh)
{
    TestDatabase db;
    const Ws& partner = partnerWs();
    const Ws& item = itemWs();
    for (int k : {1, 2, 3, 4}) addRecord(db, partner, 3, k, QStringLiteral("P%1").arg(k));
    for (int k : {11, 12}) addRecord(db, partner, 4, k, QStringLiteral("P%1 L").arg(k));
    addRecord(db, item, 3, 1, QStringLiteral("T1"));
    addRecord(db, item, 4, 11, QStringLiteral("T1 L"));

    WindowFixture w(db);
    EXPECT_EQ(progressText(w), "eldöntve: 0 / 1 (0%)"); // the item page is in front at start
    clickTab(w, 1);
    EXPECT_EQ(progressText(w), "eldöntve: 0 / 4 (0%)");

    clickName(w, partner.billingGrid, "P1");
    clickName(w, partner.logisticsGrid, "P11 L");
    w.click(partner.pairButton);
    ASSERT_TRUE(w.failures().isEmpty()) << w.failures().join('\n').toStdString();
    EXPECT_EQ(progressText(w), "eldöntve: 1 / 4 (25%)");

    clickTab(w, 0);
    EXPECT_EQ(progressText(w), "eldöntve: 0 / 1 (0%)");
    clickName(w, item.billingGrid, "T1");
    clickName(w, item.logisticsGrid, "T1 L");
    w.click(item.pairButton);
    EXPECT_EQ(progressText(w), "eldöntve: 1 / 1 (100%)");

    // Another session pairs P2; the next refresh cycle shows it.
    RawSession other(db);
    other.exec("INSERT INTO partner_kodok VALUES (2, 'P2', 12, 'P12 L')");
    clickTab(w, 1);
    EXPECT_EQ(progressText(w), "eldöntve: 1 / 4 (25%)");
    w.refresh();
    EXPECT_EQ(progressText(w), "eldöntve: 2 / 4 (50%)");
    EXPECT_TRUE(w.failures().isEmpty()) << w.failures().join('\n').toStdString();
}

// ---- with the decisions table -----------------------------------------------------------------

struct Decided {
    int side;
    int kod;
    const char* kind;                // "nincs_parja" or "kesobb"
    const char* workspace = nullptr; // nullptr: the case's own
};

struct DecisionCase {
    const char* name;
    std::vector<int> billing, logistics; // records, named after their codes
    std::vector<std::pair<int, int>> pairs;
    std::vector<Decided> decisions;
    QString caption;
    QString details;
};

void PrintTo(const DecisionCase& c, std::ostream* os)
{
    *os << c.name;
}

const DecisionCase kDecisionCases[] = {
    {"NoDecisionYet",
     {1, 2},
     {11},
     {},
     {},
     "eldöntve: 0 / 2 (0%)",
     "számlázó: eldöntve 0 / 2 (párosítva 0, nincs párja 0), később 0\n"
     "logisztika: eldöntve 0 / 1 (párosítva 0, nincs párja 0), később 0"},
    // Paired and "nincs párja" are decided, "később" is left.
    {"PairedNoCounterpartAndLater",
     {1, 2, 3, 4},
     {11, 12, 13},
     {{1, 11}},
     {{3, 2, "nincs_parja"}, {3, 3, "kesobb"}, {4, 13, "nincs_parja"}, {4, 12, "kesobb"}},
     "eldöntve: 2 / 4 (50%)",
     "számlázó: eldöntve 2 / 4 (párosítva 1, nincs párja 1), később 1\n"
     "logisztika: eldöntve 2 / 3 (párosítva 1, nincs párja 1), később 1"},
    // A paired record that is also "nincs párja" (the check blocks the merge on it) is one decided
    // record; "később" on a paired one leaves nothing.
    {"PairedRecordDecidedAsWell",
     {1, 2},
     {11, 12},
     {{1, 11}, {2, 12}},
     {{3, 1, "nincs_parja"}, {3, 2, "kesobb"}},
     "eldöntve: 2 / 2 (100%)",
     "számlázó: eldöntve 2 / 2 (párosítva 2, nincs párja 1), később 0\n"
     "logisztika: eldöntve 2 / 2 (párosítva 2, nincs párja 0), később 0"},
    // Decisions of the other side, of the other workspace, of a record that is gone, and of the
    // code 0 count for none of the billing records.
    {"OtherSideWorkspaceGoneAndCodeZero",
     {0, 1, 2},
     {1, 11},
     {},
     {{4, 1, "nincs_parja"}, {3, 2, "nincs_parja", "other"}, {3, 9, "nincs_parja"}, {3, 0, "nincs_parja"}},
     "eldöntve: 0 / 2 (0%)",
     "számlázó: eldöntve 0 / 2 (párosítva 0, nincs párja 0), később 0\n"
     "logisztika: eldöntve 1 / 2 (párosítva 0, nincs párja 1), később 0"},
    {"EveryRecordDecided",
     {1, 2, 3},
     {11},
     {{1, 11}},
     {{3, 2, "nincs_parja"}, {3, 3, "nincs_parja"}},
     "eldöntve: 3 / 3 (100%)",
     "számlázó: eldöntve 3 / 3 (párosítva 1, nincs párja 2), később 0\n"
     "logisztika: eldöntve 1 / 1 (párosítva 1, nincs párja 0), később 0"},
};

QString recordName(int side, int kod)
{
    return QStringLiteral("%1%2").arg(side == 3 ? "S" : "L").arg(kod);
}

void seedDecisionCase(const TestDatabase& db, const Ws& ws, const DecisionCase& c)
{
    for (int k : c.billing) addRecord(db, ws, 3, k, recordName(3, k));
    for (int k : c.logistics) addRecord(db, ws, 4, k, recordName(4, k));
    for (const auto& [k3, k4] : c.pairs)
        addMapping(db, ws, {QString::number(k3), recordName(3, k3), QString::number(k4), recordName(4, k4)});
    for (const Decided& d : c.decisions) {
        const QString workspace = !d.workspace                       ? QString::fromLatin1(ws.key)
                                  : ws.key == std::string("partner") ? QStringLiteral("tetel")
                                                                     : QStringLiteral("partner");
        db.exec(
            QStringLiteral("INSERT INTO parositas_dontes (munkater, oldal, kod, dontes) VALUES ('%1', %2, %3, '%4')")
                .arg(workspace)
                .arg(d.side)
                .arg(d.kod)
                .arg(QLatin1String(d.kind)));
    }
}

class DecisionProgressCases : public testing::TestWithParam<std::tuple<std::string, DecisionCase>> {};

TEST_P(DecisionProgressCases, CountsTheBillingRecordsDecidedAndBothSidesInTheTooltip)
{
    const Ws& ws = wsByKey(std::get<0>(GetParam()));
    const DecisionCase& c = std::get<1>(GetParam());
    TestDatabase db;
    prepareJournal(db);
    seedDecisionCase(db, ws, c);

    WindowFixture w(db);
    clickTab(w, ws.key == std::string("partner") ? 1 : 0);
    EXPECT_EQ(progressText(w), c.caption);
    EXPECT_EQ(w.control<QLabel>(QStringLiteral("Label_parositva"))->toolTip(), c.details);
    EXPECT_TRUE(w.failures().isEmpty()) << w.failures().join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(, DecisionProgressCases,
                         testing::Combine(testing::Values("partner", "tetel"), testing::ValuesIn(kDecisionCases)),
                         [](const auto& info) { return std::get<0>(info.param) + "_" + std::get<1>(info.param).name; });

// The widest figure fits the label's place in the top panel as the window lays it out, and the
// label ends before the location box beside it.
TEST(Progress, SixDigitCountsFitTheLabel)
{
    TestDatabase db;
    WindowFixture w(db, false);
    auto* label = w.control<QLabel>(QStringLiteral("Label_parositva"));
    auto* beside = w.control<QWidget>(QStringLiteral("GroupBox1"));
    ASSERT_EQ(label->parentWidget(), beside->parentWidget());
    EXPECT_LT(label->geometry().right(), beside->geometry().left());

    PairingProgress widest;
    widest.known = widest.decisions = true;
    widest.billing = {999'999, 999'999, 999'999, 0, 0};
    PairingProgress nearly = widest;
    nearly.billing.decided = 999'998;
    for (const PairingProgress& p : {widest, nearly}) {
        label->setText(p.caption());
        EXPECT_LE(label->sizeHint().width(), label->width()) << p.caption().toStdString();
        EXPECT_LE(label->fontMetrics().horizontalAdvance(p.caption()), label->contentsRect().width())
            << p.caption().toStdString();
    }
    EXPECT_EQ(widest.caption(), QStringLiteral("eldöntve: 999999 / 999999 (100%)"));
    EXPECT_EQ(nearly.caption(), QStringLiteral("eldöntve: 999998 / 999999 (99%)"));
}

void pointAt(TZConnection& connection, const TestDatabase& db)
{
    connection.HostName = server().host;
    connection.Port = server().port;
    connection.Database = db.name();
    connection.PassFile = server().passfile;
}

// Another operator's window pairs, and another session decides a record through the decisions'
// own write: the first window's figure and tooltip follow both, with no refresh cycle.
TEST(Progress, FollowsOtherOperatorsWithoutARefresh)
{
    TestDatabase db;
    prepareJournal(db);
    const Ws& ws = partnerWs();
    for (int k : {1, 2, 3, 4}) addRecord(db, ws, 3, k, QStringLiteral("P%1").arg(k));
    for (int k : {11, 12}) addRecord(db, ws, 4, k, QStringLiteral("P%1 L").arg(k));

    WindowFixture mine(db);
    clickTab(mine, 1);
    ASSERT_EQ(progressText(mine), "eldöntve: 0 / 4 (0%)");
    QSignalSpy refreshes(&mine.form(), &TForm1::refreshed);
    auto* label = mine.control<QLabel>(QStringLiteral("Label_parositva"));

    {
        WindowFixture other(db);
        clickTab(other, 1);
        clickName(other, ws.billingGrid, "P1");
        clickName(other, ws.logisticsGrid, "P11 L");
        other.click(ws.pairButton);
        ASSERT_TRUE(other.failures().isEmpty()) << other.failures().join('\n').toStdString();
        ASSERT_EQ(progressText(other), "eldöntve: 1 / 4 (25%)");
    }
    EXPECT_TRUE(eventually([&] { return label->text() == QStringLiteral("eldöntve: 1 / 4 (25%)"); }))
        << label->text().toStdString();

    TZConnection decider;
    pointAt(decider, db);
    decider.Connect();
    {
        TransactionGuard transaction(decider);
        const auto change =
            DecisionStore::decide(decider, partnerWorkspace(), Side::Billing, 2, DecisionKind::NoCounterpart);
        ASSERT_TRUE(change.has_value());
        DecisionStore::notify(decider, *change);
        const auto later = DecisionStore::decide(decider, partnerWorkspace(), Side::Logistics, 12, DecisionKind::Later);
        ASSERT_TRUE(later.has_value());
        DecisionStore::notify(decider, *later);
        transaction.Commit();
    }
    EXPECT_TRUE(eventually([&] { return label->text() == QStringLiteral("eldöntve: 2 / 4 (50%)"); }))
        << label->text().toStdString();
    EXPECT_TRUE(eventually([&] {
        return label->toolTip() == QStringLiteral("számlázó: eldöntve 2 / 4 (párosítva 1, nincs párja 1), később 0\n"
                                                  "logisztika: eldöntve 1 / 2 (párosítva 1, nincs párja 0), "
                                                  "később 1");
    })) << label->toolTip().toStdString();

    // Taken back: the figure goes back as well.
    {
        TransactionGuard transaction(decider);
        DecisionStore::notify(decider, DecisionStore::remove(decider, partnerWorkspace(), Side::Billing, 2));
        transaction.Commit();
    }
    EXPECT_TRUE(eventually([&] { return label->text() == QStringLiteral("eldöntve: 1 / 4 (25%)"); }))
        << label->text().toStdString();
    EXPECT_EQ(refreshes.count(), 0) << "followed without a refresh cycle";
    EXPECT_TRUE(mine.failures().isEmpty()) << mine.failures().join('\n').toStdString();
}

} // namespace
