// Decisions about single records in the real window: "nincs párja" and "később" stored through
// the one write operation, marked in the lists of this window and of another one within a second,
// taken back by Ctrl+Z like a pairing; a "nincs párja" record paired only after a question, the
// pairing taking the decision away; "nincs párja" records never offered as sure or likely pairs;
// without the decisions table a clear message and nothing else changed.

#include "../pairing/MappingDump.h"
#include "SurePairsDriver.h"

#include "db/Errors.h"
#include "pairing/DecisionMarks.h"
#include "pairing/DecisionWrite.h"
#include "pairing/PairingEvents.h"
#include "pairing/SurePairFinder.h"
#include "pairing/Workspace.h"

#include <QColor>

using namespace testsupport;
using namespace pairingtest;

namespace {

const Ws& ws()
{
    return partnerWs();
}

void seed(const TestDatabase& db)
{
    for (auto [k, n] : std::vector<std::pair<int, const char*>>{{1, "Alfa Kft"}, {2, "Beta Bt"}, {3, "Gamma Zrt"}})
        addRecord(db, ws(), 3, k, QString::fromUtf8(n));
    for (auto [k, n] :
         std::vector<std::pair<int, const char*>>{{101, "Alfa Kft"}, {102, "Beta Bt"}, {103, "Gamma Zrt"}})
        addRecord(db, ws(), 4, k, QString::fromUtf8(n));
}

Workspace& partners(WindowFixture& w)
{
    return w.form().workspace(WorkspaceKind::Partner);
}

// The decision rows as "side:code:key", ordered.
QStringList decisionRows(const TestDatabase& db)
{
    QStringList out;
    for (
        const QStringList& r : db.rows(QStringLiteral(
            "SELECT oldal || ':' || kod || ':' || dontes FROM parositas_dontes WHERE munkater = 'partner' ORDER BY 1")))
        out << r.first();
    return out;
}

// How a list's row shows one record: its background colour (invalid: none) and its tool tip.
struct Look {
    QColor background;
    QString toolTip;
};

Look lookOf(WindowFixture& w, const QString& gridName, const QString& name)
{
    const DBGrid* g = grid(w, gridName);
    const int row = rowOf(w, gridName, name);
    EXPECT_GE(row, 0) << name.toStdString();
    const QModelIndex index = g->model()->index(row, column(g, QStringLiteral("nev")));
    Look look;
    const QVariant brush = index.data(Qt::BackgroundRole);
    if (brush.isValid()) look.background = brush.value<QBrush>().color();
    look.toolTip = index.data(Qt::ToolTipRole).toString();
    return look;
}

bool showsDecision(WindowFixture& w, const QString& gridName, const QString& name, std::optional<DecisionKind> kind)
{
    const Look look = lookOf(w, gridName, name);
    if (!kind) return !look.background.isValid() && look.toolTip.isEmpty();
    return look.background == DecisionMarks::background(*kind) && look.toolTip == DecisionMarks::toolTip(*kind);
}

// Ctrl+Z in the main window's mapping grid, no question expected.
void pressCtrlZ(WindowFixture& w)
{
    w.form().activateWindow();
    (void)QTest::qWaitForWindowActive(&w.form(), 2000);
    grid(w, ws().mappingGrid)->setFocus();
    QTest::keyClick(grid(w, ws().mappingGrid), Qt::Key_Z, Qt::ControlModifier);
    QApplication::processEvents();
}

// Within a second, as the other operators' pairings are.
bool withinASecond(const std::function<bool()>& done)
{
    return QTest::qWaitFor(done, 1000);
}

class DecisionInWindow : public testing::TestWithParam<DecisionKind> {};

// Each kind stored with the operator and the record's name, marked in both windows without the
// lists changing, replaced by a second decision, and taken back by Ctrl+Z one by one.
TEST_P(DecisionInWindow, StoredMarkedInASecondWindowAndTakenBackByCtrlZ)
{
    const DecisionKind kind = GetParam();
    const DecisionKind other = kind == DecisionKind::NoCounterpart ? DecisionKind::Later : DecisionKind::NoCounterpart;
    TestDatabase db;
    prepareJournal(db);
    seed(db);
    WindowFixture a(db);
    WindowFixture b(db);
    const QStringList billingBefore = a.gridColumn(ws().billingGrid, QStringLiteral("nev"));
    std::vector<DecisionEvent> heardInB;
    partners(b).whenDecisionChanged(&b.form(), [&](const DecisionEvent& e) { heardInB.push_back(e); });
    clickName(a, ws().billingGrid, QStringLiteral("Gamma Zrt"));

    partners(a).decide(Side::Billing, 2, kind);
    const QString key = storedKey(kind);
    EXPECT_EQ(decisionRows(db), QStringList{"3:2:" + key});
    EXPECT_EQ(db.rows(QStringLiteral("SELECT nev FROM parositas_dontes")), QList<QStringList>{{"Beta Bt"}});
    EXPECT_EQ(partners(a).decisionOf(Side::Billing, 2), kind);
    EXPECT_EQ(partners(a).decisionOf(Side::Billing, 1), std::nullopt);
    // The record keeps its place, and the current row stays where it was.
    EXPECT_EQ(a.gridColumn(ws().billingGrid, QStringLiteral("nev")), billingBefore);
    EXPECT_EQ(currentName(a, ws().billingGrid), QStringLiteral("Gamma Zrt"));
    EXPECT_TRUE(showsDecision(a, ws().billingGrid, QStringLiteral("Beta Bt"), kind));
    EXPECT_TRUE(showsDecision(a, ws().billingGrid, QStringLiteral("Alfa Kft"), std::nullopt));
    // The decision's own look, not the grey of a record paired elsewhere.
    EXPECT_FALSE(
        lookOf(a, ws().billingGrid, QStringLiteral("Beta Bt")).toolTip.contains(QStringLiteral("párosította")));
    EXPECT_TRUE(withinASecond([&] { return showsDecision(b, ws().billingGrid, QStringLiteral("Beta Bt"), kind); }));
    EXPECT_EQ(partners(b).decisionOf(Side::Billing, 2), kind);
    ASSERT_EQ(heardInB.size(), 1u);
    EXPECT_FALSE(heardInB[0].own);
    EXPECT_EQ(b.gridColumn(ws().billingGrid, QStringLiteral("nev")), billingBefore);

    // A second decision replaces the first; a logistics record is decided alike.
    partners(a).decide(Side::Billing, 2, other);
    partners(a).decide(Side::Logistics, 103, kind);
    EXPECT_EQ(decisionRows(db), QStringList({"3:2:" + storedKey(other), "4:103:" + key}));
    EXPECT_TRUE(withinASecond([&] {
        return showsDecision(b, ws().billingGrid, QStringLiteral("Beta Bt"), other) &&
               showsDecision(b, ws().logisticsGrid, QStringLiteral("Gamma Zrt"), kind);
    }));

    // Ctrl+Z takes back the newest decision first, then puts the replaced one back as it was.
    const auto stored = db.rows(QStringLiteral("SELECT to_jsonb(d)::text FROM parositas_dontes d WHERE kod = 2"));
    pressCtrlZ(a);
    EXPECT_EQ(decisionRows(db), QStringList{"3:2:" + storedKey(other)});
    EXPECT_EQ(db.rows(QStringLiteral("SELECT to_jsonb(d)::text FROM parositas_dontes d WHERE kod = 2")), stored);
    pressCtrlZ(a);
    EXPECT_EQ(decisionRows(db), QStringList{"3:2:" + key});
    EXPECT_TRUE(showsDecision(a, ws().billingGrid, QStringLiteral("Beta Bt"), kind));
    pressCtrlZ(a);
    EXPECT_TRUE(decisionRows(db).isEmpty());
    EXPECT_EQ(partners(a).decisionOf(Side::Billing, 2), std::nullopt);
    EXPECT_TRUE(showsDecision(a, ws().billingGrid, QStringLiteral("Beta Bt"), std::nullopt));
    EXPECT_TRUE(withinASecond([&] {
        return showsDecision(b, ws().billingGrid, QStringLiteral("Beta Bt"), std::nullopt) &&
               showsDecision(b, ws().logisticsGrid, QStringLiteral("Gamma Zrt"), std::nullopt);
    }));
    EXPECT_EQ(partners(b).decisionOf(Side::Logistics, 103), std::nullopt);
    EXPECT_TRUE(a.failures().isEmpty()) << a.failures().join('\n').toStdString();
    // The mapping table never changed.
    EXPECT_TRUE(mappingTable(db, ws()).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Kinds, DecisionInWindow, testing::Values(DecisionKind::NoCounterpart, DecisionKind::Later),
                         [](const auto& info) {
                             return std::string(info.param == DecisionKind::NoCounterpart ? "NoCounterpart" : "Later");
                         });

// A record another operator paired meanwhile is not decided: the window is told, nothing stored.
TEST(DecisionRefused, ARecordNoLongerListedIsNotDecided)
{
    TestDatabase db;
    prepareJournal(db);
    seed(db);
    WindowFixture w(db);
    addMapping(db, ws(), {"2", "Beta Bt", "102", "Beta Bt"});
    try {
        partners(w).decide(Side::Billing, 2, DecisionKind::NoCounterpart);
        ADD_FAILURE() << "decided a paired record";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("már nincs a listájában"))) << e.message().toStdString();
    }
    EXPECT_TRUE(decisionRows(db).isEmpty());
    EXPECT_EQ(partners(w).decisionOf(Side::Billing, 2), std::nullopt);
}

