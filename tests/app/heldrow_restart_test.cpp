// Runs on a server of its own (file name *_restart_test.cpp): it stops and starts it.
//
// A row typed into a mapping grid while the server goes away. Kept for correction, it waits
// outside the list; once the server is back, leaving the row or a view-mode change writes it
// on a new session, exactly once, and the refresh it held back brings the grid to the mode the
// radio buttons show. A new row whose write got no answer is looked for before it is sent again.

#include "support/QStringPrint.h"
#include "support/TestDatabase.h"
#include "support/TestServer.h"
#include "support/WindowFixture.h"

#include "app/ControlSpec.h"
#include "app/DBGrid.h"
#include "app/UnsavedRowQuestion.h"
#include "db/TZConnection.h"
#include "db/TZQuery.h"
#include "pairing/WorkspaceSpec.h"

#include <gtest/gtest.h>

#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace testsupport;

namespace {

enum class Typed { ChangedName, NewRow };
enum class Write { LeaveRow, ViewModeChange };
enum class Before { KeptAtViewModeChange, WriteGotNoAnswer, WriteGotNoAnswerButArrived };

struct Case {
    const char* name;
    Typed typed;
    Before before;
    Write write;
};

bool settleUntil(const std::function<bool()>& done, int ms = 20000)
{
    for (int waited = 0; waited < ms && !done(); waited += 20) QTest::qWait(20);
    return done();
}

class HeldRowRestart : public ::testing::TestWithParam<Case> {
protected:
    void TearDown() override
    {
        if (!serverDown) return;
        try {
            runServerScript({QStringLiteral("start-again")});
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
        }
    }

    QString radio(WorkspaceRole role) const { return workspaceLayout(partnerWorkspace().kind).name(role); }
    DBGrid* grid() const { return w->control<DBGrid>(QStringLiteral("DBGrid1")); }
    TZQuery* mapping() const { return w->form().ZQuery_partner; }
    QStringList names() const { return w->gridColumn(QStringLiteral("DBGrid1"), QStringLiteral("nev_3")); }

    int column(const QString& field) const
    {
        for (int c = 0; c < grid()->model()->columnCount(); ++c)
            if (grid()->model()->headerData(c, Qt::Horizontal).toString() == field) return c;
        ADD_FAILURE() << "no column " << field.toStdString();
        return 0;
    }

    void clickName(const QString& name)
    {
        const int row = int(names().indexOf(name));
        ASSERT_GE(row, 0) << name.toStdString();
        w->clickCell(QStringLiteral("DBGrid1"), row, column(QStringLiteral("nev_3")));
    }

    void stopServer()
    {
        runServerScript({QStringLiteral("stop-immediate")});
        serverDown = true;
    }

    void startServer()
    {
        runServerScript({QStringLiteral("start-again")});
        serverDown = false;
    }

    QString count(const QString& name) const
    {
        return db.scalar(QStringLiteral("SELECT count(*) FROM partner_kodok WHERE nev_3 = '%1'").arg(name));
    }

