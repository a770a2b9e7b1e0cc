// The check window on a real main window over a real database: F4 and the top-panel button
// open it and it checks at once; Enter and a double click on a finding select its mapping row
// in the main window when the chosen view mode shows it, and otherwise say which mode would,
// or that none does, leaving the mode alone; Escape cancels a check waiting on a lock while
// the main window goes on working; the export button's files; nothing of the tool stays in a
// transaction while the window is open.

#include "app/CheckWindow.h"
#include "app/FindingsModel.h"
#include "app/ProgressChart.h"
#include "db/TZQuery.h"
#include "support/QStringPrint.h"
#include "support/RawSession.h"
#include "support/TestDatabase.h"
#include "support/WindowFixture.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace testsupport;

namespace {

void seed(const TestDatabase& db)
{
    db.exec(QString::fromUtf8(
        "INSERT INTO partner_3 VALUES (1, 'Alfa'), (2, 'Béta'), (6, 'Zéta'), (9, '=képlet');"
        "INSERT INTO partner_4 VALUES (11, 'ALFA'), (12, 'BETA');"
        "INSERT INTO partner_kodok VALUES (2, 'Béta', 12, 'BETA'), (1, 'Alfa', 11, 'ALFA'), (1, 'Alfa', 12, 'BETA'),"
        "  (6, 'Zéta', NULL, NULL), (NULL, 'senki', NULL, NULL)"));
}

// The check window F4 opens, still running.
CheckWindow* pressF4(WindowFixture& w)
{
    // F4 is a shortcut of the main window: it takes effect in the active window only.
    w.form().activateWindow();
    (void)QTest::qWaitForWindowActive(&w.form(), 5000);
    QTest::keyClick(&w.form(), Qt::Key_F4);
    // A key that arrives while a statement of the window waits is handed on after it.
    (void)QTest::qWaitFor([&] { return w.form().checkWindow() != nullptr; }, 10000);
    return w.form().checkWindow();
}

CheckWindow* openWithF4(WindowFixture& w)
{
    CheckWindow* c = pressF4(w);
    if (!c) return nullptr;
    EXPECT_TRUE(QTest::qWaitFor([&] { return !c->isRunning(); }, 30000));
    return c;
}

QLabel* answerOf(CheckWindow* c)
{
    return c->findChild<QLabel*>(QStringLiteral("Label_valasz"));
}

// Enter on the finding whose row has these codes and kind.
QString enterOn(CheckWindow* c, FindingKind kind, std::optional<long long> code3, std::optional<long long> code4)
{
    auto* grid = c->findChild<QTableView*>(QStringLiteral("Grid_megallapitasok"));
    for (int row = 0; row < c->model().rowCount(); ++row) {
        const Finding& f = c->model().finding(row);
        if (f.kind != kind || f.code3 != code3 || f.code4 != code4) continue;
        grid->setFocus();
        grid->setCurrentIndex(c->model().index(row, 0));
        QTest::keyClick(grid, Qt::Key_Return);
        return answerOf(c)->text();
    }
    ADD_FAILURE() << "no such finding";
    return {};
}

int currentMappingRow(WindowFixture& w, TZQuery*& q, QString& codes)
{
    q = w.form().ZQuery_partner;
    const int row = q->RecNo();
    codes = row < 0
                ? QString()
                : q->text(row, q->fieldIndex("partner_kod_3")) + u'/' + q->text(row, q->fieldIndex("partner_kod_4"));
    return row;
}

// The top panel was full: the label of a running statement gave the check button its room.
// Nothing else moved, and every text still fits its control.
TEST(CheckWindow, TopPanelButtonFitsBesideTheOtherControls)
{
    TestDatabase db;
    WindowFixture w(db, false);
    QWidget* panel = w.control<QWidget>(QStringLiteral("Panel1"));
    const QStringList order{"Button_javaslatok",   "Label_lekerdezes", "Button_ellenorzes",
                            "Button_biztos_parok", "Label_parositva",  "GroupBox1"};
    QList<QRect> places;
    for (const QString& name : order) {
        auto* c = w.form().findChild<QWidget*>(name);
        ASSERT_NE(c, nullptr) << name.toStdString();
        ASSERT_EQ(c->parentWidget(), panel) << name.toStdString();
        places << c->geometry();
    }
    for (int i = 1; i < places.size(); ++i)
        EXPECT_LT(places[i - 1].right(), places[i].left())
            << order[i - 1].toStdString() << " overlaps " << order[i].toStdString();
    EXPECT_EQ(places[3], QRect(436, 6, 85, 25)) << "the sure pairs button stays";
    EXPECT_EQ(w.control<QWidget>(QStringLiteral("PageControl1"))->geometry(), QRect(0, 38, 1013, 479));

    auto* label = w.form().findChild<QLabel*>(QStringLiteral("Label_lekerdezes"));
    EXPECT_LE(label->fontMetrics().horizontalAdvance(QString::fromUtf8("lekérdezés fut: 999,9 s (Esc: megszakítás)")),
              label->width());
    auto* button = w.control<QPushButton>(QStringLiteral("Button_ellenorzes"));
    EXPECT_LE(button->fontMetrics().horizontalAdvance(button->text()) + 8, button->width());
}

TEST(CheckWindow, OpensWithF4OrItsButtonAndChecksAtOnce)
{
    TestDatabase db;
    seed(db);
    WindowFixture w(db);
    auto* button = w.control<QPushButton>(QStringLiteral("Button_ellenorzes"));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), QString::fromUtf8("ellenőrzés (F4)"));

    CheckWindow* c = openWithF4(w);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->windowTitle(), QString::fromUtf8("ellenőrzés"));
    EXPECT_TRUE(c->findChild<QLabel*>("Label_osszesites")
                    ->text()
                    .contains(QString::fromUtf8(
                        "PARTNER: számlázó 4 rekord, párosítva 2, pár nélkül 2; logisztika 2 rekord, párosítva 2")))
        << c->findChild<QLabel*>("Label_osszesites")->text().toStdString();
    // Billing code 1 and logistics code 12 each stand in two complete pairs: four rows listed.
    EXPECT_EQ(c->result().count(FindingKind::DuplicateCode), 4);
    EXPECT_EQ(c->model().rowCount(), int(c->result().findings.size()));
    auto* pages = c->findChild<QTabWidget*>("PageControl_ellenorzes");
    ASSERT_NE(pages, nullptr);
    EXPECT_EQ(pages->tabText(1), QString::fromUtf8("haladás"));
    EXPECT_FALSE(c->result().journalExists);
    EXPECT_FALSE(c->result().decisionsExist);
    EXPECT_TRUE(c->findChild<QLabel*>("Label_osszesites")->text().contains(CheckResult::noDecisionsText()));
    c->close();
    QTest::qWait(50);

    // The button opens one as well; a second press brings the same window to the front.
    w.click(QStringLiteral("Button_ellenorzes"));
    CheckWindow* again = w.form().checkWindow();
    ASSERT_NE(again, nullptr);
    w.click(QStringLiteral("Button_ellenorzes"));
    EXPECT_EQ(w.form().checkWindow(), again);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !again->isRunning(); }, 30000));
}