// Pairing a "nincs párja" record asks first ("Nem" by default); "Nem" leaves everything, "Igen"
// pairs and takes the decision away in the same transaction, and Ctrl+Z brings both back.
TEST(DecisionAndPairing, PairingANoCounterpartRecordAsksAndRemovesTheDecision)
{
    TestDatabase db;
    prepareJournal(db);
    seed(db);
    WindowFixture w(db);
    WindowFixture other(db);
    partners(w).decide(Side::Logistics, 101, DecisionKind::NoCounterpart);
    const auto decided = db.rows(QStringLiteral("SELECT to_jsonb(d)::text FROM parositas_dontes d"));
    ASSERT_TRUE(withinASecond([&] { return partners(other).decisionOf(Side::Logistics, 101).has_value(); }));

    clickName(w, ws().billingGrid, QStringLiteral("Alfa Kft"));
    clickName(w, ws().logisticsGrid, QStringLiteral("Alfa Kft"));
    auto no = WindowFixture::answerNextMessageBox(QMessageBox::No);
    w.click(ws().pairButton);
    ASSERT_TRUE(no->seen);
    EXPECT_TRUE(no->text.contains(QStringLiteral("\u201EAlfa Kft\u201D (logisztikai, kód: 101)")))
        << no->text.toStdString();
    EXPECT_TRUE(no->text.contains(QStringLiteral("\u201Enincs párja\u201D")));
    EXPECT_TRUE(no->text.contains(QStringLiteral("Mégis párosítja?")));
    EXPECT_EQ(no->defaultButtonText, QStringLiteral("&Nem"));
    EXPECT_TRUE(mappingTable(db, ws()).isEmpty());
    EXPECT_EQ(db.rows(QStringLiteral("SELECT to_jsonb(d)::text FROM parositas_dontes d")), decided);

    clickName(w, ws().billingGrid, QStringLiteral("Alfa Kft"));
    clickName(w, ws().logisticsGrid, QStringLiteral("Alfa Kft"));
    auto yes = WindowFixture::answerNextMessageBox(QMessageBox::Yes);
    w.click(ws().pairButton);
    ASSERT_TRUE(yes->seen);
    EXPECT_EQ(mappingTable(db, ws()), QStringList{stored(ws(), 1, "Alfa Kft", 101, "Alfa Kft")});
    EXPECT_TRUE(decisionRows(db).isEmpty());
    EXPECT_EQ(partners(w).decisionOf(Side::Logistics, 101), std::nullopt);
    EXPECT_TRUE(withinASecond([&] { return !partners(other).decisionOf(Side::Logistics, 101).has_value(); }));

    // A record with no decision is paired without a question.
    clickName(w, ws().billingGrid, QStringLiteral("Beta Bt"));
    clickName(w, ws().logisticsGrid, QStringLiteral("Beta Bt"));
    w.click(ws().pairButton);
    EXPECT_EQ(mappingTable(db, ws()).size(), 2);

    // Ctrl+Z: the last pairing first, then the pairing with its decision back as it was.
    pressCtrlZ(w);
    pressCtrlZ(w);
    EXPECT_TRUE(mappingTable(db, ws()).isEmpty());
    EXPECT_EQ(db.rows(QStringLiteral("SELECT to_jsonb(d)::text FROM parositas_dontes d")), decided);
    EXPECT_EQ(partners(w).decisionOf(Side::Logistics, 101), DecisionKind::NoCounterpart);
    EXPECT_TRUE(withinASecond([&] { return partners(other).decisionOf(Side::Logistics, 101).has_value(); }));
    EXPECT_TRUE(w.failures().isEmpty()) << w.failures().join('\n').toStdString();
}

