// The interaction gate: no refresh cycle and no timer handler inside a question or a
// failure message; the cycle that came due runs once afterwards. Driven with the real
// refresh timer, not a stopped one.

#include "support/TestDatabase.h"
#include "support/WindowFixture.h"

#include "app/FailureDialog.h"
#include "app/FailureReport.h"
#include "app/InteractionGate.h"
#include "db/TZQuery.h"

#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

QStringList mappingNames(const TestDatabase& db)
{
    QStringList out;
    for (const QStringList& row : db.rows(QStringLiteral("SELECT nev_3 FROM partner_kodok ORDER BY nev_3")))
        out << row.front();
    return out;
}

void seedMapping(const TestDatabase& db)
{
    db.exec(QStringLiteral("INSERT INTO partner_kodok VALUES (1, 'Alfa', NULL, NULL), (2, 'Béta', NULL, NULL),"
                           " (3, 'Gamma', NULL, NULL)"));
}

// Counts the successful opens of one query.
struct ReloadCounter {
    explicit ReloadCounter(TZQuery* q)
    {
        q->AfterOpen = [this, inner = q->AfterOpen](TZQuery& query) {
            ++count;
            if (inner) inner(query);
        };
    }
    int count = 0;
};

} // namespace

TEST(InteractionGate, DeferredWorkRunsOnceInOrderAfterTheLastHold)
{
    InteractionGate& gate = InteractionGate::instance();
    QStringList ran;
    gate.deferUntilOpen("open", [&] { ran << "at once"; });
    EXPECT_EQ(ran, QStringList{"at once"});
    {
        const InteractionGate::Hold outer;
        {
            const InteractionGate::Hold inner;
            gate.deferUntilOpen("a", [&] { ran << "a1"; });
            gate.deferUntilOpen("b", [&] { ran << "b"; });
        }
        EXPECT_TRUE(gate.isClosed());
        gate.deferUntilOpen("a", [&] { ran << "a2"; }); // replaces a1, keeps a's place
    }
    EXPECT_FALSE(gate.isClosed());
    // Not inside the code that ended the hold: only once control is back in the event loop.
    EXPECT_EQ(ran, QStringList{"at once"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return gate.pendingCount() == 0; }, 10000));
    EXPECT_EQ(ran, (QStringList{"at once", "a2", "b"}));

    // Work that holds the gate (a failure message) makes the rest wait for that hold.
    std::unique_ptr<InteractionGate::Hold> message;
    {
        const InteractionGate::Hold hold;
        gate.deferUntilOpen("x", [&] {
            ran << "x";
            message = std::make_unique<InteractionGate::Hold>();
        });
        gate.deferUntilOpen("y", [&] { ran << "y"; });
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return message != nullptr; }, 10000));
    QTest::qWait(50);
    EXPECT_EQ(ran.mid(3), QStringList{"x"});
    message.reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return gate.pendingCount() == 0; }, 10000));
    EXPECT_EQ(ran.mid(3), (QStringList{"x", "y"}));
}