TEST(CheckWindow, EnterSelectsTheRowWhenTheModeShowsItAndOtherwiseSaysWhichModeWould)
{
    TestDatabase db;
    seed(db);
    WindowFixture w(db);
    auto* pages = w.control<QTabWidget>(QStringLiteral("PageControl1"));
    pages->setCurrentIndex(0); // the item page in front
    auto* unpaired = w.control<QRadioButton>(QStringLiteral("RadioButton_csak_parnelkuliek"));
    ASSERT_TRUE(unpaired->isChecked());
    CheckWindow* c = openWithF4(w);
    ASSERT_NE(c, nullptr);

    // A half-filled row: the chosen "csak pár nélküliek" mode shows it.
    EXPECT_TRUE(enterOn(c, FindingKind::HalfFilled, 6, std::nullopt).startsWith(QString::fromUtf8("A sor kijelölve")));
    EXPECT_EQ(pages->currentWidget()->objectName(), "TabSheet2");
    TZQuery* q = nullptr;
    QString codes;
    ASSERT_GE(currentMappingRow(w, q, codes), 0);
    EXPECT_EQ(codes, "6/");

    // A complete pair: this mode hides it; the message names the two that would show it.
    EXPECT_EQ(enterOn(c, FindingKind::DuplicateCode, 1, 12),
              QString::fromUtf8("A sort a választott „csak pár nélküliek” nézet nem mutatja; a(z) „minden tétel”, "
                                "„pároztatott” nézet mutatná."));
    EXPECT_TRUE(unpaired->isChecked()) << "the view mode stays";
    currentMappingRow(w, q, codes);
    EXPECT_EQ(codes, "6/");

    // A row without codes: no mode shows it.
    EXPECT_TRUE(enterOn(c, FindingKind::BothCodesMissing, std::nullopt, std::nullopt)
                    .startsWith(QString::fromUtf8("Ezt a sort egyik nézet sem mutatja")));

    // The operator chooses "pároztatott"; now Enter selects each of the two pairs of code 1.
    w.click(QStringLiteral("RadioButton_csak_paroztatott"));
    w.refresh();
    for (long long code4 : {11, 12}) {
        EXPECT_TRUE(enterOn(c, FindingKind::DuplicateCode, 1, code4).startsWith(QString::fromUtf8("A sor kijelölve")));
        currentMappingRow(w, q, codes);
        EXPECT_EQ(codes, QStringLiteral("1/%1").arg(code4));
    }

    // A double click does the same.
    auto* grid = c->findChild<QTableView*>(QStringLiteral("Grid_megallapitasok"));
    for (int row = 0; row < c->model().rowCount(); ++row) {
        const Finding& f = c->model().finding(row);
        if (f.kind != FindingKind::DuplicateCode || f.code4 != 11) continue;
        grid->scrollTo(c->model().index(row, 1));
        const QRect cell = grid->visualRect(c->model().index(row, 1));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    }
    currentMappingRow(w, q, codes);
    EXPECT_EQ(codes, "1/11");

    // A finding about a source record names it.
    EXPECT_TRUE(answerOf(c)->text().startsWith(QString::fromUtf8("A sor kijelölve")));
    auto* g = c->findChild<QTableView*>(QStringLiteral("Grid_megallapitasok"));
    for (int row = 0; row < c->model().rowCount(); ++row) {
        if (c->model().finding(row).mappingRow) continue;
        g->setFocus();
        g->setCurrentIndex(c->model().index(row, 0));
        QTest::keyClick(g, Qt::Key_Enter);
        EXPECT_EQ(answerOf(c)->text(),
                  QString::fromUtf8("Ez a megállapítás egy forrásrekordról szól (számlázó kód: 9), nem "
                                    "az összerendezett tételek táblájának soráról."));
    }
    EXPECT_TRUE(w.failures().isEmpty()) << w.failures().join('\n').toStdString();
}