    TestDatabase db;
    std::unique_ptr<WindowFixture> w;
    bool serverDown = false;
};

TEST_P(HeldRowRestart, IsWrittenOnceOnTheNewSessionAndTheGridCatchesUp)
{
    const Case c = GetParam();
    db.exec(QStringLiteral("INSERT INTO partner_kodok VALUES (7, 'Hét', NULL, NULL), (9, 'Kilenc', 10, 'Tíz')"));
    w = std::make_unique<WindowFixture>(db);
    auto* pages = w->control<QTabWidget>(QStringLiteral("PageControl1"));
    for (int i = 0; i < pages->count(); ++i)
        if (pages->widget(i)->isAncestorOf(grid())) pages->setCurrentIndex(i);
    w->click(radio(WorkspaceRole::ViewAll));
    w->form().Timer1->stop();
    w->refresh();
    ASSERT_EQ(names().size(), 2);

    const QString typed = c.typed == Typed::NewRow ? QStringLiteral("Új sor") : QStringLiteral("Hét javítva");
    clickName(QStringLiteral("Hét"));
    if (c.typed == Typed::NewRow) QTest::keyClick(grid(), Qt::Key_Insert);
    WindowFixture::typeInCell(grid(), typed);
    ASSERT_EQ(mapping()->state(), c.typed == Typed::NewRow ? TZQuery::State::Insert : TZQuery::State::Edit);

    stopServer();
    if (c.before == Before::KeptAtViewModeChange) {
        // The view-mode change cannot write the row: the operator keeps it.
        const auto question = WindowFixture::answerNextMessageBox(QMessageBox::Yes);
        w->click(radio(WorkspaceRole::ViewUnpaired));
        ASSERT_TRUE(settleUntil([&] { return question->seen && !w->form().Timer1->isActive(); }));
        QTest::qWait(200);
        EXPECT_TRUE(question->text.contains(QStringLiteral("nem menthető"))) << question->text.toStdString();
        // The radio buttons show the new mode, the grid still the old one, with the typed row.
        EXPECT_TRUE(w->control<QRadioButton>(radio(WorkspaceRole::ViewUnpaired))->isChecked());
        EXPECT_EQ(names().size(), 2);
        EXPECT_TRUE(names().contains(typed));
    } else {
        // Leaving the row sends its write to a server that has gone: no answer comes.
        clickName(QStringLiteral("Kilenc"));
        EXPECT_EQ(w->failures().size(), 1);
    }
    EXPECT_TRUE(mapping()->hasHeldRow());

    startServer();
    if (c.before == Before::WriteGotNoAnswerButArrived)
        db.exec(QStringLiteral("INSERT INTO partner_kodok (nev_3) VALUES ('Új sor')"));
    std::shared_ptr<WindowFixture::SeenMessageBox> told;
    if (c.before == Before::WriteGotNoAnswerButArrived) told = WindowFixture::answerNextMessageBox(QMessageBox::Ok);
    w->clearFailures();

    const quint64 session = w->form().ZConnection1->sessionId();
    if (c.write == Write::LeaveRow)
        clickName(QStringLiteral("Kilenc"));
    else
        w->click(radio(WorkspaceRole::ViewPaired));
    const QStringList expected =
        c.write == Write::LeaveRow ? QStringList{typed} : QStringList{QStringLiteral("Kilenc")};
    // The write, then the refresh cycle (held back, or the one the change asked for).
    ASSERT_TRUE(settleUntil([&] {
        return !mapping()->hasHeldRow() && !w->form().Timer1->isActive() && mapping()->Active() && names() == expected;
    })) << names().join(u',').toStdString()
        << " / " << w->failures().join(u'\n').toStdString();

    EXPECT_TRUE(w->failures().isEmpty()) << w->failures().join(u'\n').toStdString();
    EXPECT_NE(w->form().ZConnection1->sessionId(), session) << "the row went out on the old session";
    EXPECT_EQ(count(typed), QStringLiteral("1"));
    if (c.typed == Typed::ChangedName) {
        EXPECT_EQ(count(QStringLiteral("Hét")), QStringLiteral("0"));
    }
    if (told) {
        ASSERT_TRUE(told->seen);
        EXPECT_EQ(told->text, UnsavedRowQuestion::storedText());
    }
    EXPECT_EQ(w->label(QStringLiteral("Label_t3_t4")), QString::number(expected.size()));
}

INSTANTIATE_TEST_SUITE_P(
    , HeldRowRestart,
    ::testing::Values(
        Case{"KeptThenLeftRow", Typed::ChangedName, Before::KeptAtViewModeChange, Write::LeaveRow},
        Case{"KeptThenViewModeChange", Typed::ChangedName, Before::KeptAtViewModeChange, Write::ViewModeChange},
        Case{"NewRowNoAnswer", Typed::NewRow, Before::WriteGotNoAnswer, Write::ViewModeChange},
        Case{"NewRowNoAnswerButStored", Typed::NewRow, Before::WriteGotNoAnswerButArrived, Write::ViewModeChange}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

} // namespace
