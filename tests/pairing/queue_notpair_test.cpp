// The work queue and the "nem pár" answers, on a real window over a real database: a record
// whose clear best candidate was answered "nem pár" is ranked without it, as the suggestion
// window's list shows it, so it is no longer offered among the clearest first; whether the
// answer was stored before the window opened, heard from another operator while the queue was
// filled, or heard once it was ready.

#include "MappingDump.h"
#include "PairingWindow.h"
#include "SuggestionWindowDriver.h"

#include "app/SuggestionController.h"
#include "app/SuggestionWindow.h"
#include "app/TForm1.h"
#include "matching/WorkQueue.h"
#include "pairing/DecisionStore.h"
#include "pairing/NotPairStore.h"
#include "pairing/QueueFill.h"
#include "pairing/Workspace.h"

#include <QLabel>
#include <QSettings>
#include <QTemporaryDir>

#include <memory>

using namespace testsupport;
using namespace pairingtest;

namespace {

struct Rec {
    int kod;
    const char* name;
};

// Cézár and Dél are spelled alike on both sides: the clearest, Cézár first by its lower code.
// Alfa's counterpart is written in capitals, Béta's shortened.
const Rec kBilling[] = {{1, "Alfa Kereskedelmi Kft."},
                        {2, "Béta Szállítmányozó és Kereskedelmi Bt."},
                        {3, "Cézár Nyomdaipari Kft."},
                        {4, "Dél-Alföldi Vízszerelő Zrt."}};
const Rec kLogistics[] = {{11, "ALFA KERESKEDELMI KFT"},
                          {12, "BETA SZALL. BT"},
                          {13, "Cézár Nyomdaipari Kft."},
                          {14, "Dél-Alföldi Vízszerelő Zrt."}};

// When the answer "billing 3 is not logistics 13" reaches the window.
enum class When { BeforeOpening, DuringTheFill, OnceReady };

struct Case {
    const char* what;
    When when;
};

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.what;
}

class QueueNotPair : public testing::TestWithParam<Case> {
protected:
    void SetUp() override
    {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir_.path());
        QSettings(QStringLiteral("Velta"), QStringLiteral("egyesito"))
            .setValue(QStringLiteral("matching/guardThreshold"), 0);
        prepareJournal(db_);
        for (const Rec& r : kBilling) addRecord(db_, ws(), 3, r.kod, QString::fromUtf8(r.name));
        for (const Rec& r : kLogistics) addRecord(db_, ws(), 4, r.kod, QString::fromUtf8(r.name));
    }
    static const Ws& ws() { return wsByKey("partner"); }
    static SuggestionController& suggestions(WindowFixture& w) { return w.form().suggestions(); }
    static const WorkQueue* queue(WindowFixture& w)
    {
        return suggestions(w).queue(WorkspaceKind::Partner, Side::Billing);
    }
    // Another operator's answer: stored, and announced as the tool announces it.
    void anotherOperatorRefuses(int code, int candidate) const
    {
        NotPairEvent e;
        e.pair = {WorkspaceKind::Partner, code, candidate, Side::Billing};
        db_.exec(QStringLiteral("INSERT INTO parositas_nem_par (munkater, kod_3, kod_4, oldal, os_felhasznalo) "
                                "VALUES ('partner', %1, %2, 3, 'bela'); SELECT pg_notify('%3', '%4')")
                     .arg(code)
                     .arg(candidate)
                     .arg(QLatin1String(DecisionStore::kChannel), NotPairStore::payload(e)));
    }
    static bool knowsRefusal(WindowFixture& w)
    {
        return eventually([&] { return w.form().workspace(WorkspaceKind::Partner).isNotPair(Side::Billing, 3, 13); });
    }
    // The record the window shows, once it shows the list's current row with its candidates.
    static int shownRecord(WindowFixture& w, SuggestionWindow* window)
    {
        int code = 0;
        eventually([&] {
            const QString name = currentName(w, ws().billingGrid);
            for (const Rec& r : kBilling)
                if (name == QString::fromUtf8(r.name)) code = r.kod;
            return code != 0 && window->recordLabel()->text().contains(QStringLiteral(" %1: ").arg(code)) &&
                   firstCode(window) != 0;
        });
        return code;
    }
    static void press(SuggestionWindow* window, Qt::Key key)
    {
        window->view()->setFocus();
        QTest::keyClick(window->view(), key);
        QApplication::processEvents();
    }

    TestDatabase db_;

private:
    QTemporaryDir settingsDir_;
};

TEST_P(QueueNotPair, ARecordWhoseClearBestCandidateWasRefusedIsNoLongerOfferedAmongTheClearest)
{
    const Case& c = GetParam();
    if (c.when == When::BeforeOpening) anotherOperatorRefuses(3, 13);
    auto pause = std::make_unique<QueueFill::Pause>();
    WindowFixture w(db_);
    pressKey(w, ws().billingGrid, Qt::Key_F3);
    SuggestionWindow* window = suggestions(w).window();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(eventually([&] { return firstCode(window) != 0; }));
    if (c.when == When::DuringTheFill) {
        ASSERT_TRUE(suggestions(w).filling(WorkspaceKind::Partner, Side::Billing));
        anotherOperatorRefuses(3, 13);
        ASSERT_TRUE(knowsRefusal(w));
    }
    pause.reset();
    ASSERT_TRUE(eventually([&] { return queue(w) != nullptr && window->statusLabel()->text().isEmpty(); }))
        << window->statusLabel()->text().toStdString();
    if (c.when == When::OnceReady) {
        anotherOperatorRefuses(3, 13);
        ASSERT_TRUE(knowsRefusal(w));
    }
    ASSERT_EQ(shownRecord(w, window), 1);

    // After a decision the queue offers the clearest record left: Dél, whose counterpart is
    // spelled alike, not Cézár, whose only such candidate was refused.
    press(window, Qt::Key_N);
    ASSERT_TRUE(w.failures().isEmpty()) << w.failures().join('\n').toStdString();
    EXPECT_EQ(shownRecord(w, window), 4) << window->decisionLabel()->text().toStdString();
    press(window, Qt::Key_1);
    ASSERT_TRUE(w.failures().isEmpty()) << w.failures().join('\n').toStdString();
    EXPECT_EQ(shownRecord(w, window), 2) << "Béta's counterpart is clearer than any Cézár has left";
    press(window, Qt::Key_N);
    // Cézár comes last, and its list, as the queue ranked it, leaves the refused candidate out.
    ASSERT_EQ(shownRecord(w, window), 3);
    EXPECT_FALSE(shows(window, 13));
}

INSTANTIATE_TEST_SUITE_P(Answers, QueueNotPair,
                         testing::Values(Case{"stored before the window opened", When::BeforeOpening},
                                         Case{"heard while the queue was filled", When::DuringTheFill},
                                         Case{"heard once the queue was ready", When::OnceReady}),
                         [](const testing::TestParamInfo<Case>& info) { return "case" + std::to_string(info.index); });

} // namespace
