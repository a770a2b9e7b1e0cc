// Program start, the refresh cycle and its arming by the eight radio buttons,
// driven through the real window on a test database.

#include "support/RawSession.h"
#include "support/ServerLog.h"
#include "support/TestDatabase.h"
#include "support/TestServer.h"
#include "support/WindowFixture.h"

#include "app/DBGrid.h"
#include "db/TZConnection.h"
#include "db/TZQuery.h"
#include "db/Win1250.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

const QStringList kCycleOrder{"ZQuery_tetel_kodok", "ZQuery_tetel_3",   "ZQuery_tetel_4",
                              "ZQuery_partner",     "ZQuery_partner_3", "ZQuery_partner_4"};
// The grid of each query, in the same order.
const QStringList kGrids{"DBGrid_tetel_kodok", "DBGrid_tetel_3", "DBGrid_tetel_4", "DBGrid1", "DBGrid2", "DBGrid3"};
// The search boxes in the order the cycle empties them.
const QStringList kSearchBoxes{"Edit_partner_4", "Edit_partner_3", "Edit_tetel_4", "Edit_tetel_3"};
// Count labels and their design captions.
const QList<QPair<QString, QString>> kCountCaptions{{"Label_t3", "Label_t3"},       {"Label_t4", "Label_t4"},
                                                    {"Label_t3_t4", "Label_t3_t4"}, {"Label_tetel3", "Label_t3"},
                                                    {"Label_tetel4", "Label_t4"},   {"Label_tetel34", "Label_t3_t4"}};

// Rows for all six lists, with distinct counts in the start view modes (unpaired only):
// partner 3 / 4 / mapping: 3, 2, 1; item 3 / 4 / mapping: 1, 2, 1 (one item pair is complete).
void seed(const TestDatabase& db)
{
    db.exec(QStringLiteral(
        "INSERT INTO partner_3 VALUES (1, 'Árvíztűrő Kft.'), (2, 'Bőrös Bt.'), (3, 'Cérna Zrt.');"
        "INSERT INTO partner_4 VALUES (10, 'Árvíztűrő Kft'), (11, 'Bőrös bt');"
        "INSERT INTO partner_kodok VALUES (3, 'Cérna Zrt.', NULL, NULL);"
        "INSERT INTO tetel_3 VALUES (1, 'Alma', 'T'), (2, 'Barack', 'T');"
        "INSERT INTO tetel_4 VALUES (5, 'Barack', 'T'), (6, 'Cseresznye', 'T'), (7, 'Dió', 'S');"
        "INSERT INTO tetel_kodok VALUES (2, 'Barack', 'T', 5, 'Barack', 'T'), (9, 'Egres', 'T', NULL, NULL, NULL);"));
}

const QList<QPair<QString, QString>> kSeededCounts{{"Label_t3", "3"},     {"Label_t4", "2"},
                                                   {"Label_t3_t4", "1"},  {"Label_tetel3", "1"},
                                                   {"Label_tetel4", "2"}, {"Label_tetel34", "1"}};

int gridRows(const WindowFixture& w, const QString& grid)
{
    return w.control<DBGrid>(grid)->model()->rowCount();
}

// Records the steps of every refresh cycle: each connect and each open's before-open and
// after-open step, by wrapping the window's own handlers.
class CycleRecorder {
public:
    explicit CycleRecorder(WindowFixture& w)
    {
        for (TZQuery* q : w.queriesInCycleOrder()) {
            q->BeforeOpen = [this, inner = q->BeforeOpen](TZQuery& query) {
                steps << QStringLiteral("before ") + query.objectName();
                if (inner) inner(query);
            };
            q->AfterOpen = [this, inner = q->AfterOpen](TZQuery& query) {
                steps << QStringLiteral("after ") + query.objectName();
                if (inner) inner(query);
            };
        }
        TForm1* form = &w.form();
        form->ZConnection1->BeforeConnect = [this, form, inner = form->ZConnection1->BeforeConnect](TZConnection& c) {
            steps << QStringLiteral("connect");
            for (const QString& box : kSearchBoxes) boxesAtConnect << form->control<QLineEdit>(box)->text();
            if (inner) inner(c);
        };
    }

    QStringList opens() const
    {
        QStringList out;
        for (const QString& s : steps)
            if (s.startsWith(QLatin1String("before "))) out << s.mid(7);
        return out;
    }

    QStringList steps;
    QStringList boxesAtConnect;
};

} // namespace

