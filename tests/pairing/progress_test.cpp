// The progress figure in the top panel: what it counts, how it rounds, that it
// follows the page in front, and that a pairing and a refresh cycle update it.

#include "PairingWindow.h"

#include <QLabel>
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
    {"NothingToPair", {}, {}, "párosítva: 0 / 0 (0%)"},
    {"NoPairYet", {{1, "Alfa"}, {2, "Bravo"}}, {}, "párosítva: 0 / 2 (0%)"},
    // Rows with a missing other side (0 or NULL) make no pair; a record with
    // code 0 is no record to pair, whatever the mapping table says.
    {"HalfRowsAndCodeZero",
     {{0, "Nulla"}, {1, "Alfa"}, {2, "Bravo"}, {3, "Charlie"}},
     {{"1", "Alfa", "0", "<NULL>"},
      {"2", "Bravo", "<NULL>", "<NULL>"},
      {"3", "Charlie", "13", "C"},
      {"0", "Nulla", "10", "N"}},
     "párosítva: 1 / 3 (33%)"},
    // Two of three is 66.7%: the whole percent rounded down.
    {"RoundsDown",
     {{1, "Alfa"}, {2, "Bravo"}, {3, "Charlie"}},
     {{"1", "Alfa", "11", "A"}, {"2", "Bravo", "12", "B"}},
     "párosítva: 2 / 3 (66%)"},
    // A record in two complete rows is one paired record.
    {"PairedTwiceCountsOnce",
     {{1, "Alfa"}, {2, "Bravo"}},
     {{"1", "Alfa", "11", "A"}, {"1", "Alfa", "12", "B"}, {"2", "Bravo", "0", "<NULL>"}},
     "párosítva: 1 / 2 (50%)"},
    {"AllPaired", {{1, "Alfa"}}, {{"1", "Alfa", "11", "A"}}, "párosítva: 1 / 1 (100%)"},
};

class ProgressCases : public testing::TestWithParam<std::tuple<std::string, ProgressCase>> {};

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
    EXPECT_EQ(progressText(w), "párosítva: 0 / 1 (0%)"); // the item page is in front at start
    clickTab(w, 1);
    EXPECT_EQ(progressText(w), "párosítva: 0 / 4 (0%)");

    clickName(w, partner.billingGrid, "P1");
    clickName(w, partner.logisticsGrid, "P11 L");
    w.click(partner.pairButton);
    ASSERT_TRUE(w.failures().isEmpty()) << w.failures().join('\n').toStdString();
    EXPECT_EQ(progressText(w), "párosítva: 1 / 4 (25%)");

    clickTab(w, 0);
    EXPECT_EQ(progressText(w), "párosítva: 0 / 1 (0%)");
    clickName(w, item.billingGrid, "T1");
    clickName(w, item.logisticsGrid, "T1 L");
    w.click(item.pairButton);
    EXPECT_EQ(progressText(w), "párosítva: 1 / 1 (100%)");

    // Another session pairs P2; the next refresh cycle shows it.
    RawSession other(db);
    other.exec("INSERT INTO partner_kodok VALUES (2, 'P2', 12, 'P12 L')");
    clickTab(w, 1);
    EXPECT_EQ(progressText(w), "párosítva: 1 / 4 (25%)");
    w.refresh();
    EXPECT_EQ(progressText(w), "párosítva: 2 / 4 (50%)");
    EXPECT_TRUE(w.failures().isEmpty()) << w.failures().join('\n').toStdString();
}

} // namespace
