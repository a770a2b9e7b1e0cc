// The pair buttons of both workspaces on a real window over a real database:
// which mapping rows go and come, what the lists and the mapping grid show
// afterwards, the refusal without a selection, a failure after the deletions,
// a session lost in the middle, and two copies pairing the same code at once.

#include "PairingWindow.h"

#include "db/TZConnection.h"
#include "db/TZQuery.h"
#include "db/Win1250.h"
#include "pairing/PairingAction.h"
#include "pairing/QueryTemplates.h"
#include "pairing/Workspace.h"
#include "pairing/WorkspaceSpec.h"
#include "support/ServerLog.h"

#include <ostream>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <thread>

using namespace testsupport;
using namespace pairingtest;

namespace {

QStringList sorted(QStringList l)
{
    l.sort();
    return l;
}

struct Rec {
    int kod;
    QString name;
};

const std::vector<Rec> kBilling{{1, "Alfa"}, {2, "Bravo"}, {3, "Charlie"}};
const std::vector<Rec> kLogistics{{11, "Alfa L"}, {12, "Bravo L"}, {13, "Charlie L"}};

void seed(const TestDatabase& db, const Ws& ws, const std::vector<Rec>& billing, const std::vector<Rec>& logistics,
          const std::vector<MapRow>& mapping)
{
    for (const Rec& r : billing) addRecord(db, ws, 3, r.kod, r.name);
    for (const Rec& r : logistics) addRecord(db, ws, 4, r.kod, r.name);
    for (const MapRow& m : mapping) addMapping(db, ws, m);
}

QString nameOf(const std::vector<Rec>& recs, int kod)
{
    for (const Rec& r : recs)
        if (r.kod == kod) return r.name;
    return {};
}

const Ws& wsOf(const std::string& key)
{
    return wsByKey(key);
}

std::string plainName(const testing::TestParamInfo<std::string>& info)
{
    return info.param;
}

// ---- the pairing edge cases, both workspaces ---------------------------------------

struct PairCase {
    const char* name;
    std::vector<Rec> extraBilling, extraLogistics; // besides kBilling and kLogistics
    std::vector<MapRow> mapping;
    int k3, k4;                               // the pair the operator selects
    QStringList billingAfter, logisticsAfter; // the lists afterwards
    int billingDrop, logisticsDrop;           // how much each count label drops
    std::vector<MapRow> kept;                 // seeded mapping rows that stay
    bool allRows;                             // view mode all rows instead of unpaired only
    int mappingCount;                         // the mapping count label afterwards
};

void PrintTo(const PairCase& c, std::ostream* os)
{
    *os << c.name;
}

const PairCase kPairCases[] = {
    {"EachListedOnce", {}, {}, {}, 1, 11, {"Bravo", "Charlie"}, {"Bravo L", "Charlie L"}, 1, 1, {}, false, 0},
    {"BillingRecordListedTwice",
     {},
     {},
     {{"1", "Alfa", "0", "<NULL>"}, {"1", "Alfa", "<NULL>", "<NULL>"}},
     1,
     11,
     {"Bravo", "Charlie"},
     {"Bravo L", "Charlie L"},
     2,
     1,
     {},
     false,
     0},
    {"XRepairedAwayFromZ",
     {},
     {},
     {{"1", "Alfa", "0", "<NULL>"}, {"1", "Alfa", "13", "Charlie L"}},
     1,
     11,
     {"Bravo", "Charlie"},
     {"Bravo L", "Charlie L"},
     1,
     0,
     {},
     false,
     0},
    {"YRepairedAwayFromW",
     {},
     {},
     {{"0", "<NULL>", "11", "Alfa L"}, {"2", "Bravo", "11", "Alfa L"}},
     1,
     11,
     {"Bravo", "Charlie"},
     {"Bravo L", "Charlie L"},
     0,
     1,
     {},
     false,
     0},
    {"ApostropheAndPercentStoredExactly",
     {{4, "O'Brien 100% _x"}},
     {{14, "D'Arc 50%' Kft"}},
     {{"3", "Charlie", "13", "Charlie L"}, {"2", "Bravo", "0", "<NULL>"}},
     4,
     14,
     {"Alfa", "Bravo"},
     {"Alfa L", "Bravo L"},
     1,
     1,
     {{"3", "Charlie", "13", "Charlie L"}, {"2", "Bravo", "0", "<NULL>"}},
     true,
     2},
};

class PairingCases : public testing::TestWithParam<std::tuple<std::string, PairCase>> {};

TEST_P(PairingCases, StoresThePairAndReloadsTheLists)
{
    const Ws& ws = wsOf(std::get<0>(GetParam()));
    const PairCase& c = std::get<1>(GetParam());
    std::vector<Rec> billing = kBilling, logistics = kLogistics;
    billing.insert(billing.end(), c.extraBilling.begin(), c.extraBilling.end());
    logistics.insert(logistics.end(), c.extraLogistics.begin(), c.extraLogistics.end());
    TestDatabase db;
    seed(db, ws, billing, logistics, c.mapping);

    WindowFixture w(db);
    if (c.allRows) {
        w.click(ws.allRowsButton);
        w.refresh();
    }
    ASSERT_TRUE(w.failures().isEmpty()) << w.failures().join('\n').toStdString();
    const int billingBefore = w.label(ws.billingLabel).toInt();
    const int logisticsBefore = w.label(ws.logisticsLabel).toInt();
    const QString n3 = nameOf(billing, c.k3), n4 = nameOf(logistics, c.k4);

    clickName(w, ws.billingGrid, n3);
    clickName(w, ws.logisticsGrid, n4);
    w.click(ws.pairButton);

    ASSERT_TRUE(w.failures().isEmpty()) << w.failures().join('\n').toStdString();
    QStringList expected{stored(ws, c.k3, n3, c.k4, n4)};
    for (const MapRow& r : c.kept) expected << seeded(ws, r);
    EXPECT_EQ(mappingTable(db, ws), sorted(expected));

    EXPECT_EQ(sorted(w.gridColumn(ws.billingGrid, "nev")), sorted(c.billingAfter));
    EXPECT_EQ(sorted(w.gridColumn(ws.logisticsGrid, "nev")), sorted(c.logisticsAfter));
    EXPECT_EQ(w.label(ws.billingLabel).toInt(), billingBefore - c.billingDrop);
    EXPECT_EQ(w.label(ws.logisticsLabel).toInt(), logisticsBefore - c.logisticsDrop);

    // The new pair heads the mapping grid; the count label leaves it out.
    const QStringList names3 = w.gridColumn(ws.mappingGrid, "nev_3"), names4 = w.gridColumn(ws.mappingGrid, "nev_4");
    ASSERT_FALSE(names3.isEmpty());
    EXPECT_EQ(names3.first(), n3);
    EXPECT_EQ(names4.first(), n4);
    EXPECT_EQ(names3.size(), c.mappingCount + 1);
    EXPECT_EQ(w.label(ws.mappingLabel).toInt(), c.mappingCount);
    EXPECT_FALSE(w.form().ZConnection1->inTransaction());
}

INSTANTIATE_TEST_SUITE_P(, PairingCases,
                         testing::Combine(testing::Values("partner", "tetel"), testing::ValuesIn(kPairCases)),
                         [](const auto& info) { return std::get<0>(info.param) + "_" + std::get<1>(info.param).name; });

// ---- what a pairing sends -------------------------------------------------------------

class PairingStatements : public testing::TestWithParam<std::string> {};

// The server's log of one pairing, statement by statement: one ping before BEGIN and none
// inside the transaction; the INSERT of the pair fields with bound values; the mapping view
// read after COMMIT, then the two lists with their pings. The progress count runs on another session.
TEST_P(PairingStatements, ThePairingSendsOnePingTheInsertWithBoundValuesAndReadsTheViewAfterCommit)
{
    const Ws& ws = wsOf(GetParam());
    const WorkspaceSpec& design = ws.types ? itemWorkspace() : partnerWorkspace();
    TestDatabase db;
    seed(db, ws, kBilling, kLogistics, {{"1", "Alfa", "0", "<NULL>"}, {"0", "<NULL>", "11", "Alfa L"}});
    db.execAsSuperuser(QStringLiteral("ALTER DATABASE %1 SET log_statement = 'all'").arg(db.name()));
    WindowFixture w(db);
    clickName(w, ws.billingGrid, QStringLiteral("Alfa"));
    clickName(w, ws.logisticsGrid, QStringLiteral("Alfa L"));
    TZConnection& connection = *w.form().ZConnection1;
    const int pid = connection.backendPid();
    w.progressLabel(); // the first cycle's counts are done
    const ServerLog log;
    w.click(ws.pairButton);
    ASSERT_TRUE(w.failures().isEmpty()) << w.failures().join('\n').toStdString();
    ASSERT_EQ(connection.backendPid(), pid);

    // The codes travel bound, as every code of the tool's own statements does.
    const auto stillListed = [&](const SourceListSpec& list) {
        QStringList lines = list.makeTemplate();
        lines[templates::kSourceFilterSlot] = QStringLiteral("    AND (%1 = ANY($1::int[]))").arg(list.codeColumn);
        return QStringLiteral("SELECT DISTINCT listed.kod FROM (\n%1\n) AS listed").arg(lines.join(u'\n'));
    };
    const QString lock = QStringLiteral("SELECT count(pg_advisory_xact_lock(%1, k)) FROM unnest($1::int[]) AS k");
    const auto sentBy = [](const TZQuery* q) {
        return win1250::decode(q->lastStatement().constData(), q->lastStatement().size());
    };
    const QStringList columns = ws.types ? QStringList{"kod_3", "nev_3", "tipus_3", "kod_4", "nev_4", "tipus_4"}
                                         : QStringList{"partner_kod_3", "nev_3", "partner_kod_4", "nev_4"};
    QStringList quoted, marks;
    for (const QString& c : columns) {
        quoted << u'"' + c + u'"';
        marks << QStringLiteral("$%1").arg(marks.size() + 1);
    }
    const QString rowBytes = QStringLiteral("convert_to(to_jsonb(m)::text, getdatabaseencoding())");
    const QStringList expected{
        QString(), // the server check
        QStringLiteral("BEGIN"),
        QStringLiteral("SET TRANSACTION ISOLATION LEVEL READ COMMITTED"),
        QStringLiteral("SET LOCAL lock_timeout = 10000"),
        lock.arg(design.lockSpace + 3),
        lock.arg(design.lockSpace + 4),
        QStringLiteral("SELECT m.ctid, m.%2, m.%3, %4 FROM %1 m WHERE m.%2 = ANY($1::int[]) OR m.%3 = ANY($2::int[]) "
                       "ORDER BY m.ctid FOR UPDATE")
            .arg(ws.mappingTable, ws.code3, ws.code4, rowBytes),
        stillListed(design.billing),
        stillListed(design.logistics),
        design.deleteBillingText + QStringLiteral("1\n"),
        design.deleteLogisticsText + QStringLiteral("11\n"),
        QStringLiteral("INSERT INTO %1 (%2) VALUES (%3) RETURNING %2")
            .arg(ws.mappingTable, quoted.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
        QStringLiteral("SELECT m.ctid, m.%2, m.%3, convert_to(to_jsonb(m)::text, getdatabaseencoding()) FROM %1 m "
                       "WHERE m.%2 = ANY($1::int[]) OR m.%3 = ANY($2::int[]) ORDER BY m.ctid")
            .arg(ws.mappingTable, ws.code3, ws.code4),
        QStringLiteral("SELECT to_regclass('parositas_naplo') IS NOT NULL"),
        QStringLiteral("SELECT pg_notify($1, $2)"),
        // Once per session: whether there are decisions the pairing takes away.
        QStringLiteral("SELECT to_regclass('parositas_dontes') IS NOT NULL"),
        QStringLiteral("COMMIT"),
        sentBy(w.form().*ws.mappingQuery),
        QString(),
        sentBy(w.form().*ws.billingQuery),
        QString(),
        sentBy(w.form().*ws.logisticsQuery),
    };
    const QStringList sent = log.statementsOf(pid);
    EXPECT_EQ(sent, expected);

    // The progress is counted afterwards on a session of its own.
    EXPECT_EQ(w.progressLabel(), QStringLiteral("eldöntve: 1 / 3 (33%)"));
    const QList<int> counters =
        log.sendersOf(QStringLiteral("FROM %4 s LEFT JOIN (SELECT DISTINCT m.%2 AS kod FROM %1 m WHERE m.%3 <> 0) p")
                          .arg(ws.mappingTable, ws.code3, ws.code4, ws.billingTable));
    // (The cycle before the pairing may have had its own count still under way when the log began.)
    EXPECT_GE(counters.size(), 1);
    EXPECT_FALSE(counters.contains(pid));

    // The values of the insert travel bound, as the lists sent them.
    const qsizetype insert = sent.indexOf(expected[11]);
    ASSERT_GE(insert, 0);
    const QString values =
        ws.types ? QStringLiteral("$1 = '1', $2 = 'Alfa', $3 = 'T:Alfa', $4 = '11', $5 = 'Alfa L', $6 = 'T:Alfa L'")
                 : QStringLiteral("$1 = '1', $2 = 'Alfa', $3 = '11', $4 = 'Alfa L'");
    EXPECT_EQ(log.parametersOf(pid).value(insert), values);
    EXPECT_EQ(log.parametersOf(pid).value(4), QStringLiteral("$1 = '{1}'"));
    EXPECT_EQ(log.parametersOf(pid).value(5), QStringLiteral("$1 = '{11}'"));
    EXPECT_EQ(log.parametersOf(pid).value(6), QStringLiteral("$1 = '{1}', $2 = '{11}'"));
    EXPECT_EQ(log.parametersOf(pid).value(7), QStringLiteral("$1 = '{1}'"));
    EXPECT_EQ(log.parametersOf(pid).value(8), QStringLiteral("$1 = '{11}'"));
    EXPECT_EQ(log.parametersOf(pid).value(expected.indexOf(QStringLiteral("SELECT pg_notify($1, $2)"))),
              QStringLiteral("$1 = 'velta_parositas', $2 = 'pair|%1|1|11'").arg(QString::fromLatin1(ws.key)));
}

INSTANTIATE_TEST_SUITE_P(, PairingStatements, testing::Values("partner", "tetel"), plainName);

// ---- no selection on one side ---------------------------------------------------------

enum class Empty { Billing, Logistics, Both };

void PrintTo(Empty e, std::ostream* os)
{
    *os << (e == Empty::Billing ? "billing" : e == Empty::Logistics ? "logistics" : "both");
}

std::string emptyName(Empty e)
{
    return e == Empty::Billing ? "BillingEmpty" : e == Empty::Logistics ? "LogisticsEmpty" : "BothEmpty";
}

class PairingWithoutSelection : public testing::TestWithParam<std::tuple<std::string, Empty>> {};

TEST_P(PairingWithoutSelection, ChangesNothingAndNamesTheList)
{
    const Ws& ws = wsOf(std::get<0>(GetParam()));
    const Empty empty = std::get<1>(GetParam());
    TestDatabase db;
    seed(db, ws, {{1, "Alfa"}}, {{11, "Alfa L"}}, {{"5", "Echo", "0", "<NULL>"}, {"6", "Foxtrot", "16", "Golf"}});
    const QStringList before = mappingTable(db, ws);

    WindowFixture w(db);
    // A search that matches nothing leaves a list without rows; Enter in the
    // logistics box also carries its text to the billing side.
    if (empty == Empty::Billing) w.type(ws.billingBox, QStringLiteral("zzz"), true);
    if (empty != Empty::Billing) w.type(ws.logisticsBox, QStringLiteral("zzz"), true);
    if (empty == Empty::Logistics) w.type(ws.billingBox, QString(), true);
    ASSERT_EQ(w.gridColumn(ws.billingGrid, "nev").isEmpty(), empty != Empty::Logistics);
    ASSERT_EQ(w.gridColumn(ws.logisticsGrid, "nev").isEmpty(), empty != Empty::Billing);
    const QStringList mappingShown = w.gridColumn(ws.mappingGrid, "nev_3");
    ASSERT_TRUE(w.failures().isEmpty()) << w.failures().join('\n').toStdString();

    w.click(ws.pairButton);

    EXPECT_EQ(mappingTable(db, ws), before);
    EXPECT_EQ(w.gridColumn(ws.mappingGrid, "nev_3"), mappingShown);
    ASSERT_EQ(w.failures().size(), 1);
    const QString message = w.failures().first();
    EXPECT_EQ(message.contains(QStringLiteral("számlázó")), empty != Empty::Logistics) << message.toStdString();
    EXPECT_EQ(message.contains(QStringLiteral("logisztika")), empty != Empty::Billing) << message.toStdString();
}

INSTANTIATE_TEST_SUITE_P(, PairingWithoutSelection,
                         testing::Combine(testing::Values("partner", "tetel"),
                                          testing::Values(Empty::Billing, Empty::Logistics, Empty::Both)),
                         [](const auto& info) {
                             return std::get<0>(info.param) + "_" + emptyName(std::get<1>(info.param));
                         });

// ---- all or nothing -------------------------------------------------------------------

// Alfa is listed by an unpaired row and holds a complete pair with Bravo L; Alfa L
// is listed by an unpaired row. Pairing Alfa with Alfa L deletes all three.
const std::vector<MapRow> kOldRows{
    {"1", "Alfa", "0", "<NULL>"}, {"1", "Alfa", "12", "Bravo L"}, {"0", "<NULL>", "11", "Alfa L"}};

class PairingAtomicity : public testing::TestWithParam<std::string> {};

TEST_P(PairingAtomicity, AnInsertRefusedAfterTheDeletionsLeavesTheTableAsItWas)
{
    const Ws& ws = wsOf(GetParam());
    TestDatabase db;
    seed(db, ws, kBilling, kLogistics, kOldRows);
    db.exec(
        QStringLiteral(
            "CREATE FUNCTION refuse_pair() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
            "IF NEW.%1 = 11 THEN RAISE EXCEPTION 'pair refused by the fixture' USING ERRCODE = 'check_violation'; END IF; "
            "RETURN NEW; END $$;"
            "CREATE TRIGGER refuse_pair BEFORE INSERT ON %2 FOR EACH ROW EXECUTE FUNCTION refuse_pair();")
            .arg(ws.code4, ws.mappingTable));
    const QStringList before = mappingTable(db, ws);

    WindowFixture w(db);
    clickName(w, ws.billingGrid, QStringLiteral("Alfa"));
    clickName(w, ws.logisticsGrid, QStringLiteral("Alfa L"));
    w.click(ws.pairButton);

    ASSERT_EQ(w.failures().size(), 1);
    EXPECT_TRUE(w.failures().first().contains(QStringLiteral("pair refused by the fixture")))
        << w.failures().first().toStdString();
    EXPECT_EQ(mappingTable(db, ws), before);
    EXPECT_FALSE(w.form().ZConnection1->inTransaction());
    // The post failed: the mapping view shows the stored rows with nothing pending, and the
    // lists are not reloaded.
    EXPECT_EQ((w.form().*ws.mappingQuery)->state(), TZQuery::State::Browse);
    EXPECT_EQ(w.gridColumn(ws.mappingGrid, "nev_3").size(), (w.form().*ws.mappingQuery)->RecordCount());
    EXPECT_TRUE(w.gridColumn(ws.billingGrid, "nev").contains(QStringLiteral("Alfa")));
    EXPECT_TRUE(w.gridColumn(ws.logisticsGrid, "nev").contains(QStringLiteral("Alfa L")));

    // Nothing stays locked or half-open: once the database accepts it, the same pair goes in.
    w.clearFailures();
    db.exec(QStringLiteral("DROP TRIGGER refuse_pair ON %1").arg(ws.mappingTable));
    w.click(ws.pairButton);
    ASSERT_TRUE(w.failures().isEmpty()) << w.failures().join('\n').toStdString();
    EXPECT_EQ(mappingTable(db, ws), QStringList{stored(ws, 1, "Alfa", 11, "Alfa L")});
}

TEST_P(PairingAtomicity, ASessionLostAfterTheDeletionsWritesNothingOnTheNewSession)
{
    const Ws& ws = wsOf(GetParam());
    TestDatabase db;
    seed(db, ws, kBilling, kLogistics, kOldRows);
    const QStringList before = mappingTable(db, ws);

    WindowFixture w(db);
    TZQuery* mapping = w.form().*ws.mappingQuery;
    TZConnection* connection = w.form().ZConnection1;
    const int oldBackend = connection->backendPid();
    // Between the deletions and the insert the session's backend is ended: the insert
    // finds the session gone.
    bool armed = true;
    QString locksHeld, stateSeen, lastStatement;
    const QString secondDeletion = QStringLiteral("DELETE FROM %1 WHERE %2 = 11").arg(ws.mappingTable, ws.code4);
    const QMetaObject::Connection link = QObject::connect(connection, &TZConnection::busyEnded, [&] {
        if (!armed || !connection->Connected()) return;
        const QString pid = QString::number(connection->backendPid());
        lastStatement = db.scalar("SELECT query FROM pg_stat_activity WHERE pid = " + pid);
        if (lastStatement.trimmed() != secondDeletion) return;
        armed = false;
        locksHeld = db.scalar("SELECT count(*) FROM pg_locks WHERE locktype = 'advisory' AND granted AND pid = " + pid);
        stateSeen = db.scalar("SELECT state FROM pg_stat_activity WHERE pid = " + pid);
        db.exec("SELECT pg_terminate_backend(" + pid + ")");
        for (int i = 0; i < 200 && db.scalar("SELECT count(*) FROM pg_stat_activity WHERE pid = " + pid) != "0"; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    });

    clickName(w, ws.billingGrid, QStringLiteral("Alfa"));
    clickName(w, ws.logisticsGrid, QStringLiteral("Alfa L"));
    w.click(ws.pairButton);
    QObject::disconnect(link);

    EXPECT_EQ(locksHeld, QStringLiteral("2"));
    EXPECT_EQ(stateSeen, QStringLiteral("idle in transaction"));
    // The second deletion ran just before, with its code as decimal digits.
    EXPECT_EQ(lastStatement.trimmed(), QStringLiteral("DELETE FROM %1 WHERE %2 = 11").arg(ws.mappingTable, ws.code4));
    ASSERT_EQ(w.failures().size(), 1);
    EXPECT_TRUE(w.failures().first().contains(QStringLiteral("A kapcsolat a szerverrel a módosítás közben megszakadt")))
        << w.failures().first().toStdString();
    EXPECT_EQ(mappingTable(db, ws), before);
    EXPECT_TRUE(connection->Connected());
    EXPECT_NE(connection->backendPid(), oldBackend);
    EXPECT_FALSE(connection->inTransaction());
    EXPECT_FALSE(mapping->Active());

    // The next refresh brings the lists back, and the pairing then goes through.
    w.clearFailures();
    w.refresh();
    clickName(w, ws.billingGrid, QStringLiteral("Alfa"));
    clickName(w, ws.logisticsGrid, QStringLiteral("Alfa L"));
    w.click(ws.pairButton);
    ASSERT_TRUE(w.failures().isEmpty()) << w.failures().join('\n').toStdString();
    EXPECT_EQ(mappingTable(db, ws), QStringList{stored(ws, 1, "Alfa", 11, "Alfa L")});
}

INSTANTIATE_TEST_SUITE_P(, PairingAtomicity, testing::Values("partner", "tetel"), plainName);

// Polls until done() holds, for at most ten seconds.
bool waitFor(const std::function<bool()>& done)
{
    for (int i = 0; i < 1000; ++i) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// ---- two copies at once -------------------------------------------------------------

enum class Shared { Billing, Logistics };

void PrintTo(Shared e, std::ostream* os)
{
    *os << (e == Shared::Billing ? "same billing" : "same logistics");
}

class PairingConcurrency : public testing::TestWithParam<std::tuple<std::string, Shared, std::string>> {};

// The other copy pairs the same billing record (or the same logistics record) with
// another partner and holds its transaction open while this window pairs: this
// window waits, then finds the record paired and refuses.
TEST_P(PairingConcurrency, LeavesExactlyOneCompletePairForTheSharedCode)
{
    const Ws& ws = wsOf(std::get<0>(GetParam()));
    const Shared shared = std::get<1>(GetParam());
    const std::string isolation = std::get<2>(GetParam());
    const WorkspaceSpec& design = ws.types ? itemWorkspace() : partnerWorkspace();
    TestDatabase db;
    seed(db, ws, kBilling, kLogistics, {});
    if (isolation != "default")
        db.exec(QStringLiteral("ALTER DATABASE %1 SET default_transaction_isolation = '%2'")
                    .arg(db.name(), QString::fromStdString(isolation)));

    WindowFixture w(db);
    clickName(w, ws.billingGrid, QStringLiteral("Alfa"));
    clickName(w, ws.logisticsGrid, QStringLiteral("Alfa L"));
    ASSERT_TRUE(w.failures().isEmpty()) << w.failures().join('\n').toStdString();

    // This window pairs 1 with 11; the other copy 1 with 12, or 2 with 11.
    const int k3 = shared == Shared::Billing ? 1 : 2, k4 = shared == Shared::Billing ? 12 : 11;
    const QString n3 = nameOf(kBilling, k3), n4 = nameOf(kLogistics, k4);
    const QString insert =
        ws.types
            ? QStringLiteral(
                  "INSERT INTO tetel_kodok (kod_3, nev_3, tipus_3, kod_4, nev_4, tipus_4) VALUES (%1, %2, %3, %4, %5, %6)")
                  .arg(k3)
                  .arg(sqlText(n3), sqlText(typeOf(n3)))
                  .arg(k4)
                  .arg(sqlText(n4), sqlText(typeOf(n4)))
            : QStringLiteral(
                  "INSERT INTO partner_kodok (partner_kod_3, nev_3, partner_kod_4, nev_4) VALUES (%1, %2, %3, %4)")
                  .arg(k3)
                  .arg(sqlText(n3))
                  .arg(k4)
                  .arg(sqlText(n4));
    RawSession other(db), watcher(db);
    const int windowPid = w.form().ZConnection1->backendPid();
    std::promise<void> holding;
    bool sawWindowWaiting = false, held = false;
    std::string otherError;
    std::thread otherCopy([&] {
        try {
            other.exec(QStringLiteral("BEGIN"));
            other.exec(QStringLiteral("SELECT pg_advisory_xact_lock(%1, %2)").arg(design.lockSpace + 3).arg(k3));
            other.exec(QStringLiteral("SELECT pg_advisory_xact_lock(%1, %2)").arg(design.lockSpace + 4).arg(k4));
            other.exec(design.deleteBillingText + QString::number(k3));
            other.exec(design.deleteLogisticsText + QString::number(k4));
            other.exec(insert);
            held = true;
            holding.set_value();
            // Commits once the window's pairing waits for the shared code's lock.
            sawWindowWaiting = waitFor([&] {
                return watcher.scalar(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE pid = %1 "
                                                     "AND wait_event_type = 'Lock' AND wait_event = 'advisory'")
                                          .arg(windowPid)) == QLatin1String("1");
            });
            other.exec(QStringLiteral("COMMIT"));
        } catch (const std::exception& e) {
            otherError = e.what();
            if (!held) holding.set_value();
        }
    });
    holding.get_future().wait();
    w.click(ws.pairButton);
    otherCopy.join();

    ASSERT_TRUE(otherError.empty()) << otherError;
    EXPECT_TRUE(sawWindowWaiting) << "the window's pairing did not wait for the other copy";
    const QString complete =
        QStringLiteral("SELECT count(*) FROM %1 WHERE %2 = %3 AND %4 IS NOT NULL AND %4 <> 0").arg(ws.mappingTable);
    if (shared == Shared::Billing)
        EXPECT_EQ(db.scalar(complete.arg(ws.code3, "1", ws.code4)), QStringLiteral("1"));
    else
        EXPECT_EQ(db.scalar(complete.arg(ws.code4, "11", ws.code3)), QStringLiteral("1"));
    // The shared record left this window's list while it waited: the other copy's
    // pair stays, and the operator reads with whom the record is paired now.
    EXPECT_EQ(mappingTable(db, ws), QStringList{stored(ws, k3, n3, k4, n4)});
    ASSERT_EQ(w.failures().size(), 1);
    const QString partner =
        shared == Shared::Billing ? QStringLiteral("„Bravo L” (12)") : QStringLiteral("„Bravo” (2)");
    EXPECT_TRUE(w.failures().first().contains(partner)) << w.failures().first().toStdString();
    EXPECT_FALSE(w.form().ZConnection1->inTransaction());
}

INSTANTIATE_TEST_SUITE_P(, PairingConcurrency,
                         testing::Combine(testing::Values("partner", "tetel"),
                                          testing::Values(Shared::Billing, Shared::Logistics),
                                          testing::Values("default", "repeatable read")),
                         [](const auto& info) {
                             std::string iso = std::get<2>(info.param);
                             std::replace(iso.begin(), iso.end(), ' ', '_');
                             return std::get<0>(info.param) +
                                    (std::get<1>(info.param) == Shared::Billing ? "_SameBilling_" : "_SameLogistics_") +
                                    iso;
                         });

// ---- two copies whose old rows cross ---------------------------------------------------

// One copy of the pairing on its own connection, used on one thread: its lists hold
// just the two records it pairs, its mapping view is the workspace's own.
class PairingCopy {
public:
    PairingCopy(const TestDatabase& db, const Ws& ws, int k3, int k4)
        : design_(ws.types ? itemWorkspace() : partnerWorkspace()), watcher_(db)
    {
        connection_.HostName = server().host;
        connection_.Port = server().port;
        connection_.Database = db.name();
        connection_.PassFile = server().passfile;
        Workspace::setUpQueries(design_, billing_, logistics_, mapping_, &connection_);
        const QString select =
            ws.types ? QStringLiteral("SELECT kod, lang_0000040e AS nev, sor2 AS tipus FROM %1 WHERE kod = %2")
                     : QStringLiteral("SELECT kod, nev FROM %1 WHERE kod = %2");
        billing_.SQL = QStringList{select.arg(ws.billingTable).arg(k3)};
        logistics_.SQL = QStringList{select.arg(ws.logisticsTable).arg(k4)};
        connection_.Connect();
        billing_.Open();
        logistics_.Open();
    }

    int backendPid() const { return connection_.backendPid(); }

    // Runs after each deletion, with its number (1 or 2).
    std::function<void(int)> afterDeletion;

    void run()
    {
        const DeletionWatch watch(*this);
        PairingAction(design_, billing_, logistics_, mapping_).run();
    }

private:
    // After each statement of the copy's session, its last statement as the server shows
    // it: a deletion that differs from the one before ends one deletion.
    class DeletionWatch {
    public:
        explicit DeletionWatch(PairingCopy& copy) : copy_(copy)
        {
            link_ = QObject::connect(&copy_.connection_, &TZConnection::busyEnded, [this] { statementEnded(); });
        }
        ~DeletionWatch() { QObject::disconnect(link_); }

    private:
        void statementEnded()
        {
            if (!copy_.afterDeletion || !copy_.connection_.Connected()) return;
            const QString last = copy_.watcher_.scalar(
                QStringLiteral("SELECT query FROM pg_stat_activity WHERE pid = %1").arg(copy_.backendPid()));
            if (!last.startsWith(QLatin1String("DELETE")) || last == lastDeletion_) return;
            lastDeletion_ = last;
            copy_.afterDeletion(++deletions_);
        }

        PairingCopy& copy_;
        QMetaObject::Connection link_;
        QString lastDeletion_;
        int deletions_ = 0;
    };

    const WorkspaceSpec& design_;
    RawSession watcher_;
    TZConnection connection_;
    TZQuery billing_, logistics_, mapping_;
};

class PairingCrossing : public testing::TestWithParam<std::string> {};

// A pairs 1 with 11 and B pairs 2 with 12, while the old pairs are 1-12 and 2-11:
// each has to delete a row of the other's codes. B runs its first deletion, A starts
// and waits for a lock, then B goes on. Both pairs must be stored, neither copy
// chosen as a deadlock victim.
TEST_P(PairingCrossing, CopiesWhoseOldRowsCrossWaitInsteadOfDeadlocking)
{
    const Ws& ws = wsOf(GetParam());
    TestDatabase db;
    // The half-filled rows keep all four records listed, so both copies may re-pair them.
    seed(db, ws, kBilling, kLogistics,
         {{"1", "Alfa", "12", "Bravo L"},
          {"2", "Bravo", "11", "Alfa L"},
          {"1", "Alfa", "0", "<NULL>"},
          {"2", "Bravo", "0", "<NULL>"},
          {"0", "<NULL>", "11", "Alfa L"},
          {"0", "<NULL>", "12", "Bravo L"}});

    std::atomic<bool> bDeletedOnce{false}, bEnded{false};
    std::atomic<int> aPid{0};
    std::string aError, bError;
    std::thread b([&] {
        try {
            RawSession watcher(db);
            PairingCopy copy(db, ws, 2, 12);
            copy.afterDeletion = [&](int n) {
                if (n != 1) return;
                bDeletedOnce = true;
                waitFor([&] {
                    return aPid != 0 && watcher.scalar(QStringLiteral("SELECT count(*) FROM pg_stat_activity "
                                                                      "WHERE wait_event_type = 'Lock' AND pid = %1")
                                                           .arg(aPid.load())) == QLatin1String("1");
                });
            };
            copy.run();
        } catch (const std::exception& e) {
            bError = e.what();
        }
        bEnded = true;
    });
    std::thread a([&] {
        try {
            PairingCopy copy(db, ws, 1, 11);
            aPid = copy.backendPid();
            waitFor([&] { return bDeletedOnce || bEnded; });
            copy.run();
        } catch (const std::exception& e) {
            aError = e.what();
        }
    });
    a.join();
    b.join();

    EXPECT_EQ(aError, "");
    EXPECT_EQ(bError, "");
    EXPECT_EQ(mappingTable(db, ws),
              sorted({stored(ws, 1, "Alfa", 11, "Alfa L"), stored(ws, 2, "Bravo", 12, "Bravo L")}));
}

INSTANTIATE_TEST_SUITE_P(, PairingCrossing, testing::Values("partner", "tetel"), plainName);

// ---- a lock that is never given back ------------------------------------------------

class PairingLockTimeout : public testing::TestWithParam<std::string> {};

// Another copy of the tool locked the mapping rows of Alfa in the middle of its own
// pairing, and its computer died: the session and its locks stay on the server.
TEST_P(PairingLockTimeout, ALockHeldPastTheLimitEndsTheWaitWithAClearMessageAndChangesNothing)
{
    const Ws& ws = wsOf(GetParam());
    TestDatabase db;
    seed(db, ws, kBilling, kLogistics, kOldRows);
    const QStringList before = mappingTable(db, ws);
    WindowFixture w(db);
    TZConnection* connection = w.form().ZConnection1;

    RawSession deadCopy(db);
    deadCopy.exec(QStringLiteral("BEGIN"));
    deadCopy.exec(QStringLiteral("SELECT 1 FROM %1 WHERE %2 = 1 FOR UPDATE").arg(ws.mappingTable, ws.code3));
    // Without a limit the window would wait for ever; the dead copy gives up after a
    // minute so that such a run ends (and fails) instead of hanging.
    std::atomic<bool> paired{false};
    std::thread release([&] {
        for (int i = 0; i < 6 && !paired; ++i) waitFor([&] { return paired.load(); });
        deadCopy.exec(QStringLiteral("ROLLBACK"));
    });

    clickName(w, ws.billingGrid, QStringLiteral("Alfa"));
    clickName(w, ws.logisticsGrid, QStringLiteral("Alfa L"));
    w.click(ws.pairButton);
    paired = true;
    release.join();

    ASSERT_EQ(w.failures().size(), 1) << "the pairing waited until the lock was given back";
    EXPECT_TRUE(w.failures().first().contains(QStringLiteral("másik kezelő"))) << w.failures().first().toStdString();
    EXPECT_TRUE(w.failures().first().contains(QStringLiteral("semmi sem változott")))
        << w.failures().first().toStdString();
    EXPECT_EQ(mappingTable(db, ws), before);
    EXPECT_TRUE(connection->Connected());
    EXPECT_FALSE(connection->inTransaction());

    // With the lock gone the same pairing goes through.
    w.clearFailures();
    w.refresh();
    clickName(w, ws.billingGrid, QStringLiteral("Alfa"));
    clickName(w, ws.logisticsGrid, QStringLiteral("Alfa L"));
    w.click(ws.pairButton);
    ASSERT_TRUE(w.failures().isEmpty()) << w.failures().join('\n').toStdString();
    EXPECT_EQ(mappingTable(db, ws), QStringList{stored(ws, 1, "Alfa", 11, "Alfa L")});
}

INSTANTIATE_TEST_SUITE_P(, PairingLockTimeout, testing::Values("partner", "tetel"), plainName);

} // namespace