TEST(Shell, StartValuesThenOneCycleAboutHalfASecondLater)
{
    TestDatabase db;
    seed(db);
    QElapsedTimer sinceStart;
    sinceStart.start();
    WindowFixture w(db, false);
    CycleRecorder recorder(w);
    TForm1& form = w.form();
    QSignalSpy ticks(form.Timer1, &QTimer::timeout);

    // As FormCreate left them, before the first cycle.
    for (const auto& [name, checked] : QList<QPair<QString, bool>>{{"RadioButton_data_local", false},
                                                                   {"RadioButton_data_tolmazin", true},
                                                                   {"RadioButton_mindentetel", false},
                                                                   {"RadioButton_csak_parnelkuliek", true},
                                                                   {"RadioButton_csak_paroztatott", false},
                                                                   {"RadioButton_m", false},
                                                                   {"RadioButton_cspn", true},
                                                                   {"RadioButton_csp", false}})
        EXPECT_EQ(w.control<QRadioButton>(name)->isChecked(), checked) << name.toStdString();
    EXPECT_FALSE(w.control<QCheckBox>("CheckBox_aut")->isChecked());
    EXPECT_FALSE(w.control<QCheckBox>("CheckBox_aut_tetel")->isChecked());
    EXPECT_EQ(w.control<QTabWidget>("PageControl1")->currentWidget()->objectName(), QStringLiteral("TabSheet1"));
    for (const QString& box : kSearchBoxes) EXPECT_EQ(w.control<QLineEdit>(box)->text(), box);
    for (const auto& [label, caption] : kCountCaptions) EXPECT_EQ(w.label(label), caption);
    EXPECT_FALSE(form.ZConnection1->Connected());
    for (TZQuery* q : w.queriesInCycleOrder()) EXPECT_FALSE(q->Active()) << q->objectName().toStdString();
    EXPECT_TRUE(form.Timer1->isActive());
    EXPECT_EQ(form.Timer1->interval(), 500);

    QStringList emptied;
    qint64 cycleStartMs = -1;
    for (const QString& box : kSearchBoxes)
        QObject::connect(w.control<QLineEdit>(box), &QLineEdit::textChanged, [&, box](const QString& text) {
            if (cycleStartMs < 0) cycleStartMs = sinceStart.elapsed();
            if (text.isEmpty()) emptied << box;
        });

    // Never before its half second; how late it comes on a loaded machine is no
    // property of the window, so only the tick itself is waited for.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ticks.count() > 0; }, 30000));
    EXPECT_GE(cycleStartMs, 400) << "the first cycle came too early";
    EXPECT_TRUE(w.failures().isEmpty()) << w.failures().join('\n').toStdString();

    // Boxes emptied first, in their order, then one connect, then the six opens one after the other.
    EXPECT_EQ(emptied, kSearchBoxes);
    EXPECT_EQ(recorder.boxesAtConnect, (QStringList{"", "", "", ""}));
    QStringList expected{"connect"};
    for (const QString& q : kCycleOrder) expected << "before " + q << "after " + q;
    EXPECT_EQ(recorder.steps, expected);

    for (const auto& [label, count] : kSeededCounts) EXPECT_EQ(w.label(label), count) << label.toStdString();
    EXPECT_EQ(w.gridColumn("DBGrid2", "nev"), (QStringList{"Árvíztűrő Kft.", "Bőrös Bt.", "Cérna Zrt."}));
    EXPECT_EQ(w.gridColumn("DBGrid_tetel_4", "nev"), (QStringList{"Cseresznye", "Dió"}));
    EXPECT_EQ(form.ZConnection1->HostName, server().host);
    EXPECT_FALSE(form.Timer1->isActive());

    // One-shot: no second cycle follows by itself.
    QTest::qWait(800);
    EXPECT_EQ(ticks.count(), 1);
}

TEST(Shell, RadioButtonArmsOnlyWhenItChanges)
{
    TestDatabase db;
    WindowFixture w(db);
    QSignalSpy ticks(w.form().Timer1, &QTimer::timeout);

    // Clicks on buttons that are already checked change nothing.
    for (const char* name : {"RadioButton_data_tolmazin", "RadioButton_cspn", "RadioButton_csak_parnelkuliek"}) {
        w.click(name);
        EXPECT_TRUE(w.control<QRadioButton>(name)->isChecked()) << name;
        EXPECT_FALSE(w.form().Timer1->isActive()) << name;
    }
    QTest::qWait(700);
    EXPECT_EQ(ticks.count(), 0);

    // A check made by the program arms the timer like a click.
    w.control<QRadioButton>("RadioButton_csp")->setChecked(true);
    EXPECT_TRUE(w.form().Timer1->isActive());
    ASSERT_TRUE(QTest::qWaitFor([&] { return ticks.count() == 1; }, 10000));
    EXPECT_TRUE(w.failures().isEmpty()) << w.failures().join('\n').toStdString();
}

