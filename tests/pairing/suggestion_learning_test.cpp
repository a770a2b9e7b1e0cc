// What the suggestion window learns from the operator on a real window over a real database:
// "nem pár" (Delete) takes a candidate off the record's list for the session; the weights are
// learned once a workspace has enough pairs stored by hand, and the window says which weights
// it ranks by; after a restart the weights kept in the database rank the suggestions until the
// first estimate of the new session ends.

#include "LearningData.h"
#include "MappingDump.h"
#include "PairingWindow.h"
#include "SuggestionFixtures.h"
#include "SuggestionWindowDriver.h"

#include "app/SuggestionController.h"
#include "app/SuggestionModel.h"
#include "app/SuggestionWindow.h"
#include "matching/RankingWeights.h"
#include "pairing/NotPairWrite.h"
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
    addLookAlikeRecords(db, ws);
    WindowFixture w(db);
    SuggestionWindow* window = openSuggestions(w, ws);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(eventually([&] { return firstCode(window) == 11; }));
    ASSERT_TRUE(shows(window, 14));

    // Delete on the selected candidate: it leaves the list, the next one is selected.
    window->activateWindow();
    pressInWindow(window, Qt::Key_Delete);
    EXPECT_FALSE(shows(window, 11));
    EXPECT_NE(window->selectedCode(), 0);
    EXPECT_NE(window->selectedCode(), 11);
    // Without the "nem pár" table it is kept for the session, and the window says so and how to get it.
    EXPECT_TRUE(window->decisionLabel()->text().contains(NotPairWrite::noTableText()))
        << window->decisionLabel()->text().toStdString();
    EXPECT_TRUE(window->statusLabel()->text().contains(QStringLiteral("tools/prepare-database.sh")))
        << window->statusLabel()->text().toStdString();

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

struct KeptCase {
    const char* name;
    bool sameVersion;
    const char* shownWhileEstimating;
};

void PrintTo(const KeptCase& c, std::ostream* os)
{
    *os << c.name;
}

class KeptWeightsAfterARestart : public testing::TestWithParam<KeptCase> {};

// Another session learned from 77 pairs and kept its weights; this one starts with 60 pairs.
// While its first estimate is held up (another session holds the journal, which the estimate
// reads after the kept weights), the suggestions rank by the kept weights of this version of the
// comparisons and say so; a row of another version is not used. Once the estimate ends, its
// own weights rank and are kept in place of the row of this version.
TEST_P(KeptWeightsAfterARestart, RankTheSuggestionsUntilTheFirstEstimateEnds)
{
    const KeptCase& c = GetParam();
    const Ws& ws = partnerWs();
    TestDatabase db;
    prepareJournal(db);
    seedFirms(db, 70);
    storePairs(db, 1, 60);
    const QString version = c.sameVersion ? RankingWeights::comparisonsVersion() : QStringLiteral("0-20-000000000000");
    db.exec(QStringLiteral(
                "INSERT INTO parositas_sulyok (munkater, verzio, sulyok, peldak) VALUES ('partner', '%1', '%2', 77)")
                .arg(version, QString::fromUtf8(RankingWeights::defaults().toJson())));
    WindowFixture w(db);
    RawSession other(db);
    other.exec(QStringLiteral("BEGIN; LOCK TABLE parositas_naplo IN ACCESS EXCLUSIVE MODE"));

    SuggestionWindow* window = openSuggestions(w, ws);
    ASSERT_NE(window, nullptr);
    const WeightLearning& learning = w.form().suggestions().learning();
    ASSERT_TRUE(eventually([&] { return firstCode(window) != 0 && learning.running(ws.kind); }));
    ASSERT_TRUE(eventually([&] { return weightsShown(window) == QString::fromUtf8(c.shownWhileEstimating); }))
        << weightsShown(window).toStdString();
    EXPECT_EQ(learning.inUse(ws.kind).kept, c.sameVersion);
    EXPECT_EQ(learning.inUse(ws.kind).examples, c.sameVersion ? 77 : 0);
    EXPECT_TRUE(learning.running(ws.kind)); // still held up

    other.exec(QStringLiteral("COMMIT"));
    ASSERT_TRUE(eventually([&] { return weightsShown(window) == "tanult súlyok (60 példa)"; }))
        << weightsShown(window).toStdString();
    EXPECT_TRUE(learning.inUse(ws.kind).kept);
    QList<QStringList> rows{{RankingWeights::comparisonsVersion(), "60"}};
    if (!c.sameVersion) rows.append({version, "77"});
    EXPECT_EQ(db.rows("SELECT verzio, peldak::text FROM parositas_sulyok ORDER BY peldak"), rows);
    EXPECT_TRUE(w.failures().isEmpty()) << w.failures().join('\n').toStdString();
}

const KeptCase kKeptCases[] = {
    {"ThisVersion", true, "tanult súlyok (77 példa)"},
    {"AnotherVersion", false, "alapértelmezett súlyok"},
};

INSTANTIATE_TEST_SUITE_P(, KeptWeightsAfterARestart, testing::ValuesIn(kKeptCases),
                         [](const testing::TestParamInfo<KeptCase>& i) { return std::string(i.param.name); });

// Records another operator decides "nincs párja" count toward the next estimate as pairs do:
// kEvery of them start one, and it counts their candidates as negative examples.
TEST(SuggestionLearning, NoCounterpartDecisionsOfAnotherOperatorStartTheNextEstimate)
{
    const Ws& ws = partnerWs();
    TestDatabase db;
    prepareJournal(db);
    seedFirms(db, 100);
    storePairs(db, 1, 60);
    WindowFixture w(db);
    SuggestionWindow* window = openAfterFirstEstimate(w, ws);
    ASSERT_NE(window, nullptr);
    const WeightLearning& learning = w.form().suggestions().learning();
    ASSERT_TRUE(eventually([&] { return !learning.running(ws.kind); }));
    EXPECT_EQ(learning.lastReport(ws.kind).noCounterpart, 0);

    // Each committed on its own, as the other window decides them one by one.
    RawSession other(db);
    for (int code = 61; code < 61 + WeightLearning::kEvery; ++code)
        other.exec(QStringLiteral("BEGIN; INSERT INTO parositas_dontes (munkater, oldal, kod, dontes, nev) "
                                  "SELECT 'partner', 3, kod, 'nincs_parja', nev FROM partner_3 WHERE kod = %1; "
                                  "SELECT pg_notify('velta_dontes', 'decide|partner|3|%1|nincs_parja'); COMMIT")
                       .arg(code));
    ASSERT_TRUE(eventually([&] { return learning.lastReport(ws.kind).noCounterpart == WeightLearning::kEvery; }));
    EXPECT_EQ(learning.lastReport(ws.kind).pairs, 60);
    EXPECT_EQ(learning.lastReport(ws.kind).compared, WeightLearning::kEvery);
    EXPECT_TRUE(w.failures().isEmpty()) << w.failures().join('\n').toStdString();
}

} // namespace