TEST(CheckWindow, EscapeCancelsACheckWaitingOnALockWhileTheMainWindowWorks)
{
    TestDatabase db;
    seed(db);
    WindowFixture w(db);
    RawSession locker(db);
    // The item mapping table held by another session: the check waits there, after the partners.
    locker.exec("BEGIN; LOCK TABLE tetel_kodok IN ACCESS EXCLUSIVE MODE");
    CheckWindow* c = pressF4(w);
    ASSERT_NE(c, nullptr);
    QTest::qWait(500);
    EXPECT_TRUE(c->isRunning());

    // The main window goes on: a partner search runs while the check waits.
    w.type(QStringLiteral("Edit_partner_3"), QString::fromUtf8("Zé"), true);
    EXPECT_EQ(w.gridColumn(QStringLiteral("DBGrid2"), QStringLiteral("nev")), QStringList({QString::fromUtf8("Zéta")}));
    EXPECT_TRUE(c->isRunning());
    EXPECT_TRUE(w.failures().isEmpty()) << w.failures().join('\n').toStdString();

    QTest::keyClick(c, Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !c->isRunning(); }, 5000));
    EXPECT_TRUE(c->isVisible()) << "Escape while it runs cancels; it does not close";
    EXPECT_EQ(c->findChild<QLabel*>("Label_ellenorzes_allapot")->text(), QString::fromUtf8("megszakítva"));
    locker.exec("ROLLBACK");

    // Checked again, and Escape now closes the window.
    c->runCheck();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !c->isRunning(); }, 30000));
    EXPECT_EQ(c->result().count(FindingKind::DuplicateCode), 4);
    QTest::keyClick(c, Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.form().checkWindow() == nullptr; }, 5000));
}

TEST(CheckWindow, ExportWritesTheFilesOfANewSnapshot)
{
    TestDatabase db;
    seed(db);
    WindowFixture w(db);
    CheckWindow* c = openWithF4(w);
    ASSERT_NE(c, nullptr);
    db.exec("DELETE FROM partner_kodok WHERE partner_kod_4 = 12 AND partner_kod_3 = 1");
    QTemporaryDir dir;
    c->runCheck(dir.path());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !c->isRunning(); }, 30000));
    EXPECT_EQ(c->result().count(FindingKind::DuplicateCode), 0) << "the shown findings are the files' findings";
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 13)
        << "eleven CSV files, the workbook, the manifest";
    EXPECT_TRUE(c->findChild<QLabel*>("Label_ellenorzes_allapot")->text().startsWith(QString::fromUtf8("kiírva ide:")));
}

// What the folder dialog of "exportálás" showed; answered by choosing folder (Cancel when empty).
struct SeenFolderDialog {
    bool seen = false;
    QString title, lookIn, fileName, accept, reject, backTip;
};