TEST(Shell, TwoChangesWithinHalfASecondGiveOneCycleWithTheLatestButtons)
{
    TestDatabase db;
    seed(db);
    WindowFixture w(db);
    ASSERT_TRUE(w.failures().isEmpty()) << w.failures().join('\n').toStdString();
    w.type("Edit_partner_3", "Bő", true);
    ASSERT_EQ(w.label("Label_t3"), QStringLiteral("1"));
    CycleRecorder recorder(w);
    TForm1& form = w.form();
    QSignalSpy ticks(form.Timer1, &QTimer::timeout);
    const quint64 session = form.ZConnection1->sessionId();

    QElapsedTimer sinceFirstChange;
    qint64 tickAtMs = -1;
    QObject::connect(form.Timer1, &QTimer::timeout, [&] {
        if (tickAtMs < 0) tickAtMs = sinceFirstChange.elapsed();
    });
    sinceFirstChange.start();
    w.click("RadioButton_m");
    ASSERT_TRUE(form.Timer1->isActive());
    // The second change follows before the event loop runs again, so the tick cannot
    // come in between, however loaded the machine is.
    const int left = form.Timer1->remainingTime();
    w.click("RadioButton_csak_paroztatott");
    ASSERT_EQ(ticks.count(), 0);
    // The second change leaves the countdown running.
    EXPECT_LE(form.Timer1->remainingTime(), left);

    ASSERT_TRUE(QTest::qWaitFor([&] { return ticks.count() > 0; }, 30000));
    EXPECT_GE(tickAtMs, 450);
    QTest::qWait(800);
    EXPECT_EQ(ticks.count(), 1);
    EXPECT_TRUE(w.failures().isEmpty()) << w.failures().join('\n').toStdString();

    // A new session, every search box emptied, all six queries of both workspaces reloaded,
    // with the view modes as the buttons stood when the cycle ran.
    EXPECT_GT(form.ZConnection1->sessionId(), session);
    EXPECT_EQ(recorder.opens(), kCycleOrder);
    for (const QString& box : kSearchBoxes) EXPECT_TRUE(w.control<QLineEdit>(box)->text().isEmpty());
    EXPECT_EQ(w.label("Label_t3"), QStringLiteral("3"));
    EXPECT_EQ(w.label("Label_tetel34"), QStringLiteral("2")); // all rows
    EXPECT_EQ(w.label("Label_t3_t4"), QStringLiteral("0"));   // complete pairs only
    EXPECT_EQ(gridRows(w, "DBGrid_tetel_kodok"), 2);
    EXPECT_EQ(gridRows(w, "DBGrid1"), 0);
}

TEST(Shell, AfterAFailedCycleNothingRetriesUntilARadioButtonChanges)
{
    TestDatabase db;
    seed(db);
    WindowFixture w(db);
    ASSERT_TRUE(w.failures().isEmpty()) << w.failures().join('\n').toStdString();
    TForm1& form = w.form();
    QSignalSpy ticks(form.Timer1, &QTimer::timeout);

    form.settings().port = portWithoutServer();
    w.click("RadioButton_mindentetel");
    ASSERT_TRUE(QTest::qWaitFor([&] { return ticks.count() == 1; }, 10000));
    ASSERT_EQ(w.failures().size(), 1) << w.failures().join('\n').toStdString();
    EXPECT_TRUE(w.failures().front().startsWith(QLatin1String("SQL Error: "))) << w.failures().front().toStdString();

    // The disconnect closed every query; the labels keep the counts of the last opens.
    EXPECT_FALSE(form.ZConnection1->Connected());
    for (const QString& grid : kGrids) EXPECT_EQ(gridRows(w, grid), 0) << grid.toStdString();
    for (const auto& [label, count] : kSeededCounts) EXPECT_EQ(w.label(label), count) << label.toStdString();

    QTest::qWait(1200);
    EXPECT_EQ(ticks.count(), 1);
    EXPECT_EQ(w.failures().size(), 1);
    EXPECT_FALSE(form.Timer1->isActive());

    // The operator's next change brings the next cycle, to "localhost" this time.
    form.settings().port = server().port;
    w.click("RadioButton_data_local");
    ASSERT_TRUE(QTest::qWaitFor([&] { return ticks.count() == 2; }, 10000));
    EXPECT_EQ(w.failures().size(), 1) << w.failures().join('\n').toStdString();
    EXPECT_TRUE(form.ZConnection1->Connected());
    EXPECT_EQ(form.ZConnection1->HostName, QStringLiteral("localhost"));
    EXPECT_EQ(w.label("Label_t3_t4"), QStringLiteral("1"));
    EXPECT_EQ(gridRows(w, "DBGrid2"), 3);
}

