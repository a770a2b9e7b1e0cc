// Two operators on one server, each with a window of its own on its own
// connection: a pairing made from a list loaded before the other operator's
// pairing must not delete that fresh pair unseen.

#include "PairingWindow.h"

#include "db/TZConnection.h"

using namespace testsupport;
using namespace pairingtest;

namespace {

struct Rec {
    int kod;
    QString name;
};

const std::vector<Rec> kBilling{{4, "Delta"}, {5, "Echo"}, {6, "Foxtrot"}};
const std::vector<Rec> kLogistics{{103, "Charlie L"}, {104, "Delta L"}, {105, "Echo L"}, {106, "Foxtrot L"}};

QString nameOf(const std::vector<Rec>& recs, int kod)
{
    for (const Rec& r : recs)
        if (r.kod == kod) return r.name;
    return {};
}

void seed(const TestDatabase& db, const Ws& ws, const std::vector<MapRow>& mapping)
{
    for (const Rec& r : kBilling) addRecord(db, ws, 3, r.kod, r.name);
    for (const Rec& r : kLogistics) addRecord(db, ws, 4, r.kod, r.name);
    for (const MapRow& m : mapping) addMapping(db, ws, m);
}

QStringList sorted(QStringList l)
{
    l.sort();
    return l;
}

void pairIn(WindowFixture& w, const Ws& ws, int k3, int k4)
{
    clickName(w, ws.billingGrid, nameOf(kBilling, k3));
    clickName(w, ws.logisticsGrid, nameOf(kLogistics, k4));
    w.click(ws.pairButton);
}

struct Pair {
    int k3, k4;
};

struct ConflictCase {
    const char* name;
    std::vector<MapRow> mapping;  // before both windows load their lists
    std::vector<Pair> first;      // what the first operator pairs afterwards
    Pair second;                  // what the second operator then pairs from its older lists
    QStringList refusalNames;     // the refusal names these as the records' partners now; empty: not refused
    std::vector<Pair> tableAfter; // the stored pairs afterwards (seeded rows that stay: keptRows)
    std::vector<MapRow> keptRows;
};

void PrintTo(const ConflictCase& c, std::ostream* os)
{
    *os << c.name;
}

const ConflictCase kConflictCases[] = {
    // The road of two operators: A pairs 4 with 104, B's lists still show 4 and B pairs it with 106.
    {"SameBillingRecord", {}, {{4, 104}}, {4, 106}, {"„Delta L” (104)"}, {{4, 104}}, {}},
    {"SameLogisticsRecord", {}, {{4, 104}}, {5, 104}, {"„Delta” (4)"}, {{4, 104}}, {}},
    {"BothRecords", {}, {{4, 104}, {5, 106}}, {4, 106}, {"„Delta L” (104)", "„Echo” (5)"}, {{4, 104}, {5, 106}}, {}},
    // Still listed through its half-filled row: re-paired away from its old partner as ever.
    {"StillListedRecordRepaired",
     {{"4", "Delta", "0", "<NULL>"}, {"4", "Delta", "103", "Charlie L"}},
     {{5, 105}},
     {4, 106},
     {},
     {{5, 105}, {4, 106}},
     {}},
    // The first operator's pairing took 103's old row from under 4 without touching 4 itself.
    {"ListedRecordWhoseOldPartnerWasTaken",
     {{"4", "Delta", "0", "<NULL>"}, {"4", "Delta", "103", "Charlie L"}, {"0", "<NULL>", "103", "Charlie L"}},
     {{5, 103}},
     {4, 104},
     {},
     {{5, 103}, {4, 104}},
     {}},
};

class TwoOperators : public testing::TestWithParam<std::tuple<std::string, ConflictCase>> {};

TEST_P(TwoOperators, APairingFromAnOlderListNeverDeletesTheOthersFreshPair)
{
    const Ws& ws = wsByKey(std::get<0>(GetParam()));
    const ConflictCase& c = std::get<1>(GetParam());
    TestDatabase db;
    seed(db, ws, c.mapping);

    WindowFixture a(db);
    WindowFixture b(db); // receives the failures of both windows
    ASSERT_TRUE(b.failures().isEmpty()) << b.failures().join('\n').toStdString();
    for (const Pair& p : c.first) pairIn(a, ws, p.k3, p.k4);
    ASSERT_TRUE(b.failures().isEmpty()) << b.failures().join('\n').toStdString();
    const QStringList tableBefore = mappingTable(db, ws);
    const QStringList billingShown = b.gridColumn(ws.billingGrid, "nev"),
                      logisticsShown = b.gridColumn(ws.logisticsGrid, "nev");
    const QStringList mappingShown = b.gridColumn(ws.mappingGrid, "nev_3");
    const QString billingCount = b.label(ws.billingLabel), mappingCount = b.label(ws.mappingLabel);

    pairIn(b, ws, c.second.k3, c.second.k4);

    QStringList expected;
    for (const Pair& p : c.tableAfter)
        expected << stored(ws, p.k3, nameOf(kBilling, p.k3), p.k4, nameOf(kLogistics, p.k4));
    for (const MapRow& r : c.keptRows) expected << seeded(ws, r);
    EXPECT_EQ(mappingTable(db, ws), sorted(expected));
    EXPECT_FALSE(b.form().ZConnection1->inTransaction());

    if (c.refusalNames.isEmpty()) {
        EXPECT_TRUE(b.failures().isEmpty()) << b.failures().join('\n').toStdString();
        return;
    }
    EXPECT_EQ(mappingTable(db, ws), tableBefore);
    ASSERT_EQ(b.failures().size(), 1);
    const QString message = b.failures().first();
    for (const QString& partner : c.refusalNames) EXPECT_TRUE(message.contains(partner)) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("Nem történt párosítás"))) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("Töltse újra a listákat"))) << message.toStdString();
    // Nothing moved under the operator: the lists, the mapping grid and the counts are as they were.
    EXPECT_EQ(b.gridColumn(ws.billingGrid, "nev"), billingShown);
    EXPECT_EQ(b.gridColumn(ws.logisticsGrid, "nev"), logisticsShown);
    EXPECT_EQ(b.gridColumn(ws.mappingGrid, "nev_3"), mappingShown);
    EXPECT_EQ(b.label(ws.billingLabel), billingCount);
    EXPECT_EQ(b.label(ws.mappingLabel), mappingCount);
}

INSTANTIATE_TEST_SUITE_P(, TwoOperators,
                         testing::Combine(testing::Values("partner", "tetel"), testing::ValuesIn(kConflictCases)),
                         [](const auto& info) { return std::get<0>(info.param) + "_" + std::get<1>(info.param).name; });

class RemovedRecord : public testing::TestWithParam<std::string> {};

// Another operator deleted the billing record itself: the refusal says it is gone.
TEST_P(RemovedRecord, IsNotPairedAndTheRefusalSaysItLeftTheList)
{
    const Ws& ws = wsByKey(GetParam());
    TestDatabase db;
    seed(db, ws, {});
    WindowFixture w(db);
    db.exec(QStringLiteral("DELETE FROM %1 WHERE kod = 4").arg(ws.billingTable));

    pairIn(w, ws, 4, 104);

    EXPECT_TRUE(mappingTable(db, ws).isEmpty());
    ASSERT_EQ(w.failures().size(), 1);
    EXPECT_TRUE(w.failures().first().contains(QStringLiteral("„Delta” (4) már nem szerepel")))
        << w.failures().first().toStdString();
}

INSTANTIATE_TEST_SUITE_P(, RemovedRecord, testing::Values("partner", "tetel"),
                         [](const auto& info) { return info.param; });

} // namespace