// "nincs párja" records are never offered in bulk: neither as sure pairs (Ctrl+B) nor among the
// records the likely search reads; a "később" record still is.
TEST(DecisionAndBulk, NoCounterpartRecordsAreNeverOfferedInBulk)
{
    TestDatabase db;
    prepareJournal(db);
    seed(db);
    WindowFixture w(db);
    partners(w).decide(Side::Billing, 1, DecisionKind::NoCounterpart);
    partners(w).decide(Side::Logistics, 102, DecisionKind::NoCounterpart);
    partners(w).decide(Side::Billing, 3, DecisionKind::Later);

    SurePairsDialog* d = openWithCtrlB(w, ws());
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !listed(d).isEmpty(); }, 10000));
    EXPECT_EQ(listed(d), QStringList{"3-103"});
    d->close();

    const SurePairFinder::Found found = SurePairFinder::findWithRecords(*w.form().ZConnection1, partnerWorkspace());
    std::vector<int> billing, logistics;
    for (const SureRecord& r : found.billing.records) billing.push_back(r.code);
    for (const SureRecord& r : found.logistics.records) logistics.push_back(r.code);
    std::sort(billing.begin(), billing.end());
    std::sort(logistics.begin(), logistics.end());
    EXPECT_EQ(billing, (std::vector<int>{2, 3}));
    EXPECT_EQ(logistics, (std::vector<int>{101, 103}));
}