TEST(InteractionGate, RefreshThatComesDueInsideTheDeleteQuestionWaitsAndTheChosenRowGoes)
{
    TestDatabase db;
    seedMapping(db);
    WindowFixture w(db);
    ASSERT_TRUE(w.failures().isEmpty()) << w.failures().join('\n').toStdString();
    TForm1& form = w.form();
    w.control<QTabWidget>("PageControl1")->setCurrentWidget(w.control<QWidget>("TabSheet2"));
    ASSERT_EQ(w.gridColumn("DBGrid1", "nev_3"), (QStringList{"Alfa", "Béta", "Gamma"}));
    w.clickCell("DBGrid1", 2, 0);
    ASSERT_EQ(form.ZQuery_partner->RecNo(), 2);

    // A view mode change arms the real timer; the question opens well within its half second.
    QSignalSpy ticks(form.Timer1, &QTimer::timeout);
    ReloadCounter reloads(form.ZQuery_partner);
    w.click("RadioButton_mindentetel");
    ASSERT_TRUE(form.Timer1->isActive());
    int reloadsInsideQuestion = -1;
    auto answer = WindowFixture::answerNextMessageBox(QMessageBox::Ok, [&] {
        if (ticks.count() == 0) return false; // keep the question open until the tick came
        reloadsInsideQuestion = reloads.count;
        return true;
    });
    w.pressCtrlDelete("DBGrid1");
    ASSERT_TRUE(answer->seen);
    ASSERT_EQ(ticks.count(), 1) << "the question closed before the refresh came due";
    EXPECT_EQ(reloadsInsideQuestion, 0) << "the refresh ran inside the question";
    EXPECT_EQ(mappingNames(db), (QStringList{"Alfa", "Béta"}));

    // The cycle that came due runs once, after the question.
    ASSERT_TRUE(QTest::qWaitFor([&] { return reloads.count > 0; }, 10000));
    EXPECT_EQ(reloads.count, 1);
    EXPECT_TRUE(w.failures().isEmpty()) << w.failures().join('\n').toStdString();
    EXPECT_EQ(w.label("Label_t3_t4"), QStringLiteral("2"));
    EXPECT_EQ(w.gridColumn("DBGrid1", "nev_3"), (QStringList{"Alfa", "Béta"}));
}

TEST(InteractionGate, RefreshThatComesDueInsideAFailureMessageWaitsForIt)
{
    TestDatabase db;
    seedMapping(db);
    WindowFixture w(db);
    TForm1& form = w.form();
    QSignalSpy ticks(form.Timer1, &QTimer::timeout);
    ReloadCounter reloads(form.ZQuery_partner);
    FailureDialog::install(); // the real message box, as in the program
    w.click("RadioButton_mindentetel");
    ASSERT_TRUE(form.Timer1->isActive());
    int reloadsInsideMessage = -1;
    auto answer = WindowFixture::answerNextMessageBox(QMessageBox::Ok, [&] {
        if (ticks.count() == 0) return false;
        reloadsInsideMessage = reloads.count;
        return true;
    });
    FailureReport::report(QStringLiteral("Valami hiba"));
    FailureReport::setSink({});
    ASSERT_TRUE(answer->seen);
    EXPECT_EQ(answer->text, QStringLiteral("Valami hiba."));
    ASSERT_EQ(ticks.count(), 1);
    EXPECT_EQ(reloadsInsideMessage, 0) << "the refresh ran inside the message box";
    ASSERT_TRUE(QTest::qWaitFor([&] { return reloads.count > 0; }, 10000));
    EXPECT_EQ(reloads.count, 1);
    EXPECT_EQ(w.label("Label_t3_t4"), QStringLiteral("3"));
}

TEST(InteractionGate, DeletionIsRefusedWhenTheListChangedWhileTheQuestionWasOpen)
{
    TestDatabase db;
    seedMapping(db);
    WindowFixture w(db);
    TForm1& form = w.form();
    w.control<QTabWidget>("PageControl1")->setCurrentWidget(w.control<QWidget>("TabSheet2"));
    w.clickCell("DBGrid1", 2, 0);
    // Something that does not wait for the gate (a reconnect of the server check)
    // reloads the list while the question is open.
    auto answer = WindowFixture::answerNextMessageBox(QMessageBox::Ok, [&] {
        form.ZQuery_partner->Close();
        form.ZQuery_partner->Open();
        return true;
    });
    w.pressCtrlDelete("DBGrid1");
    ASSERT_TRUE(answer->seen);
    ASSERT_EQ(w.failures().size(), 1);
    EXPECT_TRUE(w.failures().front().contains(QStringLiteral("semmi sem törlődött")))
        << w.failures().front().toStdString();
    EXPECT_EQ(mappingNames(db), (QStringList{"Alfa", "Béta", "Gamma"}));
}
