// The mapping check on a real database: one row of every finding kind and the summary
// figures, the snapshot's limits (read only, lock limit, cancel), undefined bytes of an
// SQL_ASCII database, the CSV export read back as a spreadsheet reads it, and the journal's
// days behind the "haladás" chart.

#include "CheckSupport.h"

#include "../pairing/MappingDump.h"
#include "check/CsvExport.h"
#include "check/ProgressSeries.h"
#include "support/QStringPrint.h"
#include "support/RawSession.h"
#include "support/TestServer.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <functional>
#include <thread>

using namespace testsupport;
using namespace checktest;

namespace {

// One row of every finding kind on the partner page, a type that differs on the item page.
void seedEveryKind(const TestDatabase& db)
{
    // Billing records 2 and 5 get no mapping row that uses their code, so they stay unpaired. The
    // item row keeps 'darabka' while tetel_4 now says 'darab', and that single difference gives
    // the type finding.
    db.exec(QString::fromUtf8(
        "INSERT INTO partner_3 (kod, nev) VALUES (1, 'Alfa'), (2, 'Béta'), (3, 'Gamma új'), (5, '=SUM(A1)'), "
        "  (6, 'Zéta'), (8, 'Éta'), (9, '+36 1 234');"
        "INSERT INTO partner_4 (kod, nev) VALUES (11, 'Alfa'), (12, 'Béta'), (13, 'Gamma'), (14, 'Delta'), "
        "  (17, ''), (19, '@otthon');"
        "INSERT INTO partner_kodok (partner_kod_3, nev_3, partner_kod_4, nev_4) VALUES "
        "  (1, 'Alfa', 11, 'Alfa'), (1, 'Alfa', 12, 'Béta')," // billing code 1 in two complete pairs
        "  (3, 'Gamma', 13, 'Gamma'),"                        // renamed billing record
        "  (4, 'Delta régi', 14, 'Delta'),"                   // billing record 4 is gone
        "  (NULL, 'semmi', 0, NULL),"                         // no code at all
        "  (6, 'Zéta', NULL, NULL),"                          // half filled
        "  (8, 'Éta', 17, NULL),"                             // NULL and empty text are equal
        "  (9, '+36 1 234', 19, '@otthon');"                  // texts a spreadsheet takes for formulas
        "INSERT INTO tetel_3 (kod, lang_0000040e, sor2) VALUES (21, 'Csavar', 'db');"
        "INSERT INTO tetel_4 (kod, lang_0000040e, sor2) VALUES (31, 'CSAVAR', 'darab');"
        "INSERT INTO tetel_kodok VALUES (21, 'Csavar', 'db', 31, 'CSAVAR', 'darabka');"));
}

TEST(MappingCheck, FindsOneRowOfEveryKindAndCountsEachWorkspace)
{
    TestDatabase db;
    seedEveryKind(db);
    const CheckResult r = check(db);

    EXPECT_EQ(lines(r), QStringList({
                            "partner duplicate 3 row 1/11",
                            "partner duplicate 3 row 1/12",
                            "partner formula 3 record 5 [=SUM(A1)]",
                            "partner formula 3 row 9/19 [+36 1 234]",
                            "partner formula 4 row 9/19 [@otthon]",
                            "partner half 3 row 6/NULL",
                            "partner missing 3 row 4/14",
                            "partner name 3 row 3/13 [Gamma]->[Gamma új]",
                            "partner nocodes 0 row NULL/0",
                            "tetel type 4 row 21/31 [darabka]->[darab]",
                        }));
    EXPECT_TRUE(r.blocksMerge());
    EXPECT_EQ(r.count(FindingKind::DuplicateCode), 2);
    for (const Finding& f : r.findings)
        EXPECT_EQ(f.blocksMerge(), f.kind == FindingKind::DuplicateCode || f.kind == FindingKind::MissingRecord);

    const WorkspaceSummary* p = r.summary(WorkspaceKind::Partner);
    ASSERT_NE(p, nullptr);
    // Billing 1, 2, 3, 5, 6, 8, 9; in a complete pair 1, 3, 8, 9. Logistics all six paired.
    EXPECT_EQ(p->billingRecords, 7);
    EXPECT_EQ(p->billingPaired, 4);
    EXPECT_EQ(p->billingUnpaired(), 3);
    EXPECT_EQ(p->logisticsRecords, 6);
    EXPECT_EQ(p->logisticsPaired, 6);
    EXPECT_EQ(p->percent(), 57);
    EXPECT_EQ(p->text(),
              QString::fromUtf8("PARTNER: számlázó 7 rekord, párosítva 4, pár nélkül 3; logisztika 6 rekord, "
                                "párosítva 6, pár nélkül 0; kész: 57%"));
    const WorkspaceSummary* t = r.summary(WorkspaceKind::Item);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->billingRecords, 1);
    EXPECT_EQ(t->percent(), 100);

