// The window while a statement waits on the server: it shows how long the statement runs,
// Escape cancels it (the list stays closed, a pairing leaves the mapping table as it was), and
// the operator's input and a refresh tick that fall due meanwhile are handled after it, in order.

#include "support/TestDatabase.h"
#include "support/WindowFixture.h"

#include "app/StatementActivity.h"
#include "db/TZConnection.h"
#include "db/TZQuery.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace testsupport;

namespace {

// A second session of the test database that holds locks the window's statements wait for.
class Locker {
public:
    explicit Locker(const TestDatabase& db)
    {
        const ConnectionSettings s = settingsFor(db);
        connection_.HostName = s.centralHost;
        connection_.Port = s.port;
        connection_.Database = s.database;
        connection_.PassFile = s.passFile;
        connection_.Connect();
        connection_.execute(QStringLiteral("BEGIN"));
    }
    void hold(const QString& sql) { connection_.execute(sql); }
    void release() { connection_.execute(QStringLiteral("ROLLBACK")); }

private:
    TZConnection connection_;
};

// Runs fn after ms while the window waits (timers run inside the wait).
void after(int ms, std::function<void()> fn)
{
    QTimer::singleShot(ms, fn);
}

// Lets the window hand on what it held back.
void settle()
{
    for (int i = 0; i < 20; ++i) QTest::qWait(20);
}

// Runs the event loop until done() holds (at most 10 s); false when it never did.
bool settleUntil(const std::function<bool()>& done)
{
    for (int i = 0; i < 1000 && !done(); ++i) QTest::qWait(10);
    return done();
}

QWidget* focusTarget(WindowFixture& w)
{
    QWidget* f = QApplication::focusWidget();
    return f ? f : &w.form();
}

} // namespace

TEST(Responsive, LabelTextShowsTheElapsedTime)
{
    EXPECT_EQ(StatementActivity::labelText(3200), QStringLiteral("lekérdezés fut: 3,2 s (Esc: megszakítás)"));
    EXPECT_EQ(StatementActivity::labelText(300), QStringLiteral("lekérdezés fut: 0,3 s (Esc: megszakítás)"));
}

TEST(Responsive, EscapeCancelsAListHeldByALock)
{
    TestDatabase db;
    db.exec(QStringLiteral("INSERT INTO partner_3 VALUES (1, 'Alfa'), (2, 'Béta')"));
    WindowFixture w(db);
    auto* label = w.form().findChild<QLabel*>(QStringLiteral("Label_lekerdezes"));
    ASSERT_TRUE(label);
    settle(); // the label of the first refresh cycle goes once the loop has turned
    EXPECT_FALSE(label->isVisible());

    Locker locker(db);
    locker.hold(QStringLiteral("LOCK TABLE partner_3 IN ACCESS EXCLUSIVE MODE"));
    QString shown;
    after(700, [&] {
        // The label has been kept up to date while the statement waits.
        shown = label->isVisible() ? label->text() : QString();
        QTest::keyClick(focusTarget(w), Qt::Key_Escape);
    });
    w.type(QStringLiteral("Edit_partner_3"), QStringLiteral("Al"), true);

    EXPECT_TRUE(shown.startsWith(QStringLiteral("lekérdezés fut: "))) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QStringLiteral(" s (Esc: megszakítás)"))) << shown.toStdString();
    ASSERT_EQ(w.failures(), QStringList{QStringLiteral("A lekérdezés megszakítva (Esc).")});
    EXPECT_FALSE(w.form().ZQuery_partner_3->Active());
    settle();
    EXPECT_FALSE(label->isVisible());

    // The session survived; once the lock is gone the same search works.
    locker.release();
    w.clearFailures();
    w.pressEnter(QStringLiteral("Edit_partner_3"));
    EXPECT_TRUE(w.failures().isEmpty()) << w.failures().join(u'\n').toStdString();
    EXPECT_EQ(w.label(QStringLiteral("Label_t3")), QStringLiteral("1"));
}

TEST(Responsive, CancelledPairingLeavesTheMappingTableAsItWas)
{
    TestDatabase db;
    db.exec(QStringLiteral("INSERT INTO partner_3 VALUES (1, 'Alfa');"
                           "INSERT INTO partner_4 VALUES (2, 'Alfa négy');"
                           "INSERT INTO partner_kodok VALUES (1, 'Alfa', 0, NULL), (7, 'Hét', 8, 'Nyolc')"));
    const auto rowsBefore = db.rows(QStringLiteral("SELECT * FROM partner_kodok ORDER BY 1, 3"));
    WindowFixture w(db);
    ASSERT_EQ(w.label(QStringLiteral("Label_t3")), QStringLiteral("1"));
    ASSERT_EQ(w.label(QStringLiteral("Label_t4")), QStringLiteral("1"));

    Locker locker(db);
    locker.hold(QStringLiteral("SELECT 1 FROM partner_kodok WHERE partner_kod_3 = 1 FOR UPDATE"));
    after(500, [&] { QTest::keyClick(focusTarget(w), Qt::Key_Escape); });
    w.click(QStringLiteral("Button1"));

    ASSERT_EQ(w.failures(), QStringList{QStringLiteral("A lekérdezés megszakítva (Esc).")});
    locker.release();
    EXPECT_EQ(db.rows(QStringLiteral("SELECT * FROM partner_kodok ORDER BY 1, 3")), rowsBefore);

    // Nothing is left half-done: the same pairing goes through now.
    w.clearFailures();
    settle();
    w.click(QStringLiteral("Button1"));
    EXPECT_TRUE(w.failures().isEmpty()) << w.failures().join(u'\n').toStdString();
    EXPECT_EQ(
        db.scalar(QStringLiteral("SELECT count(*) FROM partner_kodok WHERE partner_kod_3 = 1 AND partner_kod_4 = 2")),
        QStringLiteral("1"));
}

