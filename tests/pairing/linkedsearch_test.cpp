// The logistics side driving the billing search on a real window: Enter in the
// logistics box, the double click on the partner logistics grid, and automatic
// filtering on every move of the logistics grid's current row, each with the
// check box off and on, and how they end together with the other operations.

#include "PairingWindow.h"

#include <QCheckBox>

using namespace testsupport;
using namespace pairingtest;

namespace {

const QStringList kBillingNames{"Alfa", "Alma", "Beta", "Bor", "Cukor", "Dió"};
const QStringList kLogisticsNames{"Alfa", "Alma", "Beta", "Bor", "Cukor"};

void seedLists(const TestDatabase& db, const Ws& ws, bool withLogistics = true)
{
    for (int i = 0; i < kBillingNames.size(); ++i) addRecord(db, ws, 3, i + 1, kBillingNames[i]);
    if (withLogistics)
        for (int i = 0; i < kLogisticsNames.size(); ++i) addRecord(db, ws, 4, i + 11, kLogisticsNames[i]);
}

// The billing records a search for `text` lists, leaving out the paired ones.
QStringList billingMatching(const QString& text, const QStringList& paired = {})
{
    QStringList out;
    for (const QString& n : kBillingNames)
        if (n.startsWith(text, Qt::CaseInsensitive) && !paired.contains(n)) out << n;
    return out;
}

void setAutoFilter(WindowFixture& w, const Ws& ws, bool on)
{
    auto* box = w.control<QCheckBox>(ws.autoFilter);
    showPageOf(w, box);
    // On the indicator: the box reacts to clicks on its indicator and caption only.
    if (box->isChecked() != on) QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
    ASSERT_EQ(box->isChecked(), on);
}

// ---- the interplay table ------------------------------------------------------------

enum class Op { EnterLogistics, DoubleClick, MoveRows, EnterBilling, Clear, Refresh, Pair };

struct Interplay {
    const char* name;
    const char* ws; // the workspace the row belongs to
    Op op;
    QString boxOff, boxOn; // the billing search box afterwards ("Al" was typed, not searched)
    int opensOff, opensOn; // loads of the billing list
    QString logisticsBoxAfter;
    QStringList paired; // billing records paired by the operation
};

void PrintTo(const Interplay& c, std::ostream* os)
{
    *os << c.ws << " " << c.name;
}

const QString kPreset = QStringLiteral("Al");

const Interplay kInterplay[] = {
    {"EnterInLogisticsBox", "partner", Op::EnterLogistics, "B", "B", 1, 2, "B", {}},
    {"EnterInLogisticsBox", "tetel", Op::EnterLogistics, "B", "B", 1, 2, "B", {}},
    // The first click of the double click makes Alma current (a move), then the
    // logistics list is reloaded (with rows) and the billing list last.
    {"DoubleClickOnLogisticsGrid", "partner", Op::DoubleClick, "Alma", "Alma", 1, 3, "Alma", {}},
    // No double-click search in the item workspace: only the move of the first click.
    {"DoubleClickOnLogisticsGrid", "tetel", Op::DoubleClick, kPreset, "Alma", 0, 1, "", {}},
    {"ThreeDownArrows", "partner", Op::MoveRows, kPreset, "Bor", 0, 3, "", {}},
    {"ThreeDownArrows", "tetel", Op::MoveRows, kPreset, "Bor", 0, 3, "", {}},
    {"EnterInBillingBox", "partner", Op::EnterBilling, "Cu", "Cu", 1, 1, "", {}},
    {"EnterInBillingBox", "tetel", Op::EnterBilling, "Cu", "Cu", 1, 1, "", {}},
    {"ClearButton", "partner", Op::Clear, "", "Alfa", 1, 2, "", {}},
    {"ClearButton", "tetel", Op::Clear, "", "Alfa", 1, 2, "", {}},
    {"RefreshCycle", "partner", Op::Refresh, "", "Alfa", 1, 2, "", {}},
    {"RefreshCycle", "tetel", Op::Refresh, "", "Alfa", 1, 2, "", {}},
    // Alfa is paired with Alfa: the first logistics record still listed is Alma.
    {"PairingAction", "partner", Op::Pair, kPreset, "Alma", 1, 2, "", {"Alfa"}},
    {"PairingAction", "tetel", Op::Pair, kPreset, "Alma", 1, 2, "", {"Alfa"}},
};

class LinkedSearchInterplay : public testing::TestWithParam<std::tuple<Interplay, bool>> {};

TEST_P(LinkedSearchInterplay, BillingBoxEndsAsTheTableSays)
{
    const Interplay& c = std::get<0>(GetParam());
    const bool on = std::get<1>(GetParam());
    const Ws& ws = wsByKey(c.ws);
    TestDatabase db;
    seedLists(db, ws);
    WindowFixture w(db);
    setAutoFilter(w, ws, on);
    w.type(ws.billingBox, kPreset, false);
    ASSERT_TRUE(w.failures().isEmpty()) << w.failures().join('\n').toStdString();

    OpenCounter billingOpens(w.form().*ws.billingQuery);
    switch (c.op) {
    case Op::EnterLogistics: w.type(ws.logisticsBox, QStringLiteral("B"), true); break;
    case Op::DoubleClick: doubleClickRow(w, ws.logisticsGrid, 1); break;
    case Op::MoveRows:
        for (int i = 0; i < 3; ++i) pressKey(w, ws.logisticsGrid, Qt::Key_Down);
        break;
    case Op::EnterBilling: w.type(ws.billingBox, QStringLiteral("Cu"), true); break;
    case Op::Clear: w.click(ws.clearButton); break;
    case Op::Refresh: w.refresh(); break;
    case Op::Pair: w.click(ws.pairButton); break;
    }

    ASSERT_TRUE(w.failures().isEmpty()) << w.failures().join('\n').toStdString();
    const QString box = on ? c.boxOn : c.boxOff;
    EXPECT_EQ(boxText(w, ws.billingBox), box);
    EXPECT_EQ(billingOpens.count, on ? c.opensOn : c.opensOff);
    EXPECT_EQ(boxText(w, ws.logisticsBox), c.logisticsBoxAfter);
    // The last load of the billing list came after the last write into its box,
    // except where the box was only typed into and never searched.
    if (billingOpens.count > 0)
        EXPECT_EQ(w.gridColumn(ws.billingGrid, "nev"), billingMatching(box, c.paired));
    else
        EXPECT_EQ(w.gridColumn(ws.billingGrid, "nev"), kBillingNames);
}

INSTANTIATE_TEST_SUITE_P(, LinkedSearchInterplay, testing::Combine(testing::ValuesIn(kInterplay), testing::Bool()),
                         [](const auto& info) {
                             const Interplay& c = std::get<0>(info.param);
                             return std::string(c.ws) + "_" + c.name +
                                    (std::get<1>(info.param) ? "_AutoOn" : "_AutoOff");
                         });

// ---- empty lists and empty boxes ------------------------------------------------------

class LinkedSearchEmpty : public testing::TestWithParam<std::tuple<std::string, bool>> {
protected:
    const Ws& ws() const { return wsByKey(std::get<0>(GetParam())); }
    bool on() const { return std::get<1>(GetParam()); }
};

TEST_P(LinkedSearchEmpty, EnterWithAnEmptyLogisticsBoxShowsBothListsWhole)
{
    TestDatabase db;
    seedLists(db, ws());
    WindowFixture w(db);
    setAutoFilter(w, ws(), on());
    w.type(ws().logisticsBox, QStringLiteral("B"), true);
    ASSERT_EQ(boxText(w, ws().billingBox), QStringLiteral("B"));

    w.type(ws().logisticsBox, QString(), true);

    ASSERT_TRUE(w.failures().isEmpty()) << w.failures().join('\n').toStdString();
    EXPECT_EQ(boxText(w, ws().billingBox), QString());
    EXPECT_EQ(w.gridColumn(ws().billingGrid, "nev"), kBillingNames);
    EXPECT_EQ(w.gridColumn(ws().logisticsGrid, "nev"), kLogisticsNames);
}

TEST_P(LinkedSearchEmpty, ClearAndRefreshWithoutLogisticsRecordsLeaveTheBillingBoxEmpty)
{
    TestDatabase db;
    seedLists(db, ws(), false);
    WindowFixture w(db);
    setAutoFilter(w, ws(), on());

    w.type(ws().billingBox, kPreset, true);
    w.click(ws().clearButton);
    EXPECT_EQ(boxText(w, ws().billingBox), QString());
    EXPECT_EQ(w.gridColumn(ws().billingGrid, "nev"), kBillingNames);

    w.type(ws().billingBox, kPreset, true);
    w.refresh();
    EXPECT_EQ(boxText(w, ws().billingBox), QString());
    EXPECT_EQ(w.gridColumn(ws().billingGrid, "nev"), kBillingNames);
    EXPECT_TRUE(w.failures().isEmpty()) << w.failures().join('\n').toStdString();
}

// A logistics list opened without rows raises no after-scroll: the billing box keeps its text.
TEST_P(LinkedSearchEmpty, PairingThatEmptiesTheLogisticsListKeepsTheBillingBox)
{
    TestDatabase db;
    seedLists(db, ws());
    WindowFixture w(db);
    setAutoFilter(w, ws(), on());
    w.type(ws().logisticsBox, QStringLiteral("Alfa"), true);
    ASSERT_EQ(w.gridColumn(ws().logisticsGrid, "nev"), QStringList{"Alfa"});
    ASSERT_EQ(w.gridColumn(ws().billingGrid, "nev"), QStringList{"Alfa"});

    OpenCounter billingOpens(w.form().*ws().billingQuery);
    w.click(ws().pairButton);

    ASSERT_TRUE(w.failures().isEmpty()) << w.failures().join('\n').toStdString();
    EXPECT_EQ(boxText(w, ws().billingBox), QStringLiteral("Alfa"));
    EXPECT_EQ(billingOpens.count, 1);
    EXPECT_TRUE(w.gridColumn(ws().billingGrid, "nev").isEmpty());
    EXPECT_TRUE(w.gridColumn(ws().logisticsGrid, "nev").isEmpty());
}

TEST_P(LinkedSearchEmpty, CheckingTheBoxWaitsForTheNextMove)
{
    TestDatabase db;
    seedLists(db, ws());
    WindowFixture w(db);
    OpenCounter billingOpens(w.form().*ws().billingQuery);
    setAutoFilter(w, ws(), on());
    EXPECT_EQ(billingOpens.count, 0);
    EXPECT_EQ(boxText(w, ws().billingBox), QString());

    pressKey(w, ws().logisticsGrid, Qt::Key_Down);
    EXPECT_EQ(boxText(w, ws().billingBox), on() ? QStringLiteral("Alma") : QString());
    EXPECT_EQ(billingOpens.count, on() ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(, LinkedSearchEmpty, testing::Combine(testing::Values("partner", "tetel"), testing::Bool()),
                         [](const auto& info) {
                             return std::get<0>(info.param) + (std::get<1>(info.param) ? "_AutoOn" : "_AutoOff");
                         });

// ---- the double click on the partner logistics grid ---------------------------------------

class DoubleClickSearch : public testing::TestWithParam<bool> {};

TEST_P(DoubleClickSearch, OnAnEmptyGridEmptiesBothBoxesAndShowsBothListsWhole)
{
    const Ws& ws = partnerWs();
    TestDatabase db;
    seedLists(db, ws);
    WindowFixture w(db);
    setAutoFilter(w, ws, GetParam());
    w.type(ws.logisticsBox, QStringLiteral("zzz"), true);
    ASSERT_TRUE(w.gridColumn(ws.logisticsGrid, "nev").isEmpty());

    DBGrid* g = grid(w, ws.logisticsGrid);
    doubleClickAt(w, ws.logisticsGrid, g->viewport()->rect().center());

    ASSERT_TRUE(w.failures().isEmpty()) << w.failures().join('\n').toStdString();
    EXPECT_EQ(boxText(w, ws.logisticsBox), QString());
    EXPECT_EQ(boxText(w, ws.billingBox), QString());
    EXPECT_EQ(w.gridColumn(ws.logisticsGrid, "nev"), kLogisticsNames);
    EXPECT_EQ(w.gridColumn(ws.billingGrid, "nev"), kBillingNames);
}

// The clicked name goes whole into both boxes: the lists then hold the names that begin
// with it, in any letter case, and the logistics list's first row is current.
TEST_P(DoubleClickSearch, CarriesTheWholeNameUnchanged)
{
    const Ws& ws = partnerWs();
    TestDatabase db;
    const QStringList billing{"o'hara 5%_x kft", "O'HARA 5%_X KFT 2", "O'Hara", "Ohara 5%_x Kft"};
    const QStringList logistics{"O'Hara 5%_x Kft", "Zeta"};
    for (int i = 0; i < billing.size(); ++i) addRecord(db, ws, 3, i + 1, billing[i]);
    for (int i = 0; i < logistics.size(); ++i) addRecord(db, ws, 4, i + 11, logistics[i]);
    WindowFixture w(db);
    setAutoFilter(w, ws, GetParam());

    doubleClickRow(w, ws.logisticsGrid, rowOf(w, ws.logisticsGrid, logistics[0]));

    ASSERT_TRUE(w.failures().isEmpty()) << w.failures().join('\n').toStdString();
    EXPECT_EQ(boxText(w, ws.logisticsBox), logistics[0]);
    EXPECT_EQ(boxText(w, ws.billingBox), logistics[0]);
    EXPECT_EQ(w.gridColumn(ws.logisticsGrid, "nev"), QStringList{logistics[0]});
    EXPECT_EQ(currentName(w, ws.logisticsGrid), logistics[0]);
    QStringList shown = w.gridColumn(ws.billingGrid, "nev");
    shown.sort();
    EXPECT_EQ(shown, (QStringList{"O'HARA 5%_X KFT 2", "o'hara 5%_x kft"}));
}

INSTANTIATE_TEST_SUITE_P(, DoubleClickSearch, testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "AutoOn" : "AutoOff"); });

// ---- every kind of move of the logistics grid's current row -------------------------------

enum class Move { ClickRow2, ClickSameRow, Down, Up, PageDown, WheelDown, WheelUp, WheelUpTwoNotches, PageUp };

struct MoveStep {
    Move move;
    const char* current; // the logistics row current afterwards
    int reloads;         // loads of the billing list with the box on
};

// Applied in this order, each from where the one before left the grid.
const MoveStep kMoves[] = {
    {Move::ClickRow2, "Beta", 1}, {Move::ClickSameRow, "Beta", 0},      {Move::Down, "Bor", 1},
    {Move::Up, "Beta", 1},        {Move::PageDown, "Cukor", 1},         {Move::WheelDown, "Cukor", 0},
    {Move::WheelUp, "Bor", 1},    {Move::WheelUpTwoNotches, "Alma", 2}, {Move::PageUp, "Alfa", 1},
};

class LogisticsGridMoves : public testing::TestWithParam<std::tuple<std::string, bool>> {};

TEST_P(LogisticsGridMoves, EachMoveRaisesOneAfterScrollAndAClickOnTheCurrentRowNone)
{
    const Ws& ws = wsByKey(std::get<0>(GetParam()));
    const bool on = std::get<1>(GetParam());
    TestDatabase db;
    seedLists(db, ws);
    WindowFixture w(db);
    setAutoFilter(w, ws, on);
    OpenCounter billingOpens(w.form().*ws.billingQuery);

    for (const MoveStep& step : kMoves) {
        SCOPED_TRACE(step.current);
        const int before = billingOpens.count;
        switch (step.move) {
        case Move::ClickRow2:
        case Move::ClickSameRow: clickRow(w, ws.logisticsGrid, 2); break;
        case Move::Down: pressKey(w, ws.logisticsGrid, Qt::Key_Down); break;
        case Move::Up: pressKey(w, ws.logisticsGrid, Qt::Key_Up); break;
        case Move::PageDown: pressKey(w, ws.logisticsGrid, Qt::Key_PageDown); break;
        case Move::PageUp: pressKey(w, ws.logisticsGrid, Qt::Key_PageUp); break;
        case Move::WheelDown: turnWheel(w, ws.logisticsGrid, -1); break;
        case Move::WheelUp: turnWheel(w, ws.logisticsGrid, 1); break;
        case Move::WheelUpTwoNotches: turnWheel(w, ws.logisticsGrid, 2); break;
        }
        EXPECT_EQ(currentName(w, ws.logisticsGrid), QString::fromUtf8(step.current));
        EXPECT_EQ((w.form().*ws.logisticsQuery)->FieldAsString(QStringLiteral("nev")), QString::fromUtf8(step.current));
        EXPECT_EQ(billingOpens.count - before, on ? step.reloads : 0);
        EXPECT_EQ(boxText(w, ws.billingBox), on ? QString::fromUtf8(step.current) : QString());
    }
    EXPECT_TRUE(w.failures().isEmpty()) << w.failures().join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(, LogisticsGridMoves, testing::Combine(testing::Values("partner", "tetel"), testing::Bool()),
                         [](const auto& info) {
                             return std::get<0>(info.param) + (std::get<1>(info.param) ? "_AutoOn" : "_AutoOff");
                         });

} // namespace
