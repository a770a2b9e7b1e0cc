// The check on the demo data as an operator meets it: the sure pairs of both pages written
// (journaled), then three faults planted from another session (a billing code in two pairs, a
// pair whose logistics record is deleted, a renamed billing record). The check window lists
// exactly those beside what the demo data held before, Enter selects each listed row once the
// paired rows are shown, the export keeps the accents, and velta_ellenorzes exits 1, then 0
// once the faults are mended. The "haladás" page is saved as a picture (VELTA_HALADAS_PNG, or
// haladas.png in the working folder).

#include "../app/SurePairsDriver.h"
#include "../pairing/MappingDump.h"
#include "CheckSupport.h"

#include "app/CheckWindow.h"
#include "app/FindingsModel.h"
#include "support/DemoData.h"

#include <QDir>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>

using namespace testsupport;
using namespace pairingtest;

namespace {

QStringList newLines(const CheckResult& before, const CheckResult& after)
{
    QStringList out = checktest::lines(after);
    for (const QString& l : checktest::lines(before)) out.removeOne(l);
    return out;
}

int ellenorzes(const TestDatabase& db)
{
    QTemporaryDir dir;
    const QString conf = QDir(dir.path()).filePath("egyesito.conf");
    QFile f(conf);
    f.open(QIODevice::WriteOnly);
    f.write(QStringLiteral("[server]\ncentralHost=%1\nport=%2\npassFile=%3\n")
                .arg(server().host)
                .arg(server().port)
                .arg(server().passfile)
                .toUtf8());
    f.close();
    QProcess p;
    p.start(QStringLiteral(VELTA_ELLENORZES_PATH), {"--settings", conf, "--database", db.name()});
    p.waitForFinished(120000);
    return p.exitCode();
}

TEST(DemoCheck, PlantedFaultsAreListedSelectedExportedAndMended)
{
    TestDatabase db;
    loadDemoData(db);
    prepareJournal(db);
    WindowFixture w(db);

    // The sure pairs of both pages, as the demo walk-through writes them.
    for (const Ws* ws : {&partnerWs(), &itemWs()}) {
        SurePairsDialog* d = openWithCtrlB(w, *ws);
        ASSERT_NE(d, nullptr);
        ASSERT_GT(listed(d).size(), 50);
        pressCtrlReturn(d);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !d->isWriting(); }, 60000));
        d->close();
        QApplication::processEvents();
    }
    const CheckResult before = checktest::check(db);
    ASSERT_FALSE(before.blocksMerge()) << checktest::lines(before).join('\n').toStdString();
    EXPECT_EQ(ellenorzes(db), 0);

    // Three faults, planted from another session.
    const QList<QStringList> pairs = db.rows("SELECT partner_kod_3, partner_kod_4 FROM partner_kodok "
                                             "WHERE partner_kod_3 <> 0 AND partner_kod_4 <> 0 ORDER BY 1 LIMIT 3");
    ASSERT_EQ(pairs.size(), 3);
    const QString spare = db.scalar("SELECT min(kod) FROM partner_4 p WHERE NOT EXISTS "
                                    "(SELECT 1 FROM partner_kodok m WHERE m.partner_kod_4 = p.kod)");
    const QString a = pairs[0][0], a4 = pairs[0][1], b3 = pairs[1][0], b = pairs[1][1], c = pairs[2][0],
                  c4 = pairs[2][1];
    const QString oldName = db.scalar("SELECT nev FROM partner_3 WHERE kod = " + c);
    db.exec(QStringLiteral("INSERT INTO partner_kodok SELECT %1, (SELECT nev FROM partner_3 WHERE kod = %1), %2, "
                           "(SELECT nev FROM partner_4 WHERE kod = %2)")
                .arg(a, spare));
    db.exec("CREATE TABLE kept_partner_4 AS SELECT * FROM partner_4 WHERE kod = " + b);
    db.exec("DELETE FROM partner_4 WHERE kod = " + b);
    db.exec(QString::fromUtf8("UPDATE partner_3 SET nev = nev || ' (átnevezve)' WHERE kod = ") + c);

    // F4 in the main window: exactly the three faults are new.
    w.form().activateWindow();
    (void)QTest::qWaitForWindowActive(&w.form(), 2000);
    QTest::keyClick(&w.form(), Qt::Key_F4);
    // A key that arrives while a statement of the window waits is handed on after it.
    (void)QTest::qWaitFor([&] { return w.form().checkWindow() != nullptr; }, 10000);
    CheckWindow* cw = w.form().checkWindow();
    ASSERT_NE(cw, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !cw->isRunning(); }, 60000));
    QStringList expected{QStringLiteral("partner duplicate 3 row %1/%2").arg(a, a4),
                         QStringLiteral("partner duplicate 3 row %1/%2").arg(a, spare),
                         QStringLiteral("partner missing 4 row %1/%2").arg(b3, b),
                         QStringLiteral("partner name 3 row %1/%2 [%3]->[%3 (átnevezve)]").arg(c, c4, oldName)};
    expected.sort();
    EXPECT_EQ(newLines(before, cw->result()), expected);
    EXPECT_TRUE(cw->result().blocksMerge());

    // Enter on each: hidden in "csak pár nélküliek", selected in "pároztatott".
    w.click(QStringLiteral("RadioButton_csak_paroztatott"));
    w.refresh();
    auto* grid = cw->findChild<QTableView*>(QStringLiteral("Grid_megallapitasok"));
    int selected = 0;
    for (int row = 0; row < cw->model().rowCount(); ++row) {
        const Finding& f = cw->model().finding(row);
        if (f.kind != FindingKind::DuplicateCode && f.kind != FindingKind::MissingRecord &&
            f.kind != FindingKind::NameDiffers)
            continue;
        grid->setFocus();
        grid->setCurrentIndex(cw->model().index(row, 0));
        QTest::keyClick(grid, Qt::Key_Return);
        const QString answer = cw->findChild<QLabel*>("Label_valasz")->text();
        EXPECT_TRUE(answer.startsWith(QString::fromUtf8("A sor kijelölve"))) << answer.toStdString();
        TZQuery* q = w.form().ZQuery_partner;
        ASSERT_GE(q->RecNo(), 0);
        EXPECT_EQ(q->text(q->RecNo(), q->fieldIndex("partner_kod_3")), QString::number(*f.code3));
        EXPECT_EQ(q->text(q->RecNo(), q->fieldIndex("partner_kod_4")), QString::number(*f.code4));
        ++selected;
    }
    EXPECT_EQ(selected, 4);

    // The export keeps the accents as stored.
    QTemporaryDir out;
    cw->runCheck(out.path());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !cw->isRunning(); }, 60000));
    const QList<QStringList> exported = checktest::readCsv(QDir(out.path()).filePath("parok_partner.csv"));
    const QList<QStringList> stored = db.rows("SELECT partner_kod_3, nev_3, partner_kod_4, nev_4 FROM partner_kodok "
                                              "WHERE partner_kod_3 <> 0 AND partner_kod_4 <> 0 ORDER BY 1, 3");
    EXPECT_EQ(exported.mid(1), stored);
    EXPECT_TRUE(std::any_of(stored.begin(), stored.end(), [](const QStringList& r) {
        return r[1].contains(QChar(0x151));
    })) << "the demo's names hold ő";

    EXPECT_EQ(ellenorzes(db), 1);
    db.exec(QStringLiteral("DELETE FROM partner_kodok WHERE partner_kod_3 = %1 AND partner_kod_4 = %2").arg(a, spare));
    db.exec("INSERT INTO partner_4 SELECT * FROM kept_partner_4");
    db.exec(QStringLiteral("UPDATE partner_3 SET nev = %1 WHERE kod = %2").arg(sqlText(oldName), c));
    EXPECT_EQ(ellenorzes(db), 0);

    // The "haladás" page after the sure pairs: a picture of it.
    cw->runCheck();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !cw->isRunning(); }, 60000));
    EXPECT_TRUE(cw->result().journalExists);
    EXPECT_FALSE(cw->result().journal.empty());
    cw->findChild<QTabWidget*>("PageControl_ellenorzes")->setCurrentIndex(1);
    cw->resize(900, 700);
    QApplication::processEvents();
    QTest::qWait(100);
    const QString png = qEnvironmentVariableIsEmpty("VELTA_HALADAS_PNG") ? QStringLiteral("haladas.png")
                                                                         : qEnvironmentVariable("VELTA_HALADAS_PNG");
    EXPECT_TRUE(cw->grab().save(png));
}

} // namespace