    // The texts the operator reads.
    for (const Finding& f : r.findings) {
        if (f.kind == FindingKind::NameDiffers) {
            EXPECT_EQ(f.description(),
                      QString::fromUtf8("A(z) számlázó név eltér: a sorban „Gamma”, a forrásban most „Gamma új”."));
        } else if (f.kind == FindingKind::DuplicateCode) {
            EXPECT_EQ(f.description(), QString::fromUtf8("A(z) számlázó kód 1 2 teljes párban szerepel."));
        } else if (f.kind == FindingKind::MissingRecord) {
            EXPECT_EQ(f.description(), QString::fromUtf8("A pár számlázó kódja (4) már nincs a forrástáblában."));
        }
    }
    EXPECT_FALSE(r.journalExists);
}

TEST(MappingCheck, CleanMappingBlocksNothing)
{
    TestDatabase db;
    // 'Alfa' and 'ALFA' differ between the two sides on purpose. Each stored name is compared with
    // its own source table, so a pair whose two names differ in case gives no finding.
    db.exec("INSERT INTO partner_3 VALUES (1, 'Alfa'); INSERT INTO partner_4 VALUES (11, 'ALFA');"
            "INSERT INTO partner_kodok VALUES (1, 'Alfa', 11, 'ALFA')");
    const CheckResult r = check(db);
    EXPECT_TRUE(r.findings.empty()) << lines(r).join('\n').toStdString();
    EXPECT_FALSE(r.blocksMerge());
}

TEST(MappingCheck, SnapshotIsReadOnlyAndWaitsNoLongerThanItsLockLimit)
{
    TestDatabase db;
    SnapshotReader reader(targetOf(db), 300);
    reader.open();
    try {
        // RETURNING 1 makes the INSERT yield a value, so it can be sent through scalar() like a
        // read. SQLSTATE 25006 is PostgreSQL's refusal of a write in a read-only transaction.
        reader.scalar("INSERT INTO partner_3 VALUES (1, 'x') RETURNING 1");
        FAIL() << "a write went through";
    } catch (const EZSQLException& e) {
        EXPECT_EQ(e.sqlState(), "25006") << e.what();
    }

    // Another session holds the mapping table: the check gives up after the lock limit.
    RawSession locker(db);
    // ACCESS EXCLUSIVE conflicts even with the lock a plain SELECT takes, so reading the table has
    // to wait. The lock lives as long as the transaction, hence the open BEGIN until the ROLLBACK
    // below.
    locker.exec("BEGIN; LOCK TABLE partner_kodok IN ACCESS EXCLUSIVE MODE");
    // A new reader is needed here: an error aborts a PostgreSQL transaction, and further
    // statements in it would fail for that reason instead of reaching the lock.
    SnapshotReader waiting(targetOf(db), 300);
    // open() stands outside the try block, so it must succeed while the table is already locked;
    // only the run may fail.
    waiting.open();
    try {
        MappingCheck::run(waiting);
        FAIL() << "the check did not stop at the lock";
    } catch (const EZSQLException& e) {
        // 55P03 is "lock not available", the code PostgreSQL gives when the lock timeout runs out.
        // A cancelled statement would give 57014 instead.
        EXPECT_EQ(e.sqlState(), "55P03") << e.what();
    }
    locker.exec("ROLLBACK");
}

