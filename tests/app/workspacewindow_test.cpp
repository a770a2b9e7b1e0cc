// The main window as the helpers beside it see it (WorkspaceWindow), on a real window over a
// real database: "refreshed" comes after a cycle has reopened the six lists and not after a
// failed one; the chosen server follows the location buttons before any cycle and leaves the
// window's connection as it is, and F4 opens the check there.

#include "app/CheckWindow.h"
#include "app/WorkspaceWindow.h"
#include "db/Errors.h"
#include "db/TZConnection.h"
#include "db/TZQuery.h"
#include "support/TestDatabase.h"
#include "support/TestServer.h"
#include "support/WindowFixture.h"

#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

TEST(WorkspaceWindow, RefreshedComesAfterACycleHasReopenedTheListsAndNotAfterAFailedOne)
{
    TestDatabase db;
    db.exec("INSERT INTO partner_3 VALUES (1, 'Alfa'); INSERT INTO tetel_4 VALUES (5, 'Barack', 'T')");
    WindowFixture w(db);
    WorkspaceWindow& window = w.form();
    int refreshed = 0;
    QStringList closedWhenRefreshed;
    window.whenRefreshed(&w.form(), [&] {
        ++refreshed;
        for (TZQuery* q : w.queriesInCycleOrder())
            if (!q->Active()) closedWhenRefreshed << q->objectName();
    });

    w.refresh();
    EXPECT_EQ(refreshed, 1);
    EXPECT_TRUE(closedWhenRefreshed.isEmpty()) << closedWhenRefreshed.join(", ").toStdString();

    // The cycle's connect fails: the lists stay closed and nothing says they were reloaded.
    w.form().settings().port = portWithoutServer();
    w.refresh();
    ASSERT_EQ(w.failures().size(), 1);
    EXPECT_EQ(refreshed, 1);

    // A tick of the refresh timer runs the same cycle.
    w.form().settings().port = server().port;
    w.clearFailures();
    w.form().Timer1->start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return refreshed == 2; }, 10000));
    EXPECT_TRUE(w.failures().isEmpty()) << w.failures().join('\n').toStdString();
    EXPECT_TRUE(closedWhenRefreshed.isEmpty()) << closedWhenRefreshed.join(", ").toStdString();
}

TEST(WorkspaceWindow, TheChosenServerFollowsTheLocationButtonsAndLeavesTheConnectionAlone)
{
    TestDatabase db;
    WindowFixture w(db);
    TForm1& form = w.form();
    WorkspaceWindow& window = form;
    form.Timer1->stop();
    ASSERT_EQ(window.serverAddress().host, server().host);

    // "localhost" chosen, its cycle not run yet: the next connect goes there, the lists are
    // still read from the central server.
    w.click("RadioButton_data_local");
    form.Timer1->stop();
    EXPECT_EQ(window.chosenServerAddress().host, QStringLiteral("localhost"));
    EXPECT_EQ(window.chosenServerAddress().database, db.name());
    EXPECT_EQ(window.serverAddress().host, server().host);

    // The check opens on the chosen server; the window's connection does not change with it.
    form.activateWindow();
    (void)QTest::qWaitForWindowActive(&form, 5000);
    QTest::keyClick(&form, Qt::Key_F4);
    // A key that arrives while a statement of the window waits is handed on after it.
    (void)QTest::qWaitFor([&] { return form.checkWindow() != nullptr; }, 10000);
    CheckWindow* check = form.checkWindow();
    ASSERT_NE(check, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !check->isRunning(); }, 30000));
    EXPECT_TRUE(w.failures().isEmpty()) << w.failures().join('\n').toStdString();
    EXPECT_EQ(form.ZConnection1->HostName, server().host);
    EXPECT_TRUE(form.ZConnection1->Connected());
    check->close();
    QTest::qWait(0);

    // The central server chosen with none set: the check does not open and says what to set.
    form.settings().centralHost.clear();
    w.click("RadioButton_data_tolmazin");
    form.Timer1->stop();
    EXPECT_THROW(window.chosenServerAddress(), EDatabaseError);
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    QTest::keyClick(&form, Qt::Key_F4);
    EXPECT_EQ(form.checkWindow(), nullptr);
    ASSERT_EQ(w.failures().size(), 1);
    EXPECT_TRUE(w.failures().front().contains(QLatin1String("server/centralHost")))
        << w.failures().front().toStdString();
    EXPECT_EQ(form.ZConnection1->HostName, server().host);
}

} // namespace
