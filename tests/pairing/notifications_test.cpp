// Each window hears of the pairs that other operators store: a notification in
// the pairing's transaction, read by every other window on its own connection,
// greys the rows of those records until the list is next loaded.

#include "PairingWindow.h"

#include "db/QueryModel.h"
#include "db/TZConnection.h"
#include "pairing/PairingEvents.h"
#include "pairing/Workspace.h"

#include <QSignalSpy>

using namespace testsupport;
using namespace pairingtest;

namespace {

struct Rec {
    int kod;
    QString name;
};

const std::vector<Rec> kBilling{{4, "Delta"}, {5, "Echo"}, {6, "Foxtrot"}};
const std::vector<Rec> kLogistics{{103, "Charlie L"}, {104, "Delta L"}, {105, "Echo L"}, {106, "Foxtrot L"}};

void seed(const TestDatabase& db, const Ws& ws, const std::vector<MapRow>& mapping = {})
{
    for (const Rec& r : kBilling) addRecord(db, ws, 3, r.kod, r.name);
    for (const Rec& r : kLogistics) addRecord(db, ws, 4, r.kod, r.name);
    for (const MapRow& m : mapping) addMapping(db, ws, m);
}

// The names of the rows a grid shows greyed, top to bottom.
QStringList greyed(WindowFixture& w, const QString& gridName)
{
    const DBGrid* g = w.control<DBGrid>(gridName);
    const QAbstractItemModel* m = g->model();
    const int nameColumn = column(g, QStringLiteral("nev"));
    QStringList out;
    for (int r = 0; r < m->rowCount(); ++r) {
        const QModelIndex index = m->index(r, nameColumn);
        if (index.data(Qt::ForegroundRole).isValid()) out << index.data().toString();
    }
    return out;
}

// Runs the event loop until done() holds; false when ten seconds pass first.
bool waitUntil(const std::function<bool()>& done)
{
    return QTest::qWaitFor(done, 10000);
}

void pairIn(WindowFixture& w, const Ws& ws, const QString& billingName, const QString& logisticsName)
{
    clickName(w, ws.billingGrid, billingName);
    clickName(w, ws.logisticsGrid, logisticsName);
    w.click(ws.pairButton);
}

// A session of its own that listens on the pairing channel and keeps what it hears.
class Listener {
public:
    explicit Listener(const TestDatabase& db) : spy_(&connection_, &TZConnection::notified)
    {
        connection_.HostName = server().host;
        connection_.Port = server().port;
        connection_.Database = db.name();
        connection_.PassFile = server().passfile;
        connection_.listenTo(QString::fromLatin1(PairingEvents::kChannel));
        connection_.Connect();
    }
    TZConnection& connection() { return connection_; }
    // The payloads heard so far, up to and without the sentinel; waits until the sentinel arrives.
    QStringList heardUntil(const QString& sentinel)
    {
        QStringList out;
        const bool arrived = waitUntil([&] {
            out.clear();
            for (const auto& args : spy_) {
                if (args.at(1).toString() == sentinel) return true;
                out << args.at(1).toString();
            }
            return false;
        });
        if (!arrived) out << QStringLiteral("<sentinel never arrived>");
        return out;
    }

private:
    TZConnection connection_;
    QSignalSpy spy_;
};

// ---- the message on the channel ------------------------------------------------------

struct PayloadCase {
    const char* text;
    bool valid;
    PairingEvent::Action action;
    WorkspaceKind workspace;
    int k3, k4;
};

class PairingPayload : public testing::TestWithParam<PayloadCase> {};

TEST_P(PairingPayload, ReadsBackWhatIsSentAndRejectsAnythingElse)
{
    const PayloadCase& c = GetParam();
    const auto event = PairingEvents::parse(QString::fromUtf8(c.text));
    ASSERT_EQ(event.has_value(), c.valid) << c.text;
    if (!c.valid) return;
    EXPECT_EQ(event->action, c.action);
    EXPECT_EQ(event->workspace, c.workspace);
    EXPECT_EQ(event->billingCode, c.k3);
    EXPECT_EQ(event->logisticsCode, c.k4);
    EXPECT_FALSE(event->own);
    EXPECT_EQ(PairingEvents::payload(*event), QString::fromUtf8(c.text));
}

INSTANTIATE_TEST_SUITE_P(, PairingPayload,
                         testing::Values(PayloadCase{"pair|partner|4|104", true, PairingEvent::Action::Pair,
                                                     WorkspaceKind::Partner, 4, 104},
                                         PayloadCase{"unpair|tetel|-7|2147483647", true, PairingEvent::Action::Unpair,
                                                     WorkspaceKind::Item, -7, 2147483647},
                                         PayloadCase{"pair|partner|4", false, {}, {}, 0, 0},
                                         PayloadCase{"pair|partner|4|104|x", false, {}, {}, 0, 0},
                                         PayloadCase{"merge|partner|4|104", false, {}, {}, 0, 0},
                                         PayloadCase{"pair|szallito|4|104", false, {}, {}, 0, 0},
                                         PayloadCase{"pair|partner|4a|104", false, {}, {}, 0, 0},
                                         PayloadCase{"pair|partner|4|99999999999", false, {}, {}, 0, 0}));

// ---- what a pairing sends --------------------------------------------------------------

class PairingNotice : public testing::TestWithParam<std::string> {};

// Pairing Delta (listed through its half-filled row, paired with Charlie L) with
// Delta L removes the pair Delta–Charlie L: both are announced, in that order, as
// the pairing commits. A refused pairing announces nothing.
TEST_P(PairingNotice, APairingAnnouncesTheRemovedPairAndTheNewOneARefusedOneNothing)
{
    const Ws& ws = wsByKey(GetParam());
    TestDatabase db;
    seed(db, ws, {{"4", "Delta", "0", "<NULL>"}, {"4", "Delta", "103", "Charlie L"}});
    Listener listener(db);
    WindowFixture stale(db);
    WindowFixture w(db);
    std::vector<PairingEvent> ownEvents;
    QObject::connect(w.form().pairingEvents(), &PairingEvents::happened, w.form().pairingEvents(),
                     [&](const PairingEvent& e) { ownEvents.push_back(e); });

    pairIn(w, ws, QStringLiteral("Delta"), QStringLiteral("Delta L"));
    ASSERT_TRUE(w.failures().isEmpty()) << w.failures().join('\n').toStdString();
    RawSession other(db);
    other.exec(QStringLiteral("SELECT pg_notify('velta_parositas', 'sentinel 1')"));
    const QString key = QString::fromLatin1(ws.key);
    EXPECT_EQ(listener.heardUntil(QStringLiteral("sentinel 1")),
              QStringList({"unpair|" + key + "|4|103", "pair|" + key + "|4|104"}));

    // The window published its own pairing once, as its own; its echo is not published again.
    w.form().ZConnection1->execute(QStringLiteral("SELECT 1"));
    QApplication::processEvents();
    ASSERT_EQ(ownEvents.size(), 2);
    EXPECT_EQ(ownEvents[0].action, PairingEvent::Action::Unpair);
    EXPECT_EQ(ownEvents[0].logisticsCode, 103);
    const PairingEvent& last = ownEvents[1];
    EXPECT_EQ(last.action, PairingEvent::Action::Pair);
    EXPECT_EQ(last.billingCode, 4);
    EXPECT_EQ(last.logisticsCode, 104);
    EXPECT_TRUE(last.own);

    // The stale window still lists Delta and tries to pair it: refused, nothing announced.
    pairIn(stale, ws, QStringLiteral("Delta"), QStringLiteral("Foxtrot L"));
    ASSERT_EQ(w.failures().size(), 1);
    other.exec(QStringLiteral("SELECT pg_notify('velta_parositas', 'sentinel 2')"));
    EXPECT_EQ(listener.heardUntil(QStringLiteral("sentinel 2")),
              QStringList({"unpair|" + key + "|4|103", "pair|" + key + "|4|104", "sentinel 1"}));
}

// Ctrl+Z announces, in its transaction, the pair it takes away and the pair it puts back;
// another window takes the grey off the record that is free again.
TEST_P(PairingNotice, AnUndoAnnouncesThePairTakenAwayAndThePairPutBack)
{
    const Ws& ws = wsByKey(GetParam());
    TestDatabase db;
    seed(db, ws, {{"4", "Delta", "0", "<NULL>"}, {"4", "Delta", "103", "Charlie L"}});
    Listener listener(db);
    WindowFixture seen(db);
    WindowFixture w(db);
    pairIn(w, ws, QStringLiteral("Delta"), QStringLiteral("Delta L"));
    ASSERT_TRUE(w.failures().isEmpty()) << w.failures().join('\n').toStdString();
    ASSERT_TRUE(waitUntil([&] { return greyed(seen, ws.logisticsGrid).contains(QStringLiteral("Delta L")); }));

    DBGrid* mapping = grid(w, ws.mappingGrid);
    w.form().activateWindow();
    mapping->setFocus();
    QTest::keyClick(mapping, Qt::Key_Z, Qt::ControlModifier);
    QApplication::processEvents();
    ASSERT_TRUE(w.failures().isEmpty()) << w.failures().join('\n').toStdString();
    RawSession other(db);
    other.exec(QStringLiteral("SELECT pg_notify('velta_parositas', 'sentinel')"));
    const QString key = QString::fromLatin1(ws.key);
    EXPECT_EQ(listener.heardUntil(QStringLiteral("sentinel")),
              QStringList({"unpair|" + key + "|4|103", "pair|" + key + "|4|104", "unpair|" + key + "|4|104",
                           "pair|" + key + "|4|103"}));
    EXPECT_TRUE(waitUntil([&] { return !greyed(seen, ws.logisticsGrid).contains(QStringLiteral("Delta L")); }));
}

INSTANTIATE_TEST_SUITE_P(, PairingNotice, testing::Values("partner", "tetel"),
                         [](const auto& info) { return info.param; });

// ---- what another window shows ------------------------------------------------------------

class OtherWindow : public testing::TestWithParam<std::string> {};

// Delta is listed twice (two half-filled rows): both of its rows grey, and
// Delta L's; nothing else, in neither workspace of the other window, nor in
// the window that paired.
TEST_P(OtherWindow, GreysExactlyTheRowsOfThePairedRecordsUntilTheListIsLoadedAgain)
{
    const Ws& ws = wsByKey(GetParam());
    const Ws& otherWs = ws.types ? partnerWs() : itemWs();
    TestDatabase db;
    seed(db, ws, {{"4", "Delta", "0", "<NULL>"}, {"4", "Delta", "<NULL>", "<NULL>"}});
    seed(db, otherWs);
    WindowFixture a(db);
    WindowFixture b(db);
    ASSERT_EQ(b.gridColumn(ws.billingGrid, "nev").count(QStringLiteral("Delta")), 2);

    pairIn(a, ws, QStringLiteral("Delta"), QStringLiteral("Delta L"));
    ASSERT_TRUE(b.failures().isEmpty()) << b.failures().join('\n').toStdString();

    ASSERT_TRUE(waitUntil([&] { return !greyed(b, ws.logisticsGrid).isEmpty(); }));
    EXPECT_EQ(greyed(b, ws.billingGrid), QStringList({"Delta", "Delta"}));
    EXPECT_EQ(greyed(b, ws.logisticsGrid), QStringList({"Delta L"}));
    EXPECT_TRUE(greyed(b, otherWs.billingGrid).isEmpty());
    EXPECT_TRUE(greyed(b, otherWs.logisticsGrid).isEmpty());
    EXPECT_TRUE(greyed(a, ws.billingGrid).isEmpty());
    EXPECT_TRUE(greyed(a, ws.logisticsGrid).isEmpty());
    // The lists did not move under the operator.
    EXPECT_EQ(b.gridColumn(ws.billingGrid, "nev").count(QStringLiteral("Delta")), 2);

    // A greyed row can still be selected.
    clickName(b, ws.logisticsGrid, QStringLiteral("Delta L"));
    EXPECT_EQ(currentName(b, ws.logisticsGrid), QStringLiteral("Delta L"));

    // The next load of a list shows it as it is now, without marks.
    b.pressEnter(ws.billingBox);
    EXPECT_TRUE(greyed(b, ws.billingGrid).isEmpty());
    EXPECT_FALSE(b.gridColumn(ws.billingGrid, "nev").contains(QStringLiteral("Delta")));
    EXPECT_EQ(greyed(b, ws.logisticsGrid), QStringList({"Delta L"}));
    EXPECT_TRUE(b.failures().isEmpty()) << b.failures().join('\n').toStdString();
}

// An unpairing (as an undo sends it) takes the grey away again.
TEST_P(OtherWindow, AnUnpairingTakesTheGreyAway)
{
    const Ws& ws = wsByKey(GetParam());
    TestDatabase db;
    seed(db, ws);
    WindowFixture a(db);
    WindowFixture b(db);
    pairIn(a, ws, QStringLiteral("Delta"), QStringLiteral("Delta L"));
    pairIn(a, ws, QStringLiteral("Echo"), QStringLiteral("Echo L"));
    ASSERT_TRUE(waitUntil([&] { return greyed(b, ws.logisticsGrid).size() == 2; }));

    RawSession other(db);
    other.exec(
        QStringLiteral("SELECT pg_notify('velta_parositas', 'unpair|%1|4|104')").arg(QString::fromLatin1(ws.key)));
    ASSERT_TRUE(waitUntil([&] { return greyed(b, ws.logisticsGrid).size() == 1; }));
    EXPECT_EQ(greyed(b, ws.billingGrid), QStringList({"Echo"}));
    EXPECT_EQ(greyed(b, ws.logisticsGrid), QStringList({"Echo L"}));
}

INSTANTIATE_TEST_SUITE_P(, OtherWindow, testing::Values("partner", "tetel"),
                         [](const auto& info) { return info.param; });

// ---- listening survives a new session ----------------------------------------------------

enum class NewSession { ResetByTheServerCheck, RefreshCycle };

void PrintTo(NewSession s, std::ostream* os)
{
    *os << (s == NewSession::RefreshCycle ? "refresh cycle" : "reset");
}

class ListeningAfter : public testing::TestWithParam<NewSession> {};

TEST_P(ListeningAfter, ANewSessionOfTheWindowStillHearsTheOthers)
{
    const Ws& ws = partnerWs();
    TestDatabase db;
    seed(db, ws);
    WindowFixture a(db);
    WindowFixture b(db);
    TZConnection* connection = b.form().ZConnection1;
    const int oldPid = connection->backendPid();

    if (GetParam() == NewSession::RefreshCycle) {
        b.refresh();
    } else {
        // The server ends the window's session; the next open's server check finds
        // it gone and resets it.
        db.exec(QStringLiteral("SELECT pg_terminate_backend(%1)").arg(oldPid));
        ASSERT_TRUE(waitUntil([&] {
            return db.scalar(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE pid = %1").arg(oldPid)) == "0";
        }));
        b.pressEnter(ws.billingBox);
    }
    ASSERT_TRUE(b.failures().isEmpty()) << b.failures().join('\n').toStdString();
    ASSERT_NE(connection->backendPid(), oldPid);
    EXPECT_TRUE(connection->isListening());

    pairIn(a, ws, QStringLiteral("Delta"), QStringLiteral("Delta L"));
    ASSERT_TRUE(waitUntil([&] { return !greyed(b, ws.logisticsGrid).isEmpty(); }));
    EXPECT_EQ(greyed(b, ws.billingGrid), QStringList({"Delta"}));
}

INSTANTIATE_TEST_SUITE_P(, ListeningAfter, testing::Values(NewSession::ResetByTheServerCheck, NewSession::RefreshCycle),
                         [](const auto& info) {
                             return std::string(info.param == NewSession::RefreshCycle ? "RefreshCycle"
                                                                                       : "ResetByTheServerCheck");
                         });

} // namespace