// A failed connect says which it was: the server could not be reached, or it refused the session
// at or after the password. The message stays libpq's whole reason after "SQL Error: ".
TEST(MappingCheck, FailedConnectTellsAnUnreachableServerFromARefusal)
{
    TestDatabase db;
    QTemporaryDir dir;
    QFile wrong(QDir(dir.path()).filePath("pgpass"));
    QFile right(server().passfile);
    ASSERT_TRUE(right.open(QIODevice::ReadOnly));
    ASSERT_TRUE(wrong.open(QIODevice::WriteOnly));
    wrong.write(QString::fromUtf8(right.readAll()).replace(server().password, "rossz_jelszo").toUtf8());
    wrong.close();
    wrong.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QFile empty(QDir(dir.path()).filePath("ures_pgpass"));
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();
    empty.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    struct Case {
        const char* what;
        std::function<void(SnapshotTarget&)> change;
        QString state;
    };
    const Case cases[] = {
        {"no server", [](SnapshotTarget& t) { t.port = portWithoutServer(); }, SnapshotReader::kUnreachableState},
        {"wrong password", [&](SnapshotTarget& t) { t.passFile = wrong.fileName(); }, SnapshotReader::kRefusedState},
        {"no password", [&](SnapshotTarget& t) { t.passFile = empty.fileName(); }, SnapshotReader::kRefusedState},
        {"no database", [](SnapshotTarget& t) { t.database = "nincs_ilyen_adatbazis"; }, SnapshotReader::kRefusedState},
    };
    for (const Case& c : cases) {
        SnapshotTarget target = targetOf(db);
        c.change(target);
        SnapshotReader reader(target, 300);
        try {
            reader.open();
            ADD_FAILURE() << c.what << ": connected";
        } catch (const EZSQLException& e) {
            EXPECT_EQ(e.sqlState(), c.state) << c.what << ": " << e.what();
            EXPECT_TRUE(e.message().startsWith("SQL Error: connection to server")) << c.what << ": " << e.what();
        }
    }
}

TEST(MappingCheck, CancelFromAnotherThreadEndsTheStatementInHand)
{
    TestDatabase db;
    RawSession locker(db);
    locker.exec("BEGIN; LOCK TABLE partner_kodok IN ACCESS EXCLUSIVE MODE");
    // The lock limit of 60000 is far above the 300 ms after which the cancel comes, so the wait
    // cannot end by the limit first and pass for a cancel.
    SnapshotReader reader(targetOf(db), 60000);
    reader.open();
    std::thread canceller([&] {
        // The pause gives run() on the main thread time to reach the locked table, so that the
        // cancel meets a statement that is already waiting.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        reader.cancel();
    });
    try {
        MappingCheck::run(reader);
        // ADD_FAILURE lets the function go on to join(). FAIL would return from here, and
        // destroying a thread that is still joinable ends the whole test program.
        ADD_FAILURE() << "not cancelled";
    } catch (const EZSQLException& e) {
        EXPECT_TRUE(TZConnection::isCancel(e)) << e.what();
    }
    // The thread uses reader by reference, so it must have ended before reader goes out of scope.
    // The table lock is released only after this, so the statement cannot finish by getting the
    // lock.
    canceller.join();
    EXPECT_TRUE(reader.isCancelled());
    locker.exec("ROLLBACK");
}

TEST(MappingCheck, UndefinedWindows1250BytesOfAnSqlAsciiDatabaseShowAsReplacementCharacters)
{
    // An SQL_ASCII database neither checks nor converts bytes above 127, so even 0x81 is stored as
    // given. In the literals below a \x escape swallows every hex digit after it; it ends
    // correctly here because r, t and R are not hex digits.
    TestDatabase db("SQL_ASCII");
    // Windows-1250 bytes as the tool stores them: 0xF5 is ő, 0x81 is undefined.
    db.execRaw("INSERT INTO partner_3 VALUES (1, 'Gy\xF5r'), (2, 'K\x81t');"
               "INSERT INTO partner_4 VALUES (11, 'GY\xD5R');"
               "INSERT INTO partner_kodok VALUES (1, 'Gy\xF5r', 11, 'GY\xD5R'), (2, 'K\x81t', NULL, NULL)");
    const CheckResult r = check(db);
    EXPECT_TRUE(r.legacyBytes);
    // The bad byte is reported twice, for the source record and for the name copied into the
    // mapping row. The same row is also half filled, which makes three lines.
    EXPECT_EQ(lines(r), QStringList({
                            QString::fromUtf8("partner half 3 row 2/NULL"),
                            QString::fromUtf8("partner undefined 3 record 2 [K\uFFFDt]"),
                            QString::fromUtf8("partner undefined 3 row 2/NULL [K\uFFFDt]"),
                        }));

    QTemporaryDir dir;
    check(db, dir.path());
    const QList<QStringList> pairs = readCsv(QDir(dir.path()).filePath("parok_partner.csv"));
    // The header and one pair: the half row of record 2 does not belong in the pairs file.
    ASSERT_EQ(pairs.size(), 2);
    EXPECT_EQ(pairs[1], QStringList({"1", QString::fromUtf8("Győr"), "11", QString::fromUtf8("GYŐR")}));
}