std::shared_ptr<SeenFolderDialog> answerNextFolderDialog(const QString& folder)
{
    auto seen = std::make_shared<SeenFolderDialog>();
    auto* timer = new QTimer;
    timer->setInterval(20);
    const QDeadlineTimer deadline(30000);
    QObject::connect(timer, &QTimer::timeout, [timer, seen, deadline, folder] {
        QFileDialog* dialog = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible()) dialog = d;
        if (!dialog && !deadline.hasExpired()) return;
        timer->stop();
        timer->deleteLater();
        if (!dialog) return;
        auto text = [dialog](const char* name) {
            auto* label = dialog->findChild<QLabel*>(QString::fromLatin1(name));
            return label ? label->text() : QString();
        };
        auto* box = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        auto* back = dialog->findChild<QToolButton*>(QStringLiteral("backButton"));
        seen->seen = true;
        seen->title = dialog->windowTitle();
        seen->lookIn = text("lookInLabel");
        seen->fileName = text("fileNameLabel");
        seen->accept =
            box && box->button(QDialogButtonBox::Open) ? box->button(QDialogButtonBox::Open)->text() : QString();
        seen->reject =
            box && box->button(QDialogButtonBox::Cancel) ? box->button(QDialogButtonBox::Cancel)->text() : QString();
        seen->backTip = back ? back->toolTip() : QString();
        if (folder.isEmpty()) {
            QTest::mouseClick(box->button(QDialogButtonBox::Cancel), Qt::LeftButton);
            return;
        }
        dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(folder);
        QTest::mouseClick(box->button(QDialogButtonBox::Open), Qt::LeftButton);
    });
    timer->start();
    return seen;
}

// "exportálás" asks for the folder in Qt's own dialog, in Hungarian; Cancel exports nothing,
// and the folder chosen there receives the export.
TEST(CheckWindow, ExportAsksForTheFolderInHungarian)
{
    TestDatabase db;
    seed(db);
    WindowFixture w(db);
    CheckWindow* c = openWithF4(w);
    ASSERT_NE(c, nullptr);
    auto* status = c->findChild<QLabel*>("Label_ellenorzes_allapot");
    ASSERT_EQ(status->text(), QString::fromUtf8("kész"));

    auto cancelled = answerNextFolderDialog(QString());
    QTest::mouseClick(c->findChild<QPushButton*>(QStringLiteral("Button_exportalas")), Qt::LeftButton);
    ASSERT_TRUE(cancelled->seen);
    EXPECT_EQ(cancelled->title, QString::fromUtf8("exportálás ide"));
    EXPECT_EQ(cancelled->lookIn, QString::fromUtf8("Keresés itt:"));
    EXPECT_EQ(cancelled->fileName, QString::fromUtf8("Mappa:"));
    EXPECT_EQ(cancelled->accept, QString::fromUtf8("&Kiválasztás"));
    EXPECT_EQ(cancelled->reject, QString::fromUtf8("Mégse"));
    EXPECT_EQ(cancelled->backTip, QString::fromUtf8("Vissza")) << "the rest comes from Qt's Hungarian catalogue";
    EXPECT_FALSE(c->isRunning());
    EXPECT_EQ(status->text(), QString::fromUtf8("kész"));

    QTemporaryDir dir;
    auto chosen = answerNextFolderDialog(dir.path());
    QTest::mouseClick(c->findChild<QPushButton*>(QStringLiteral("Button_exportalas")), Qt::LeftButton);
    ASSERT_TRUE(chosen->seen);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !c->isRunning(); }, 30000));
    EXPECT_EQ(status->text(), QString::fromUtf8("kiírva ide: %1").arg(QDir::toNativeSeparators(dir.path())));
    EXPECT_FALSE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(w.failures().isEmpty()) << w.failures().join('\n').toStdString();
}

// A code the mapping row lacks is an empty cell, as in the mapping grid; a stored 0 shows as 0.
TEST(CheckWindow, AMissingCodeIsAnEmptyCell)
{
    TestDatabase db;
    seed(db);
    db.exec("INSERT INTO partner_kodok VALUES (0, 'nulla', 0, 'nulla')");
    WindowFixture w(db);
    CheckWindow* c = openWithF4(w);
    ASSERT_NE(c, nullptr);
    auto* grid = c->findChild<QTableView*>(QStringLiteral("Grid_megallapitasok"));
    QStringList cells;
    for (int row = 0; row < c->model().rowCount(); ++row) {
        const Finding& f = c->model().finding(row);
        if (f.kind != FindingKind::HalfFilled && f.kind != FindingKind::BothCodesMissing) continue;
        cells << grid->model()->index(row, 2).data().toString() + u'/' + grid->model()->index(row, 3).data().toString();
    }
    cells.sort();
    EXPECT_EQ(cells, QStringList({"/", "0/0", "6/"}));
}