// What changed between the search and the write is seen under the batch's locks: a record
// decided "nincs párja" since (by another operator or by this window) and a record renamed since
// are skipped and named in the report, the rest of the batch is written, and the "később" of a
// record paired in bulk goes in the same transaction; Ctrl+Z brings it back exactly.
TEST(DecisionAndBulk, ABatchSkipsWhatWasDecidedOrRenamedSinceAndTakesTheLaterAlong)
{
    TestDatabase db;
    prepareJournal(db);
    seed(db);
    addRecord(db, ws(), 3, 4, QStringLiteral("Delta Kft"));
    addRecord(db, ws(), 4, 104, QStringLiteral("Delta Kft"));
    addRecord(db, ws(), 3, 5, QStringLiteral("Epszilon Bt"));
    addRecord(db, ws(), 4, 105, QStringLiteral("Epszilon Bt"));
    WindowFixture w(db);
    partners(w).decide(Side::Billing, 3, DecisionKind::Later);
    const QList<QStringList> later = db.rows(QStringLiteral("SELECT to_jsonb(d)::text FROM parositas_dontes d"));

    SurePairsDialog* d = openWithCtrlB(w, ws());
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(listed(d), QStringList({"1-101", "2-102", "4-104", "5-105", "3-103"}));
    RawSession other(db);
    other.exec("INSERT INTO parositas_dontes (munkater, oldal, kod, dontes, nev) "
               "VALUES ('partner', 3, 1, 'nincs_parja', 'Alfa Kft')");
    partners(w).decide(Side::Logistics, 102, DecisionKind::NoCounterpart);
    other.exec("UPDATE partner_3 SET nev = 'Delta Bt' WHERE kod = 4");

    pressCtrlReturn(d);
    const QString report = reportOf(d);
    EXPECT_TRUE(report.startsWith(QStringLiteral("2 pár beírva; 3 kihagyva ("))) << report.toStdString();
    EXPECT_TRUE(report.endsWith(QStringLiteral(
        "\nKihagyott párok:\n"
        "  1 \u201EAlfa Kft\u201D \u2013 101 \u201EAlfa Kft\u201D: a számlázó rekordról azóta \u201Enincs "
        "párja\u201D döntés született\n"
        "  2 \u201EBeta Bt\u201D \u2013 102 \u201EBeta Bt\u201D: a logisztikai rekordról azóta \u201Enincs "
        "párja\u201D döntés született\n"
        "  4 \u201EDelta Kft\u201D \u2013 104 \u201EDelta Kft\u201D: azóta átírták")))
        << report.toStdString();
    EXPECT_EQ(mappingTable(db, ws()), QStringList({stored(ws(), 3, "Gamma Zrt", 103, "Gamma Zrt"),
                                                   stored(ws(), 5, "Epszilon Bt", 105, "Epszilon Bt")}));
    // The "később" of Gamma went with its pair; the other decisions stay.
    EXPECT_EQ(decisionRows(db), QStringList({"3:1:nincs_parja", "4:102:nincs_parja"}));
    EXPECT_TRUE(withinASecond([&] { return !partners(w).decisionOf(Side::Billing, 3).has_value(); }));
    d->close();
    QApplication::processEvents();

    // Ctrl+Z takes the batch back, and the "később" is there again as it was.
    auto seen = ctrlZInMainWindow(w, ws());
    ASSERT_TRUE(seen->seen);
    EXPECT_TRUE(mappingTable(db, ws()).isEmpty());
    EXPECT_EQ(db.rows(QStringLiteral("SELECT to_jsonb(d)::text FROM parositas_dontes d WHERE oldal = 3 AND kod = 3")),
              later);
    EXPECT_EQ(decisionRows(db), QStringList({"3:1:nincs_parja", "3:3:kesobb", "4:102:nincs_parja"}));
    EXPECT_EQ(partners(w).decisionOf(Side::Billing, 3), DecisionKind::Later);
    EXPECT_TRUE(w.failures().isEmpty()) << w.failures().join('\n').toStdString();
}