TEST(Responsive, InputDuringAStatementReachesItsHandlersAfterwardsInOrder)
{
    TestDatabase db;
    db.exec(QStringLiteral("INSERT INTO partner_3 VALUES (1, 'Alfa'), (2, 'Béta'), (5, 'Barna');"
                           "INSERT INTO partner_4 VALUES (3, 'Alma'), (4, 'Barack')"));
    WindowFixture w(db);
    auto* logisticsBox = w.control<QLineEdit>(QStringLiteral("Edit_partner_4"));

    Locker locker(db);
    locker.hold(QStringLiteral("LOCK TABLE partner_3 IN ACCESS EXCLUSIVE MODE"));
    QString duringText;
    bool localDuring = true;
    int logisticsOpensDuring = -1;
    int logisticsOpens = 0;
    w.form().ZQuery_partner_4->AfterOpen = [&](TZQuery&) {
        ++logisticsOpens;
        w.form().ZQuery_partner_4AfterOpen();
    };
    after(200, [&] {
        // Typing "Ba" and Enter into the logistics box, then choosing "localhost".
        logisticsBox->setFocus();
        QTest::keyClicks(logisticsBox, QStringLiteral("Ba"));
        QTest::keyClick(logisticsBox, Qt::Key_Return);
        w.click(QStringLiteral("RadioButton_data_local"));
    });
    after(600, [&] {
        duringText = logisticsBox->text();
        localDuring = w.control<QRadioButton>(QStringLiteral("RadioButton_data_local"))->isChecked();
        logisticsOpensDuring = logisticsOpens;
        locker.release();
    });
    w.type(QStringLiteral("Edit_partner_3"), QStringLiteral("Al"), true);
    ASSERT_TRUE(w.failures().isEmpty()) << w.failures().join(u'\n').toStdString();
    EXPECT_EQ(w.label(QStringLiteral("Label_t3")), QStringLiteral("1"));

    // Nothing of it had reached the window while the statement ran.
    EXPECT_EQ(duringText, QString());
    EXPECT_FALSE(localDuring);
    EXPECT_EQ(logisticsOpensDuring, 0);

    // Afterwards, in order: the letters, Enter (reloads the logistics list with "Ba" and
    // searches the billing list for it), then the radio button.
    auto* local = w.control<QRadioButton>(QStringLiteral("RadioButton_data_local"));
    ASSERT_TRUE(settleUntil([&] { return local->isChecked(); }));
    // The radio change armed the refresh timer; its cycle would empty the boxes.
    EXPECT_TRUE(w.form().Timer1->isActive());
    w.form().Timer1->stop();
    EXPECT_EQ(logisticsBox->text(), QStringLiteral("Ba"));
    EXPECT_EQ(logisticsOpens, 1);
    EXPECT_EQ(w.label(QStringLiteral("Label_t4")), QStringLiteral("1"));
    EXPECT_EQ(w.control<QLineEdit>(QStringLiteral("Edit_partner_3"))->text(), QStringLiteral("Ba"));
    EXPECT_EQ(w.label(QStringLiteral("Label_t3")), QStringLiteral("1"));
}

TEST(Responsive, RefreshTickFallingDueDuringAStatementRunsAfterIt)
{
    TestDatabase db;
    db.exec(QStringLiteral("INSERT INTO partner_3 VALUES (1, 'Alfa'), (2, 'Béta')"));
    WindowFixture w(db);
    const quint64 session = w.form().ZConnection1->sessionId();

    Locker locker(db);
    locker.hold(QStringLiteral("LOCK TABLE partner_3 IN ACCESS EXCLUSIVE MODE"));
    quint64 sessionDuring = 0;
    // The refresh timer was armed; it falls due while the statement waits.
    after(50, [&] { w.form().Timer1->start(100); });
    after(800, [&] {
        sessionDuring = w.form().ZConnection1->sessionId();
        locker.release();
    });
    w.type(QStringLiteral("Edit_partner_3"), QStringLiteral("Al"), true);
    ASSERT_TRUE(w.failures().isEmpty()) << w.failures().join(u'\n').toStdString();
    EXPECT_EQ(sessionDuring, session) << "the refresh cycle ran inside the statement";
    EXPECT_EQ(w.label(QStringLiteral("Label_t3")), QStringLiteral("1"));

    // The cycle runs once the statement has ended: it reconnects and empties the search boxes.
    settleUntil([&] { return w.form().ZConnection1->sessionId() != session; });
    EXPECT_NE(w.form().ZConnection1->sessionId(), session);
    EXPECT_EQ(w.control<QLineEdit>(QStringLiteral("Edit_partner_3"))->text(), QString());
    EXPECT_EQ(w.label(QStringLiteral("Label_t3")), QStringLiteral("2"));
    EXPECT_TRUE(w.failures().isEmpty()) << w.failures().join(u'\n').toStdString();
}