struct StartFailureCase {
    const char* name;
    void (*spoil)(ConnectionSettings&);
    const char* messagePart;
    bool localhostRecovers;
};

void PrintTo(const StartFailureCase& c, std::ostream* os)
{
    *os << c.name;
}

class ShellStartFailure : public ::testing::TestWithParam<StartFailureCase> {};

TEST_P(ShellStartFailure, OneMessageEmptyGridsDesignCaptions)
{
    const StartFailureCase& c = GetParam();
    TestDatabase db;
    seed(db);
    WindowFixture w(db, false);
    TForm1& form = w.form();
    c.spoil(form.settings());
    QSignalSpy ticks(form.Timer1, &QTimer::timeout);

    ASSERT_TRUE(QTest::qWaitFor([&] { return ticks.count() == 1; }, 10000));
    QTest::qWait(100);
    ASSERT_EQ(w.failures().size(), 1) << w.failures().join('\n').toStdString();
    EXPECT_TRUE(w.failures().front().contains(QLatin1String(c.messagePart))) << w.failures().front().toStdString();

    EXPECT_FALSE(form.ZConnection1->Connected());
    for (TZQuery* q : w.queriesInCycleOrder()) EXPECT_FALSE(q->Active()) << q->objectName().toStdString();
    for (const QString& grid : kGrids) EXPECT_EQ(gridRows(w, grid), 0) << grid.toStdString();
    for (const auto& [label, caption] : kCountCaptions) EXPECT_EQ(w.label(label), caption) << label.toStdString();
    for (const QString& box : kSearchBoxes) EXPECT_TRUE(w.control<QLineEdit>(box)->text().isEmpty());
    EXPECT_FALSE(form.Timer1->isActive());

    if (!c.localhostRecovers) return;
    w.click("RadioButton_data_local");
    ASSERT_TRUE(QTest::qWaitFor([&] { return ticks.count() == 2; }, 10000));
    EXPECT_EQ(w.failures().size(), 1) << w.failures().join('\n').toStdString();
    for (const auto& [label, count] : kSeededCounts) EXPECT_EQ(w.label(label), count) << label.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ShellStartFailure,
    ::testing::Values(StartFailureCase{"NothingListens", [](ConnectionSettings& s) { s.port = portWithoutServer(); },
                                       "SQL Error: ", false},
                      StartFailureCase{"NoCentralHost", [](ConnectionSettings& s) { s.centralHost.clear(); },
                                       "server/centralHost", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Shell, ReconnectInTheFourthOpenLeavesTheFirstThreeClosed)
{
    TestDatabase db;
    seed(db);
    WindowFixture w(db);
    ASSERT_TRUE(w.failures().isEmpty()) << w.failures().join('\n').toStdString();
    TForm1& form = w.form();
    TZConnection& connection = *form.ZConnection1;

    // Just before ZQuery_partner opens, its session dies and for a moment the database takes
    // no new sessions, so the ping's own reset fails too and the server check reconnects; the
    // reconnect's connect lets sessions in again.
    bool killed = false;
    bool locked = false;
    int connects = 0;
    const QString allow = QStringLiteral("ALTER DATABASE %1 ALLOW_CONNECTIONS %2").arg(db.name());
    form.ZQuery_partner->BeforeOpen = [&, inner = form.ZQuery_partner->BeforeOpen](TZQuery& q) {
        if (!killed) {
            killed = true;
            RawSession::superuser().exec(allow.arg(QStringLiteral("false")));
            locked = true;
            RawSession::superuser().exec(
                QStringLiteral("SELECT pg_terminate_backend(%1, 10000)").arg(connection.backendPid()));
        }
        inner(q);
    };
    connection.BeforeConnect = [&, inner = connection.BeforeConnect](TZConnection& c) {
        ++connects;
        if (locked) {
            RawSession::superuser().exec(allow.arg(QStringLiteral("true")));
            locked = false;
        }
        inner(c);
    };
    CycleRecorder recorder(w);

    w.refresh();
    EXPECT_TRUE(w.failures().isEmpty()) << w.failures().join('\n').toStdString();
    ASSERT_TRUE(killed);
    EXPECT_EQ(connects, 2); // the cycle's own connect and the reconnect
    EXPECT_EQ(recorder.opens(), kCycleOrder) << "nothing is reopened";

    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(w.queriesInCycleOrder()[size_t(i)]->Active()) << kCycleOrder[i].toStdString();
        EXPECT_EQ(gridRows(w, kGrids[i]), 0) << kGrids[i].toStdString();
    }
    for (int i = 3; i < 6; ++i)
        EXPECT_TRUE(w.queriesInCycleOrder()[size_t(i)]->Active()) << kCycleOrder[i].toStdString();
    EXPECT_EQ(gridRows(w, "DBGrid1"), 1);
    EXPECT_EQ(gridRows(w, "DBGrid2"), 3);
    EXPECT_EQ(gridRows(w, "DBGrid3"), 2);
    // The first three labels show what their opens counted before the reconnect closed them.
    for (const auto& [label, count] : kSeededCounts) EXPECT_EQ(w.label(label), count) << label.toStdString();
}

TEST(Shell, AFailingHandlerIsReportedOnceAndTheWindowWorksOn)
{
    TestDatabase db;
    seed(db);
    WindowFixture w(db);
    ASSERT_TRUE(w.failures().isEmpty()) << w.failures().join('\n').toStdString();

    db.exec(QStringLiteral("DROP TABLE partner_3"));
    w.type("Edit_partner_3", "Bő", true);
    ASSERT_EQ(w.failures().size(), 1) << w.failures().join('\n').toStdString();
    EXPECT_TRUE(w.failures().front().contains(QLatin1String("partner_3"))) << w.failures().front().toStdString();
    EXPECT_EQ(gridRows(w, "DBGrid2"), 0);
    EXPECT_EQ(w.label("Label_t3"), QStringLiteral("3"));

    // Nothing retries; the other lists and buttons go on working.
    QTest::qWait(700);
    EXPECT_EQ(w.failures().size(), 1);
    w.type("Edit_tetel_4", "Cse", true);
    EXPECT_EQ(w.gridColumn("DBGrid_tetel_4", "nev"), QStringList{"Cseresznye"});
    w.click("RadioButton_csp");
    EXPECT_TRUE(w.form().Timer1->isActive());
    EXPECT_EQ(w.failures().size(), 1) << w.failures().join('\n').toStdString();
}

// On the window's session a refresh cycle sends what its connect sets up and then the six
// opens, each its server check's ping and its statement, and nothing else; the progress of both
// workspaces is counted beside it, each on a session of its own, and shows right once counted.
TEST(Shell, TheCycleSendsItsSixOpensAndNothingElse)
{
    TestDatabase db;
    seed(db);
    db.execAsSuperuser(QStringLiteral("ALTER DATABASE %1 SET log_statement = 'all'").arg(db.name()));
    WindowFixture w(db);
    ASSERT_TRUE(w.failures().isEmpty()) << w.failures().join('\n').toStdString();
    w.progressLabel(); // the first cycle's counts are done

    const ServerLog log;
    w.refresh();
    ASSERT_TRUE(w.failures().isEmpty()) << w.failures().join('\n').toStdString();
    TZConnection& connection = *w.form().ZConnection1;
    QStringList opens;
    for (TZQuery* q : w.queriesInCycleOrder())
        opens << QString() << win1250::decode(q->lastStatement().constData(), q->lastStatement().size());
    const QStringList sent = log.statementsOf(connection.backendPid());
    ASSERT_EQ(sent.size(), 4 + opens.size()) << sent.join(u'\n').toStdString();
    // The connect's own settings: the code page, the session's limits, the pairing and the
    // decision notices.
    EXPECT_TRUE(sent[0].startsWith(QLatin1String("SET CLIENT_ENCODING"))) << sent[0].toStdString();
    EXPECT_TRUE(sent[1].startsWith(QLatin1String("SET tcp_keepalives_idle"))) << sent[1].toStdString();
    EXPECT_EQ(sent[2], QStringLiteral("LISTEN \"velta_parositas\""));
    EXPECT_EQ(sent[3], QStringLiteral("LISTEN \"velta_dontes\""));
    EXPECT_EQ(sent.mid(4), opens);

    // The item page is in front: 1 of its 2 billing records is in a complete pair.
    EXPECT_EQ(w.progressLabel(), QStringLiteral("eldöntve: 1 / 2 (50%)"));
    // (Other tests' windows may count on the same server meanwhile: their sessions are listed too.)
    for (const char* mapping : {"partner_kodok", "tetel_kodok"}) {
        const QList<int> counters = log.sendersOf(QStringLiteral("AS kod FROM %1 m WHERE").arg(QLatin1String(mapping)));
        EXPECT_GE(counters.size(), 1) << mapping;
        EXPECT_FALSE(counters.contains(connection.backendPid())) << mapping;
    }
}
