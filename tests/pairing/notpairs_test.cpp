// "nem pár" kept in the database: the suggestion window's Delete stores the candidate taken off a
// record's list through the one write operation, another operator's window drops that candidate
// within a second (and the record from the candidate's own list), Ctrl+Z takes it back in both,
// and a window started later reads it back; the notifications' payloads, which share the
// decisions' channel.

#include "MappingDump.h"
#include "PairingWindow.h"
#include "SuggestionFixtures.h"
#include "SuggestionWindowDriver.h"
#include "db/DbTestFixture.h"

#include "app/SuggestionController.h"
#include "app/SuggestionWindow.h"
#include "db/BackgroundSession.h"
#include "db/Errors.h"
#include "db/TZConnection.h"
#include "db/TransactionGuard.h"
#include "pairing/DecisionStore.h"
#include "pairing/NotPairStore.h"
#include "pairing/PairingJournal.h"
#include "pairing/Workspace.h"

#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTableView>
#include <QTemporaryDir>

using namespace testsupport;
using namespace pairingtest;

namespace {

// With the button "javaslatok (F3)": with several windows in one program F3 belongs to none.
SuggestionWindow* openSuggestions(WindowFixture& w, const Ws& ws)
{
    clickName(w, ws.billingGrid, w.gridColumn(ws.billingGrid, QStringLiteral("nev")).value(0));
    QTest::mouseClick(w.form().suggestions().button(), Qt::LeftButton);
    QApplication::processEvents();
    return w.form().suggestions().window();
}

// With the window made active first: several main windows are open in this program.
void pressActive(SuggestionWindow* window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    window->activateWindow();
    pressInWindow(window, key, modifiers);
}

void selectCandidate(SuggestionWindow* window, int code)
{
    const std::vector<int> codes = shownCodes(window);
    const auto at = std::find(codes.begin(), codes.end(), code);
    ASSERT_NE(at, codes.end()) << code;
    window->selectRow(int(at - codes.begin()));
}

// Within a second, as the other operators' pairings and decisions are.
bool withinASecond(const std::function<bool()>& done)
{
    return QTest::qWaitFor(done, 1000);
}

QList<QStringList> stored(const TestDatabase& db)
{
    return db.rows(QStringLiteral("SELECT munkater, kod_3, kod_4, oldal, coalesce(os_felhasznalo, '') FROM "
                                  "parositas_nem_par ORDER BY 1, 2, 3"));
}

TEST(NotPairInWindow, StoredSharedWithinASecondTakenBackByCtrlZAndReadBackAtStart)
{
    const Ws& ws = partnerWs();
    TestDatabase db;
    prepareJournal(db);
    addLookAlikeRecords(db, ws);
    WindowFixture a(db);
    WindowFixture b(db);
    SuggestionWindow* inA = openSuggestions(a, ws);
    SuggestionWindow* inB = openSuggestions(b, ws);
    ASSERT_NE(inA, nullptr);
    ASSERT_NE(inB, nullptr);
    ASSERT_TRUE(eventually([&] { return firstCode(inA) == 11 && shows(inA, 14); }));
    ASSERT_TRUE(eventually([&] { return firstCode(inB) == 11; }));

    pressActive(inA, Qt::Key_Delete);
    EXPECT_FALSE(shows(inA, 11));
    EXPECT_TRUE(shows(inA, 14));
    EXPECT_EQ(stored(db), (QList<QStringList>{{"partner", "1", "11", "3", PairingJournal::osUser()}}));
    EXPECT_TRUE(inA->decisionLabel()->text().startsWith(QStringLiteral("Delete: számlázó 1 (Ábel és Társa Kft.) nem "
                                                                       "pár: 11")))
        << inA->decisionLabel()->text().toStdString();
    EXPECT_FALSE(inA->decisionLabel()->text().contains(QStringLiteral("prepare-database")));
    // The other operator's window drops it at once, and it holds both ways round.
    EXPECT_TRUE(withinASecond([&] { return !shows(inB, 11); }));
    Workspace& partnersInB = b.form().workspace(WorkspaceKind::Partner);
    EXPECT_TRUE(partnersInB.isNotPair(Side::Logistics, 11, 1));
    EXPECT_FALSE(partnersInB.isNotPair(Side::Logistics, 14, 1));

    // Ctrl+Z takes it back like a pairing: the candidate is back in both windows.
    pressActive(inA, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(stored(db).isEmpty());
    EXPECT_TRUE(eventually([&] { return shows(inA, 11); }));
    EXPECT_TRUE(withinASecond([&] { return shows(inB, 11); }));
    EXPECT_FALSE(partnersInB.isNotPair(Side::Logistics, 11, 1));

    // Said again, it is there for a window started afterwards.
    selectCandidate(inA, 11);
    pressActive(inA, Qt::Key_Delete);
    ASSERT_EQ(stored(db).size(), 1);
    WindowFixture later(db);
    SuggestionWindow* inLater = openSuggestions(later, ws);
    ASSERT_NE(inLater, nullptr);
    ASSERT_TRUE(eventually([&] {
        return later.form().workspace(WorkspaceKind::Partner).isNotPair(Side::Billing, 1, 11) && shows(inLater, 14);
    }));
    EXPECT_FALSE(shows(inLater, 11));
    // Nothing was paired.
    EXPECT_EQ(db.scalar("SELECT count(*) FROM partner_kodok"), "0");
    for (WindowFixture* w : {&a, &b, &later})
        EXPECT_TRUE(w->failures().isEmpty()) << w->failures().join('\n').toStdString();
}

// The one-key accept's guard asks about another record's better match only while that record may
// be the candidate's counterpart: one answered "nem pár" with it is no rival.
TEST(NotPairAndGuard, ARecordAnsweredNotPairWithTheCandidateIsNoBetterMatch)
{
    QTemporaryDir settings;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
    QSettings(QStringLiteral("Velta"), QStringLiteral("egyesito"))
        .setValue(QStringLiteral("matching/guardThreshold"), 0);
    const Ws& ws = partnerWs();
    TestDatabase db;
    prepareJournal(db);
    addRecord(db, ws, 3, 1, QStringLiteral("Kovács Kft."));
    addRecord(db, ws, 3, 2, QStringLiteral("Kovács Építőipari Kft."));
    addRecord(db, ws, 4, 11, QStringLiteral("KOVACS EPITOIPARI KFT"));
    // Others on both sides, so that the words weigh as in real data.
    const char* const others[] = {"Nagy Fuvarozó Bt.", "Szabó Pékség Kft.",  "Tóth Gépjavító Zrt.",
                                  "Kiss Virág Bt.",    "Horváth Ács Kft.",   "Varga Kertészet Bt.",
                                  "Molnár Festő Kft.", "Farkas Asztalos Bt."};
    for (int i = 0; i < 8; ++i) {
        addRecord(db, ws, 3, 101 + i, QString::fromUtf8(others[i]));
        addRecord(db, ws, 4, 201 + i, QString::fromUtf8(others[i]).toUpper());
    }
    db.exec("INSERT INTO parositas_nem_par (munkater, kod_3, kod_4, oldal) VALUES ('partner', 2, 11, 3)");
    WindowFixture w(db);
    SuggestionWindow* window = openSuggestions(w, ws);
    ASSERT_NE(window, nullptr);
    clickName(w, ws.billingGrid, QStringLiteral("Kovács Kft."));
    ASSERT_TRUE(eventually([&] {
        return window->recordLabel()->text().contains(QStringLiteral(" 1: ")) && firstCode(window) == 11 &&
               w.form().workspace(WorkspaceKind::Partner).isNotPair(Side::Billing, 2, 11);
    }));

    auto seen = WindowFixture::answerNextMessageBox(QMessageBox::No);
    pressActive(window, Qt::Key_1);
    EXPECT_FALSE(seen->seen) << seen->text.toStdString();
    EXPECT_EQ(mappingTable(db, ws), QStringList{stored(ws, 1, "Kovács Kft.", 11, "KOVACS EPITOIPARI KFT")});
    EXPECT_TRUE(w.failures().isEmpty()) << w.failures().join('\n').toStdString();
}

// The table's writes, inside the caller's transaction only: one row per pair whichever side said
// it, a second "nem pár" of the same pair (another operator's) changing nothing, taken back once.
TEST(NotPairStoreWrites, OneRowPerPairOnlyInsideTheCallersTransaction)
{
    TestDatabase db;
    prepareJournal(db);
    TZConnection connection;
    dbtest::pointAt(connection, db);
    connection.Connect();
    NotPairStore store;
    ASSERT_TRUE(store.available(connection));
    const NotPair billingSaid{WorkspaceKind::Partner, 17, 21, Side::Billing};
    const NotPair logisticsSaid{WorkspaceKind::Partner, 17, 21, Side::Logistics};
    const NotPair items{WorkspaceKind::Item, 17, 21, Side::Billing};

    EXPECT_THROW(NotPairStore::add(connection, billingSaid), EDatabaseError);
    const auto committed = [&](const std::function<bool()>& work) {
        TransactionGuard transaction(connection);
        const bool changed = work();
        transaction.Commit();
        return changed;
    };
    EXPECT_TRUE(committed([&] { return NotPairStore::add(connection, billingSaid); }));
    EXPECT_FALSE(committed([&] { return NotPairStore::add(connection, logisticsSaid); })) << "the same pair";
    EXPECT_TRUE(committed([&] { return NotPairStore::add(connection, items); }));
    EXPECT_EQ(stored(db), (QList<QStringList>{{"partner", "17", "21", "3", PairingJournal::osUser()},
                                              {"tetel", "17", "21", "3", PairingJournal::osUser()}}));
    EXPECT_TRUE(NotPairStore::stored(connection, logisticsSaid));

    BackgroundSession background(connection.address(),
                                 {QStringLiteral("velta-teszt"), BackgroundSession::Texts::Utf8, 1000});
    background.open();
    EXPECT_EQ(NotPairStore::read(background, WorkspaceKind::Partner), std::vector<NotPair>{billingSaid});
    background.close();

    EXPECT_TRUE(committed([&] { return NotPairStore::remove(connection, logisticsSaid); }));
    EXPECT_FALSE(committed([&] { return NotPairStore::remove(connection, billingSaid); }));
    EXPECT_FALSE(NotPairStore::stored(connection, billingSaid));
    EXPECT_EQ(stored(db).size(), 1);
}

struct PayloadCase {
    const char* text;
    bool valid;
    NotPairEvent::Action action;
    WorkspaceKind workspace;
    Side side;
    int code3, code4;
};

void PrintTo(const PayloadCase& c, std::ostream* os)
{
    *os << '"' << c.text << '"';
}

class NotPairPayload : public testing::TestWithParam<PayloadCase> {};

// What is sent is read back; anything else, a decision's payload among them, is not a "nem pár"
// (and a "nem pár" is no decision).
TEST_P(NotPairPayload, ReadsBackWhatIsSentAndRejectsAnythingElse)
{
    const PayloadCase& c = GetParam();
    const std::optional<NotPairEvent> e = NotPairStore::parse(QString::fromUtf8(c.text));
    ASSERT_EQ(e.has_value(), c.valid) << c.text;
    if (!c.valid) return;
    EXPECT_EQ(e->action, c.action);
    EXPECT_EQ(e->pair.workspace, c.workspace);
    EXPECT_EQ(e->pair.side, c.side);
    EXPECT_EQ(e->pair.code3, c.code3);
    EXPECT_EQ(e->pair.code4, c.code4);
    EXPECT_FALSE(e->own);
    EXPECT_EQ(NotPairStore::payload(*e), QString::fromUtf8(c.text));
    EXPECT_FALSE(DecisionStore::parse(QString::fromUtf8(c.text)).has_value());
}

constexpr auto kAdd = NotPairEvent::Action::Add;

INSTANTIATE_TEST_SUITE_P(, NotPairPayload,
                         testing::Values(PayloadCase{"reject|partner|3|17|21", true, kAdd, WorkspaceKind::Partner,
                                                     Side::Billing, 17, 21},
                                         PayloadCase{"unreject|tetel|4|21|17", true, NotPairEvent::Action::Remove,
                                                     WorkspaceKind::Item, Side::Logistics, 17, 21},
                                         PayloadCase{"reject|partner|3|17", false, kAdd, {}, {}, 0, 0},
                                         PayloadCase{"reject|partner|3|17|21|x", false, kAdd, {}, {}, 0, 0},
                                         PayloadCase{"decide|partner|3|17|nincs_parja", false, kAdd, {}, {}, 0, 0},
                                         PayloadCase{"reject|szallito|3|17|21", false, kAdd, {}, {}, 0, 0},
                                         PayloadCase{"reject|partner|5|17|21", false, kAdd, {}, {}, 0, 0},
                                         PayloadCase{"reject|partner|3|17|21a", false, kAdd, {}, {}, 0, 0}));

} // namespace
