// What the suggestion window learns from the operator on a real window over a real database:
// "nem pár" (Delete) takes a candidate off the record's list for the session; the weights are
// learned once a workspace has enough pairs stored by hand, and the window says which weights
// it ranks by.

#include "MappingDump.h"
#include "PairingWindow.h"
#include "SuggestionWindowDriver.h"

#include "app/SuggestionController.h"
#include "app/SuggestionModel.h"
#include "app/SuggestionWindow.h"
#include "pairing/WeightLearner.h"
#include "pairing/WeightLearning.h"

#include <QLabel>
#include <QTableView>

using namespace testsupport;
using namespace pairingtest;

namespace {

SuggestionWindow* openSuggestions(WindowFixture& w, const Ws& ws)
{
    pressKey(w, ws.billingGrid, Qt::Key_F3);
    return w.form().suggestions().window();
}

QString weightsShown(SuggestionWindow* window)
{
    return window->weightsLabel()->text();
}

// The suggestion window opened on the billing list once the page's first estimate has ended;
// nullptr when it did not.
SuggestionWindow* openAfterFirstEstimate(WindowFixture& w, const Ws& ws)
{
    SuggestionWindow* window = openSuggestions(w, ws);
    const WeightLearning& learning = w.form().suggestions().learning();
    if (!window || !eventually([&] { return learning.examples(ws.kind) >= 0 && firstCode(window) != 0; }))
        return nullptr;
    return window;
}

TEST(SuggestionRejection, DeleteTakesTheCandidateOffThatRecordsListForTheSession)
{
    const Ws& ws = partnerWs();
    TestDatabase db;
    for (auto [k, n] :
         std::vector<std::pair<int, const char*>>{{1, "Ábel és Társa Kft."}, {2, "Kovács Építőipari Kft."}})
        addRecord(db, ws, 3, k, QString::fromUtf8(n));
    for (auto [k, n] : std::vector<std::pair<int, const char*>>{
             {11, "ABEL ES TARSA KFT"}, {12, "KOVACS EPITOIP. KFT"}, {14, "Ábel Kft."}})
        addRecord(db, ws, 4, k, QString::fromUtf8(n));
    WindowFixture w(db);
    SuggestionWindow* window = openSuggestions(w, ws);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(eventually([&] { return firstCode(window) == 11; }));
    ASSERT_TRUE(shows(window, 14));

    // Delete on the selected candidate: it leaves the list, the next one is selected.
    window->activateWindow();
    window->view()->setFocus();
    QTest::keyClick(window->view(), Qt::Key_Delete);
    QApplication::processEvents();
    EXPECT_FALSE(shows(window, 11));
    EXPECT_NE(window->selectedCode(), 0);
    EXPECT_NE(window->selectedCode(), 11);

    // It stays off when the operator comes back to the record; other records still get it.
    clickName(w, ws.billingGrid, QStringLiteral("Kovács Építőipari Kft."));
    ASSERT_TRUE(eventually([&] { return firstCode(window) == 12; }));
    EXPECT_TRUE(shows(window, 11));
    clickName(w, ws.billingGrid, QStringLiteral("Ábel és Társa Kft."));
    ASSERT_TRUE(eventually([&] { return shows(window, 14); }));
    EXPECT_FALSE(shows(window, 11));
    // Nothing was written.
    EXPECT_EQ(db.scalar("SELECT count(*) FROM partner_kodok"), "0");
    EXPECT_TRUE(w.failures().isEmpty()) << w.failures().join('\n').toStdString();
}

// Names of both sides that no sure-pair key makes equal (the company forms differ): g = 1..count.
void seedFirms(const TestDatabase& db, int count)
{
    db.exec(
        QStringLiteral(
            "INSERT INTO partner_3 SELECT g, (ARRAY['Építő','Kertész','Fuvarozó','Szerviz','Pék'])[1 + g % 5] || ' ' || "
            "(ARRAY['Alfa','Béta','Gamma','Delta','Omega','Szigma','Kappa'])[1 + g % 7] || ' ' || g || ' Kft.' "
            "FROM generate_series(1, %1) g;"
            "INSERT INTO partner_4 SELECT 1000 + g, upper((ARRAY['Epito','Kertesz','Fuvarozo','Szerviz','Pek'])[1 + g % 5]) || ' ' || "
            "upper((ARRAY['Alfa','Beta','Gamma','Delta','Omega','Szigma','Kappa'])[1 + g % 7]) || ' ' || g || ' BT' "
            "FROM generate_series(1, %1) g")
            .arg(count));
}

// The pairs g = from..to stored as the operator stored them by hand.
void storePairs(const TestDatabase& db, int from, int to)
{
    db.exec(
        QStringLiteral("INSERT INTO partner_kodok (partner_kod_3, nev_3, partner_kod_4, nev_4) "
                       "SELECT b.kod, b.nev, l.kod, l.nev FROM partner_3 b JOIN partner_4 l ON l.kod = 1000 + b.kod "
                       "WHERE b.kod BETWEEN %1 AND %2")
            .arg(from)
            .arg(to));
}

// 49 pairs stored by hand and a few sure ones (equal keys, which teach nothing) keep the
// defaults; the 50th, stored from the suggestion window, switches learning on.
TEST(SuggestionLearning, SwitchesOnWithTheFiftiethPairAndTheWindowSaysSo)
{
    const Ws& ws = partnerWs();
    TestDatabase db;
    seedFirms(db, 70);
    storePairs(db, 1, 49);
    db.exec(
        "INSERT INTO partner_3 VALUES (501, 'Azonos Kft.'), (502, 'Másik Azonos Bt.');"
        "INSERT INTO partner_4 VALUES (1501, 'AZONOS KFT'), (1502, 'MASIK AZONOS BT');"
        "INSERT INTO partner_kodok VALUES (501, 'Azonos Kft.', 1501, 'AZONOS KFT'), (502, 'Másik Azonos Bt.', 1502, 'MASIK AZONOS BT')");
    WindowFixture w(db);
    SuggestionWindow* window = openAfterFirstEstimate(w, ws);
    ASSERT_NE(window, nullptr);
    WeightLearning& learning = w.form().suggestions().learning();
    EXPECT_EQ(learning.examples(ws.kind), 49);
    EXPECT_EQ(weightsShown(window), "alapértelmezett súlyok");

    window->activateWindow();
    QTest::keyClick(window->view(), Qt::Key_Return, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_EQ(db.scalar("SELECT count(*) FROM partner_kodok"), "52");
    ASSERT_TRUE(eventually([&] { return !learning.running(ws.kind) && learning.examples(ws.kind) == 50; }));
    ASSERT_TRUE(eventually([&] { return weightsShown(window) == "tanult súlyok (50 példa)"; }))
        << weightsShown(window).toStdString();
    // The item page learned nothing: its suggestions keep the defaults.
    EXPECT_EQ(learning.examples(WorkspaceKind::Item), -1);
    EXPECT_TRUE(w.failures().isEmpty()) << w.failures().join('\n').toStdString();
}

// Every pair the operator stores counts once toward the next estimate, whether it came from the
// "párosítás" button or from the suggestion window: the window hears of each pair once.
TEST(SuggestionLearning, APairStoredByTheButtonOrTheSuggestionWindowCountsOnce)
{
    const Ws& ws = partnerWs();
    TestDatabase db;
    seedFirms(db, 70);
    storePairs(db, 1, 55);
    WindowFixture w(db);
    SuggestionWindow* window = openAfterFirstEstimate(w, ws);
    ASSERT_NE(window, nullptr);
    WeightLearning& learning = w.form().suggestions().learning();
    ASSERT_EQ(learning.examples(ws.kind), 55);
    EXPECT_EQ(learning.freshSinceEstimate(ws.kind), 0);

    // The button pairs the first rows of both lists.
    w.click(ws.pairButton);
    ASSERT_TRUE(w.failures().isEmpty()) << w.failures().join('\n').toStdString();
    EXPECT_EQ(db.scalar("SELECT count(*) FROM partner_kodok"), "56");
    EXPECT_EQ(learning.freshSinceEstimate(ws.kind), 1);

    // Ctrl+Return in the suggestion window pairs the record it shows with its first candidate.
    ASSERT_TRUE(eventually([&] { return firstCode(window) != 0; }));
    window->activateWindow();
    QTest::keyClick(window->view(), Qt::Key_Return, Qt::ControlModifier);
    QApplication::processEvents();
    ASSERT_TRUE(w.failures().isEmpty()) << w.failures().join('\n').toStdString();
    EXPECT_EQ(db.scalar("SELECT count(*) FROM partner_kodok"), "57");
    EXPECT_EQ(learning.freshSinceEstimate(ws.kind), 2);
    EXPECT_FALSE(learning.running(ws.kind));
}

// With the journal, the pairs of its batches of more than one row are left out, whatever
// their names; the pairs of one-row entries count.
TEST(SuggestionLearning, TheJournalsBatchesAreLeftOut)
{
    const Ws& ws = partnerWs();
    TestDatabase db;
    prepareJournal(db);
    seedFirms(db, 60);
    storePairs(db, 1, 52);
    db.exec(
        "INSERT INTO parositas_naplo (munkater, muvelet, beszurt, torolt, koteg) VALUES "
        "('partner', 'pair', '{\"partner_kod_3\": 1, \"partner_kod_4\": 1001}', '[]', '6f1c1c1e-0000-4000-8000-000000000001'),"
        "('partner', 'pair', '{\"partner_kod_3\": 2, \"partner_kod_4\": 1002}', '[]', '6f1c1c1e-0000-4000-8000-000000000001'),"
        "('partner', 'pair', '{\"partner_kod_3\": 3, \"partner_kod_4\": 1003}', '[]', '6f1c1c1e-0000-4000-8000-000000000001'),"
        "('partner', 'pair', '{\"partner_kod_3\": 4, \"partner_kod_4\": 1004}', '[]', '6f1c1c1e-0000-4000-8000-000000000002')");
    WindowFixture w(db);
    SuggestionWindow* window = openAfterFirstEstimate(w, ws);
    ASSERT_NE(window, nullptr);
    WeightLearning& learning = w.form().suggestions().learning();
    EXPECT_EQ(learning.examples(ws.kind), 49);
    EXPECT_EQ(weightsShown(window), "alapértelmezett súlyok");
}

} // namespace