// An export that cannot put its files in place says so in full, under the findings, and leaves
// the folder as it was.
TEST(CheckWindow, AFailedExportSaysSoWholeAndLeavesTheFolderAsItWas)
{
    TestDatabase db;
    seed(db);
    WindowFixture w(db);
    CheckWindow* c = openWithF4(w);
    ASSERT_NE(c, nullptr);
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath("parok_tetel.csv"));
    c->runCheck(dir.path());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !c->isRunning(); }, 30000));
    auto* status = c->findChild<QLabel*>("Label_ellenorzes_allapot");
    EXPECT_TRUE(status->text().startsWith(QString::fromUtf8("az exportálás nem sikerült: ")))
        << status->text().toStdString();
    EXPECT_TRUE(status->text().contains("parok_tetel.csv")) << status->text().toStdString();
    EXPECT_TRUE(status->text().endsWith(QString::fromUtf8("a mappa tartalma nem változott.")))
        << status->text().toStdString();
    QTest::qWait(50);
    const QRect needed =
        status->fontMetrics().boundingRect(QRect(0, 0, status->width(), 10000), Qt::TextWordWrap, status->text());
    EXPECT_LE(needed.height(), status->contentsRect().height()) << "the whole message shows";
    EXPECT_LE(c->width(), 900) << "the window keeps its width";
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList({"parok_tetel.csv"}));
}

// What of the tool's sessions the server sees beside this one: "application_name state" each.
QStringList toolSessions(RawSession& s)
{
    QStringList out;
    for (const QStringList& r :
         s.rows("SELECT application_name, state FROM pg_stat_activity WHERE datname = current_database() "
                "AND pid <> pg_backend_pid() ORDER BY 1, 2"))
        out << r.join(u' ');
    return out;
}

bool noneIdleInTransaction(const QStringList& sessions)
{
    return std::none_of(sessions.begin(), sessions.end(),
                        [](const QString& s) { return s.contains(QLatin1String("in transaction")); });
}

// While the window merely shows its findings nothing of the tool holds a transaction (an index
// build or vacuum would wait on it), and the snapshot's own session is gone: after F4, after an
// export and after a cancelled check.
TEST(CheckWindow, AnOpenWindowHoldsNoTransactionAndNoSnapshotSession)
{
    TestDatabase db;
    seed(db);
    WindowFixture w(db);
    RawSession watcher(db);
    const auto settled = [&](const char* after) {
        SCOPED_TRACE(after);
        EXPECT_TRUE(noneIdleInTransaction(toolSessions(watcher))) << toolSessions(watcher).join(", ").toStdString();
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return !toolSessions(watcher).join(u',').contains(QLatin1String("velta-ellenorzes")); }, 5000))
            << toolSessions(watcher).join(", ").toStdString();
    };

    CheckWindow* c = openWithF4(w);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->result().count(FindingKind::DuplicateCode), 4);
    settled("after F4");

    QTemporaryDir dir;
    c->runCheck(dir.path());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !c->isRunning(); }, 30000));
    EXPECT_TRUE(QFile::exists(QDir(dir.path()).filePath("manifest.json")));
    settled("after an export");

    // (A snapshot still open would hold this lock back: the limit makes that a failure, not a hang.)
    RawSession locker(db);
    locker.exec("SET lock_timeout = '5s'; BEGIN; LOCK TABLE tetel_kodok IN ACCESS EXCLUSIVE MODE");
    c->runCheck();
    QTest::qWait(300);
    ASSERT_TRUE(c->isRunning());
    QTest::keyClick(c, Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !c->isRunning(); }, 5000));
    locker.exec("ROLLBACK");
    settled("after a cancelled check");
    EXPECT_TRUE(c->isVisible());
}

TEST(CheckWindow, ProgressPageWithoutJournalSaysHowToGetOne)
{
    TestDatabase db;
    seed(db);
    WindowFixture w(db);
    CheckWindow* c = openWithF4(w);
    ASSERT_NE(c, nullptr);
    auto* chart = c->findChild<ProgressChart*>();
    ASSERT_NE(chart, nullptr);
    EXPECT_TRUE(chart->noJournalText().contains("tools/prepare-database.sh"));
    c->findChild<QTabWidget*>("PageControl_ellenorzes")->setCurrentIndex(1);
    const QImage shot = chart->grab().toImage();
    EXPECT_FALSE(shot.isNull());
}

} // namespace