// ---- a table lock that another session holds -----------------------------------------
// A restore, a VACUUM FULL or an administrator's script holds the mapping table. The pairing
// gives up after the lock limit and rolls back; the operator reads why before anything else
// waits on the same lock, and what the tool reads by itself afterwards waits no longer than
// the limit either.

namespace {

struct LockedPairing {
    const char* name;
    bool pressEscape; // the operator gives up before the limit
};

class TableLockTest : public ::testing::TestWithParam<LockedPairing> {};

} // namespace

TEST_P(TableLockTest, TheOperatorIsToldAtOnceAndNothingChanges)
{
    TestDatabase db;
    db.exec(QStringLiteral("INSERT INTO partner_3 VALUES (1, 'Alfa');"
                           "INSERT INTO partner_4 VALUES (2, 'Alfa négy');"
                           "INSERT INTO partner_kodok VALUES (7, 'Hét', 8, 'Nyolc')"));
    const auto rowsBefore = db.rows(QStringLiteral("SELECT * FROM partner_kodok ORDER BY 1, 3"));
    WindowFixture w(db);

    Locker locker(db);
    locker.hold(QStringLiteral("LOCK TABLE partner_kodok IN ACCESS EXCLUSIVE MODE"));
    // Without a bound the window would wait for as long as the lock is held: the lock goes
    // after a minute at the latest, so that such a run ends (and fails) instead of hanging.
    bool released = false;
    const auto release = [&] {
        if (released) return;
        released = true;
        locker.release();
    };
    QTimer lastResort;
    lastResort.setSingleShot(true);
    QObject::connect(&lastResort, &QTimer::timeout, release);
    lastResort.start(60000);

    QElapsedTimer clock;
    qint64 toldAfter = -1;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (toldAfter < 0 && !w.failures().isEmpty()) toldAfter = clock.elapsed();
    });
    watch.start(20);
    if (GetParam().pressEscape) after(500, [&] { QTest::keyClick(focusTarget(w), Qt::Key_Escape); });
    clock.start();
    w.click(QStringLiteral("Button1"));
    const qint64 clickEnded = clock.elapsed();
    if (toldAfter < 0 && !w.failures().isEmpty()) toldAfter = clickEnded;
    watch.stop();
    lastResort.stop();

    ASSERT_EQ(w.failures().size(), 1) << w.failures().join(u'\n').toStdString();
    if (GetParam().pressEscape) {
        EXPECT_EQ(w.failures().first(), QStringLiteral("A lekérdezés megszakítva (Esc)."));
        EXPECT_LT(toldAfter, 500 + 5000) << "the message waited behind another read";
    } else {
        EXPECT_TRUE(w.failures().first().contains(QStringLiteral("másik kezelő")))
            << w.failures().first().toStdString();
        EXPECT_GE(toldAfter, TZConnection::kLockTimeoutMs - 500);
        EXPECT_LT(toldAfter, TZConnection::kLockTimeoutMs + 5000) << "the message waited behind another read";
    }
    // What ran after the message (the view read again, the progress count) waited at most the
    // lock limit each; the view stays closed until the next refresh (the lock was still held).
    EXPECT_LT(clickEnded - toldAfter, 2 * TZConnection::kLockTimeoutMs + 5000);
    EXPECT_FALSE(released) << "the window waited for the lock to go";
    EXPECT_FALSE(w.form().ZQuery_partner->Active());
    EXPECT_TRUE(w.form().ZConnection1->Connected());
    EXPECT_FALSE(w.form().ZConnection1->inTransaction());

    release();
    EXPECT_EQ(db.rows(QStringLiteral("SELECT * FROM partner_kodok ORDER BY 1, 3")), rowsBefore);
    // With the lock gone the next refresh brings the view back, and the same pairing goes through.
    w.clearFailures();
    w.refresh();
    ASSERT_TRUE(w.form().ZQuery_partner->Active());
    w.click(QStringLiteral("Button1"));
    EXPECT_TRUE(w.failures().isEmpty()) << w.failures().join(u'\n').toStdString();
    EXPECT_EQ(
        db.scalar(QStringLiteral("SELECT count(*) FROM partner_kodok WHERE partner_kod_3 = 1 AND partner_kod_4 = 2")),
        QStringLiteral("1"));
}

INSTANTIATE_TEST_SUITE_P(, TableLockTest,
                         ::testing::Values(LockedPairing{"LockLimit", false}, LockedPairing{"Escape", true}),
                         [](const ::testing::TestParamInfo<LockedPairing>& info) {
                             return std::string(info.param.name);
                         });