// Without the decisions table a decision says so and how to get the table; the lists, the
// pairing and the sure pairs work as before.
TEST(DecisionWithoutTable, TheDecisionSaysHowToGetTheTableAndNothingElseChanges)
{
    TestDatabase db;
    seed(db);
    WindowFixture w(db);
    const QStringList before = w.gridColumn(ws().billingGrid, QStringLiteral("nev"));
    try {
        partners(w).decide(Side::Billing, 2, DecisionKind::NoCounterpart);
        ADD_FAILURE() << "decided without the table";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), DecisionWrite::noTableText());
        EXPECT_TRUE(e.message().contains(QStringLiteral("tools/prepare-database.sh")));
    }
    EXPECT_EQ(db.rows(QStringLiteral("SELECT to_regclass('parositas_dontes') IS NULL")), QList<QStringList>{{"t"}});
    EXPECT_EQ(partners(w).decisionOf(Side::Billing, 2), std::nullopt);
    EXPECT_EQ(w.gridColumn(ws().billingGrid, QStringLiteral("nev")), before);
    EXPECT_TRUE(showsDecision(w, ws().billingGrid, QStringLiteral("Beta Bt"), std::nullopt));
    // The mapping view is shown again.
    EXPECT_TRUE(w.form().ZQuery_partner->Active());

    clickName(w, ws().billingGrid, QStringLiteral("Beta Bt"));
    clickName(w, ws().logisticsGrid, QStringLiteral("Beta Bt"));
    w.click(ws().pairButton);
    EXPECT_EQ(mappingTable(db, ws()), QStringList{stored(ws(), 2, "Beta Bt", 102, "Beta Bt")});
    SurePairsDialog* d = openWithCtrlB(w, ws());
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !listed(d).isEmpty(); }, 10000));
    EXPECT_EQ(listed(d), QStringList({"1-101", "3-103"}));
    d->close();
    EXPECT_TRUE(w.failures().isEmpty()) << w.failures().join('\n').toStdString();
}

} // namespace