// Names no spreadsheet import may change: accents, quotes, semicolons, line breaks, a leading "=".
TEST(MappingCheck, ExportReadBackGivesExactlyTheRowsAndTextsTheTablesHold)
{
    TestDatabase db;
    const QStringList hostile{
        QString::fromUtf8("Árvíztűrő tükörfúrógép Kft."),
        QString::fromUtf8("\"Idézett\" Bt."),
        QString::fromUtf8("Pont;vessző; Zrt."),
        QString::fromUtf8("Két\nsoros\r\nnév"),
        QString::fromUtf8("=HYPERLINK(\"x\")"),
        QString::fromUtf8(" szóközzel kezdődő "),
        QString::fromUtf8("-mínusz"),
    };
    RawSession s(db);
    for (int i = 0; i < hostile.size(); ++i) {
        const QString n = hostile[i];
        const QString lit = u'\'' + QString(n).replace(u'\'', QStringLiteral("''")) + u'\'';
        s.exec(QStringLiteral("INSERT INTO partner_3 VALUES (%1, %2); INSERT INTO partner_4 VALUES (%3, %2);"
                              "INSERT INTO tetel_3 VALUES (%1, %2, %2); INSERT INTO tetel_4 VALUES (%3, %2, 'db')")
                   .arg(i + 1)
                   .arg(lit)
                   .arg(i + 101));
        if (i % 2 == 0)
            s.exec(
                QStringLiteral(
                    "INSERT INTO partner_kodok VALUES (%1, %2, %3, %2); INSERT INTO tetel_kodok VALUES (%1, %2, %2, %3, %2, 'db')")
                    .arg(i + 1)
                    .arg(lit)
                    .arg(i + 101));
    }
    // A record with two half rows is still listed once among the unpaired.
    s.exec("INSERT INTO partner_kodok VALUES (2, 'x', NULL, NULL), (2, 'x', 0, NULL)");

    QTemporaryDir dir;
    const CheckResult r = check(db, dir.path());
    const QDir out(dir.path());
    EXPECT_EQ(out.entryList(QDir::Files, QDir::Name),
              QStringList({"export.xlsx", "manifest.json", "megallapitasok.csv", "nincs_parja_partner_3.csv",
                           "nincs_parja_partner_4.csv", "nincs_parja_tetel_3.csv", "nincs_parja_tetel_4.csv",
                           "par_nelkul_partner_3.csv", "par_nelkul_partner_4.csv", "par_nelkul_tetel_3.csv",
                           "par_nelkul_tetel_4.csv", "parok_partner.csv", "parok_tetel.csv"}));

    auto expectSame = [&](const QString& file, const QString& sql) {
        QList<QStringList> expected = db.rows(sql);
        for (QStringList& row : expected)
            for (QString& v : row)
                if (v == "<NULL>") v.clear();
        const QList<QStringList> read = readCsv(out.filePath(file));
        EXPECT_EQ(read.mid(1), expected) << file.toStdString();
        return read.value(0);
    };
    EXPECT_EQ(expectSame("parok_partner.csv", "SELECT partner_kod_3, nev_3, partner_kod_4, nev_4 FROM partner_kodok "
                                              "WHERE partner_kod_4 <> 0 ORDER BY 1, 3"),
              QStringList({"partner_kod_3", "nev_3", "partner_kod_4", "nev_4"}));
    EXPECT_EQ(expectSame("parok_tetel.csv",
                         "SELECT kod_3, nev_3, tipus_3, kod_4, nev_4, tipus_4 FROM tetel_kodok ORDER BY 1, 4"),
              QStringList({"kod_3", "nev_3", "tipus_3", "kod_4", "nev_4", "tipus_4"}));
    EXPECT_EQ(expectSame("par_nelkul_partner_3.csv", "SELECT kod, nev FROM partner_3 WHERE kod % 2 = 0 ORDER BY 1"),
              QStringList({"kod", "nev"}));
    expectSame("par_nelkul_partner_4.csv", "SELECT kod, nev FROM partner_4 WHERE kod % 2 = 0 ORDER BY 1");
    EXPECT_EQ(expectSame("par_nelkul_tetel_3.csv",
                         "SELECT kod, lang_0000040e, sor2 FROM tetel_3 WHERE kod % 2 = 0 ORDER BY 1"),
              QStringList({"kod", "lang_0000040e", "sor2"}));
    expectSame("par_nelkul_tetel_4.csv", "SELECT kod, lang_0000040e, sor2 FROM tetel_4 WHERE kod % 2 = 0 ORDER BY 1");

    // The formula-like names are written as they are (the CSV files are for scripts) and listed
    // among the findings.
    QStringList formulas;
    for (const Finding& f : r.findings)
        if (f.kind == FindingKind::FormulaName) formulas << f.stored;
    formulas.removeDuplicates();
    formulas.sort();
    EXPECT_EQ(formulas, QStringList({QString::fromUtf8("-mínusz"), QString::fromUtf8("=HYPERLINK(\"x\")")}));
    const QList<QStringList> findings = readCsv(out.filePath("megallapitasok.csv"));
    ASSERT_EQ(findings.size(), qsizetype(r.findings.size() + 1));
    EXPECT_EQ(findings.first(), csvexport::findingsHeader());
    EXPECT_TRUE(std::any_of(findings.begin(), findings.end(), [](const QStringList& row) {
        return row.size() == 10 && row[1] == QString::fromUtf8("képletnek látszó szöveg") &&
               row[6] == QString::fromUtf8("=HYPERLINK(\"x\")");
    }));
}

TEST(MappingCheck, ExportIntoAFolderThatCannotBeMadeSaysSo)
{
    TestDatabase db;
    QTemporaryDir dir;
    // A plain file stands where the export needs a parent folder, so "fajl/alatta" cannot be
    // created whatever rights the user running the tests has.
    QFile blocker(QDir(dir.path()).filePath("fajl"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    try {
        check(db, QDir(dir.path()).filePath("fajl/alatta"));
        FAIL() << "no failure";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.message().contains("fajl/alatta")) << e.what();
    }
}

// ---- the journal behind the "haladás" chart ---------------------------------------------

JournalDay day(const char* date, const char* ws, const char* who, long long stored, long long net)
{
    return {QDate::fromString(QString::fromLatin1(date), Qt::ISODate),
            workspaceKindFromStoredKey(QString::fromLatin1(ws)).value(), QString::fromLatin1(who), stored, net};
}

// The progress counts every step it reports, with and without the journal and the export: the
// last is the one before the count, so that the bar ends full.
TEST(MappingCheck, ProgressEndsAtItsCount)
{
    TestDatabase db;
    seedEveryKind(db);
    for (const bool journal : {false, true}) {
        if (journal) pairingtest::prepareJournal(db);
        for (const bool exporting : {false, true}) {
            QTemporaryDir dir;
            SnapshotReader reader(targetOf(db), TZConnection::kLockTimeoutMs);
            reader.open();
            int last = -1, count = 0;
            MappingCheck::run(reader, exporting ? dir.path() : QString(), [&](int step, int steps, const QString&) {
                EXPECT_EQ(step, last + 1);
                last = step;
                count = steps;
            });
            EXPECT_EQ(last, count - 1) << "journal " << journal << ", export " << exporting;
        }
    }
}

TEST(ProgressSeries, DaysPerWorkspaceEndAtTodaysShareAndOperatorsCountTheirOwn)
{
    CheckResult r;
    WorkspaceSummary partner;
    partner.workspace = WorkspaceKind::Partner;
    partner.billingRecords = 200;
    partner.billingPaired = 100;
    r.summaries = {partner};
    r.journalExists = true;
    r.journal = {day("2026-03-02", "partner", "anna", 30, 30), day("2026-03-02", "partner", "bela", 10, 8),
                 day("2026-03-04", "partner", "anna", 20, 20), day("2026-03-05", "partner", "bela", 0, -4)};

    const std::vector<ProgressLine> ws = ProgressSeries::perWorkspace(r);
    ASSERT_EQ(ws.size(), 1u);
    EXPECT_EQ(ws[0].label(), "PARTNER");
    ASSERT_EQ(ws[0].points.size(), 3u);
    // Today 100 of 200; after 03-05 nothing, after 03-04 -4 net, after 03-02 +16 net.
    EXPECT_EQ(ws[0].points[0].day, QDate(2026, 3, 2));
    EXPECT_EQ(ws[0].points[0].stored, 40);
    EXPECT_DOUBLE_EQ(ws[0].points[0].share, 42.0); // (100 - 16) / 200
    EXPECT_EQ(ws[0].points[1].stored, 20);
    EXPECT_DOUBLE_EQ(ws[0].points[1].share, 52.0); // (100 + 4) / 200
    EXPECT_EQ(ws[0].points[2].stored, 0);
    EXPECT_DOUBLE_EQ(ws[0].points[2].share, 50.0);
    EXPECT_DOUBLE_EQ(ws[0].startShare, 23.0); // (100 - 54) / 200: before the first day

    const std::vector<ProgressLine> ops = ProgressSeries::perOperator(r);
    ASSERT_EQ(ops.size(), 2u);
    EXPECT_EQ(ops[0].label(), "anna (PARTNER)");
    ASSERT_EQ(ops[0].points.size(), 2u);
    EXPECT_DOUBLE_EQ(ops[0].points[0].share, 15.0);
    EXPECT_DOUBLE_EQ(ops[0].points[1].share, 25.0);
    EXPECT_EQ(ops[1].label(), "bela (PARTNER)");
    ASSERT_EQ(ops[1].points.size(), 2u);
    EXPECT_DOUBLE_EQ(ops[1].points[0].share, 4.0);
    EXPECT_DOUBLE_EQ(ops[1].points[1].share, 2.0);
}

TEST(ProgressSeries, JournalRowsAreSummedPerDayWorkspaceAndOperator)
{
    TestDatabase db;
    pairingtest::prepareJournal(db);
    db.exec("INSERT INTO partner_3 VALUES (1, 'A'), (2, 'B'), (3, 'C'), (4, 'D');"
            "INSERT INTO partner_4 VALUES (11, 'A'), (12, 'B'), (13, 'C');"
            "INSERT INTO partner_kodok VALUES (1, 'A', 11, 'A'), (2, 'B', 12, 'B');"
            // Day one: anna pairs 1-11 (a half row deleted) and a batch of two; bela takes the batch back.
            "INSERT INTO parositas_naplo (ido, os_felhasznalo, munkater, muvelet, beszurt, torolt) VALUES "
            " ('2026-03-02 09:00', 'anna', 'partner', 'pair', '{\"partner_kod_3\": 1, \"partner_kod_4\": 11}',"
            "   '[{\"partner_kod_3\": 1, \"partner_kod_4\": 0}]'),"
            " ('2026-03-02 10:00', 'anna', 'partner', 'pair', '[{\"partner_kod_3\": 2, \"partner_kod_4\": 12},"
            "   {\"partner_kod_3\": 3, \"partner_kod_4\": 13}]', '[]'),"
            " ('2026-03-02 11:00', 'bela', 'partner', 'undo', '[]', '[{\"partner_kod_3\": 3, \"partner_kod_4\": 13}]'),"
            // Day two: an item pairing.
            " ('2026-03-03 08:00', 'anna', 'tetel', 'pair', '{\"kod_3\": 5, \"kod_4\": 15}', '[]')");
    const CheckResult r = check(db);
    ASSERT_TRUE(r.journalExists);
    QStringList days;
    for (const JournalDay& d : r.journal)
        days << QStringLiteral("%1 %2 %3 %4 %5")
                    .arg(d.day.toString(Qt::ISODate), storedKey(d.workspace), d.operatorName)
                    .arg(d.stored)
                    .arg(d.net);
    EXPECT_EQ(days, QStringList(
                        {"2026-03-02 partner anna 3 3", "2026-03-02 partner bela 0 -1", "2026-03-03 tetel anna 1 1"}));

    const std::vector<ProgressLine> ws = ProgressSeries::perWorkspace(r);
    ASSERT_EQ(ws.size(), 2u);
    ASSERT_EQ(ws[0].points.size(), 1u);
    EXPECT_EQ(ws[0].points[0].stored, 3);
    EXPECT_DOUBLE_EQ(ws[0].points[0].share, 50.0); // 2 of 4 today, nothing after day one
}

} // namespace
