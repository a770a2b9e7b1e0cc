// The operators' decisions in the check: the records decided and left per side, a record both
// in a complete pair and decided "nincs párja" blocking the merge, a decided record renamed or
// gone since, the "nincs párja" records exported per workspace and side (CSV file, sheet and
// manifest entry), and a database without the decisions table (or without the right to read
// it) checked as before, saying so.

#include "CheckSupport.h"
#include "WorkbookReader.h"

#include "../pairing/MappingDump.h"
#include "check/CsvExport.h"
#include "support/QStringPrint.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

using namespace testsupport;
using namespace checktest;

namespace {

// Billing 1..5 (1, 2 paired; 4 half filled), logistics 11, 12, 14, 15 (11, 12 paired); items 21 / 31.
void seedRecords(const TestDatabase& db)
{
    db.exec(QString::fromUtf8(
        "INSERT INTO partner_3 VALUES (1, 'Alfa'), (2, 'Béta'), (3, 'Gamma'), (4, 'Delta'), (5, 'Epszilon');"
        "INSERT INTO partner_4 VALUES (11, 'ALFA'), (12, 'BÉTA'), (14, 'DELTA'), (15, 'ZÉTA');"
        "INSERT INTO partner_kodok VALUES (1, 'Alfa', 11, 'ALFA'), (2, 'Béta', 12, 'BÉTA'), (4, 'Delta', NULL, NULL);"
        "INSERT INTO tetel_3 VALUES (21, 'Csavar', 'db'), (22, 'Anya', 'db');"
        "INSERT INTO tetel_4 VALUES (31, 'CSAVAR', 'darab');"
        "INSERT INTO tetel_kodok VALUES (21, 'Csavar', 'db', 31, 'CSAVAR', 'darab')"));
}

// Decisions as the tool writes them: billing 3 has no counterpart, 4 (renamed since) and 5 are
// left for later, logistics 15 has none, billing 99 is gone from its table; item 22 has none.
void seedDecisions(const TestDatabase& db)
{
    db.exec(QString::fromUtf8(
        "INSERT INTO parositas_dontes (munkater, oldal, kod, dontes, ido, os_felhasznalo, nev) VALUES "
        " ('partner', 3, 3, 'nincs_parja', '2026-03-02 09:00', 'anna', 'Gamma'),"
        " ('partner', 3, 4, 'kesobb', '2026-03-02 09:01', 'anna', 'Delta régi'),"
        " ('partner', 3, 5, 'kesobb', '2026-03-02 09:02', 'bela', 'Epszilon'),"
        " ('partner', 4, 15, 'nincs_parja', '2026-03-02 09:03', NULL, 'ZÉTA'),"
        " ('partner', 3, 99, 'nincs_parja', '2026-03-02 09:04', 'bela', 'Kilencvenkilenc'),"
        " ('tetel', 3, 22, 'nincs_parja', '2026-03-03 10:00', 'anna', 'Anya')"));
}

class CheckDecisions : public testing::Test {
protected:
    void SetUp() override
    {
        pairingtest::prepareJournal(db);
        seedRecords(db);
        seedDecisions(db);
    }
    TestDatabase db;
};

TEST_F(CheckDecisions, CountsTheDecidedAndTheLeftRecordsOfEachSide)
{
    const CheckResult r = check(db);
    ASSERT_TRUE(r.decisionsExist);
    const WorkspaceSummary* p = r.summary(WorkspaceKind::Partner);
    ASSERT_NE(p, nullptr);
    // Billing: paired 1, 2; "nincs párja" 3: decided 3 of 5; left 4 and 5, both "később".
    EXPECT_EQ(p->billingDecisions.decided, 3);
    EXPECT_EQ(p->billingDecisions.noCounterpart, 1);
    EXPECT_EQ(p->billingDecisions.later, 2);
    EXPECT_EQ(p->billingLeft(), 2);
    // Logistics: paired 11, 12; "nincs párja" 15: decided 3 of 4; 14 left, undecided.
    EXPECT_EQ(p->logisticsDecisions.decided, 3);
    EXPECT_EQ(p->logisticsDecisions.noCounterpart, 1);
    EXPECT_EQ(p->logisticsDecisions.later, 0);
    EXPECT_EQ(p->logisticsLeft(), 1);
    EXPECT_EQ(p->decidedPercent(), 60);
    EXPECT_EQ(p->percent(), 40) << "the pairs' own share stays as it was";
    EXPECT_EQ(p->decisionText(),
              QString::fromUtf8("PARTNER döntések: számlázó eldöntve 3 / 5 (párosítva 2, nincs párja 1), hátravan 2, "
                                "ebből később 2; logisztika eldöntve 3 / 4 (párosítva 2, nincs párja 1), hátravan 1, "
                                "ebből később 0; kész: 60%"));
    const WorkspaceSummary* t = r.summary(WorkspaceKind::Item);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->billingDecisions.decided, 2);
    EXPECT_EQ(t->billingLeft(), 0);
    EXPECT_EQ(t->decidedPercent(), 100);
    EXPECT_EQ(r.decisionLines(), QStringList({p->decisionText(), t->decisionText()}));

    // A renamed record and a decision about a record that is gone are told, and block nothing.
    EXPECT_EQ(lines(r), QStringList({
                            "partner decision-gone 3 record 99 [Kilencvenkilenc]",
                            QString::fromUtf8("partner decision-renamed 3 record 4 [Delta régi]->[Delta]"),
                            "partner half 3 row 4/NULL",
                        }));
    EXPECT_FALSE(r.blocksMerge());
    for (const Finding& f : r.findings) {
        if (f.kind == FindingKind::DecisionRenamed) {
            EXPECT_EQ(f.description(), QString::fromUtf8("A(z) számlázó rekord (4) neve a(z) „később” döntés (anna, "
                                                         "2026-03-02 09:01) óta megváltozott: akkor „Delta régi”, "
                                                         "most „Delta” (tájékoztatás)."));
        }
        if (f.kind == FindingKind::DecisionGone) {
            EXPECT_EQ(f.description(),
                      QString::fromUtf8("A(z) számlázó rekord (99) már nincs a forrástáblában; a(z) „nincs párja” "
                                        "döntés (bela, 2026-03-02 09:04) róla szólt, akkor „Kilencvenkilenc” néven "
                                        "(tájékoztatás)."));
        }
    }
}

TEST_F(CheckDecisions, ARecordInACompletePairAndWithoutCounterpartBlocksTheMerge)
{
    // Billing 1 paired with 11 and decided "nincs párja"; logistics 12 likewise, in two pairs.
    db.exec("INSERT INTO parositas_dontes (munkater, oldal, kod, dontes, ido, db_felhasznalo, nev) VALUES "
            " ('partner', 3, 1, 'nincs_parja', '2026-03-04 08:00', 'kata', 'Alfa'),"
            " ('partner', 4, 12, 'nincs_parja', '2026-03-04 08:01', 'kata', 'BÉTA'),"
            " ('partner', 3, 2, 'kesobb', '2026-03-04 08:02', 'kata', 'Béta');"
            "INSERT INTO partner_3 VALUES (6, 'Hat'); INSERT INTO partner_kodok VALUES (6, 'Hat', 12, 'BÉTA')");
    const CheckResult r = check(db);
    QStringList blocking;
    for (const Finding& f : r.findings)
        if (f.kind == FindingKind::PairedNoCounterpart) {
            EXPECT_TRUE(f.blocksMerge());
            blocking << line(f);
        }
    blocking.sort();
    EXPECT_EQ(blocking, QStringList({"partner paired-none 3 row 1/11", "partner paired-none 4 row 2/12",
                                     "partner paired-none 4 row 6/12"}));
    EXPECT_TRUE(r.blocksMerge());
    for (const Finding& f : r.findings)
        if (f.kind == FindingKind::PairedNoCounterpart && f.side == Side::Billing) {
            EXPECT_EQ(f.description(), QString::fromUtf8("A(z) számlázó rekord (1) teljes párban van, pedig „nincs "
                                                         "párja” döntés (kata, 2026-03-04 08:00) szól róla."));
        }
    // A paired record counts once among the decided; "később" beside a pair changes nothing.
    const WorkspaceSummary* p = r.summary(WorkspaceKind::Partner);
    EXPECT_EQ(p->billingDecisions.decided, 4); // 1, 2, 6 paired; 3 "nincs párja"
    EXPECT_EQ(p->billingDecisions.noCounterpart, 2);
    EXPECT_EQ(p->billingDecisions.later, 2); // 4 and 5; 2 is paired
    EXPECT_EQ(p->logisticsDecisions.decided, 3);
    EXPECT_EQ(p->logisticsDecisions.noCounterpart, 2);
}

TEST_F(CheckDecisions, ExportHoldsTheNoCounterpartRecordsOfEachSideInAFileAndASheet)
{
    QTemporaryDir dir;
    const QDir out(dir.path());
    check(db, dir.path());

    // The time in the server's own zone, with its offset.
    const QString at = db.scalar("SELECT to_char(timestamptz '2026-03-02 09:00', "
                                 "'YYYY-MM-DD\"T\"HH24:MI:SSTZH:TZM')");
    const QString at15 = db.scalar("SELECT to_char(timestamptz '2026-03-02 09:03', "
                                   "'YYYY-MM-DD\"T\"HH24:MI:SSTZH:TZM')");
    const QString at22 = db.scalar("SELECT to_char(timestamptz '2026-03-03 10:00', "
                                   "'YYYY-MM-DD\"T\"HH24:MI:SSTZH:TZM')");
    struct Expected {
        const char* file;
        QList<QStringList> rows;
    };
    const Expected expected[] = {
        {"nincs_parja_partner_3.csv", {{"kod", "nev", "kezelo", "ido"}, {"3", "Gamma", "anna", at}}},
        {"nincs_parja_partner_4.csv",
         {{"kod", "nev", "kezelo", "ido"}, {"15", QString::fromUtf8("ZÉTA"), TestDatabase::kRole, at15}}},
        {"nincs_parja_tetel_3.csv",
         {{"kod", "lang_0000040e", "sor2", "kezelo", "ido"}, {"22", "Anya", "db", "anna", at22}}},
        {"nincs_parja_tetel_4.csv", {{"kod", "lang_0000040e", "sor2", "kezelo", "ido"}}},
    };
    const WorkbookContents book = readWorkbook(out.filePath("export.xlsx"));
    QJsonParseError error;
    QFile manifestFile(out.filePath("manifest.json"));
    ASSERT_TRUE(manifestFile.open(QIODevice::ReadOnly));
    const QJsonObject manifest = QJsonDocument::fromJson(manifestFile.readAll(), &error).object();
    ASSERT_EQ(error.error, QJsonParseError::NoError);
    EXPECT_EQ(manifest.value("dontesek"), QJsonValue(true));
    for (const Expected& e : expected) {
        const QString file = QString::fromLatin1(e.file);
        SCOPED_TRACE(e.file);
        EXPECT_EQ(readCsv(out.filePath(file)), e.rows);
        const WorkbookSheet* sheet = book.sheet(csvexport::sheetName(file));
        ASSERT_NE(sheet, nullptr);
        ASSERT_EQ(sheet->rows.size(), e.rows.size());
        for (qsizetype row = 0; row < e.rows.size(); ++row)
            for (qsizetype col = 0; col < e.rows[row].size(); ++col) {
                EXPECT_EQ(sheet->rows[row].value(col).text, e.rows[row][col]);
                if (row > 0 && col == 0) {
                    EXPECT_EQ(sheet->rows[row].value(col).type, QString()) << "a code is a number";
                }
            }
        bool listed = false;
        for (const QJsonValue& v : manifest.value("fajlok").toArray())
            if (v.toObject().value("nev").toString() == file) {
                listed = true;
                EXPECT_EQ(v.toObject().value("sorok").toInteger(), e.rows.size() - 1);
            }
        EXPECT_TRUE(listed);
    }
    // The unpaired files keep every record in no complete pair, "nincs párja" ones among them.
    EXPECT_EQ(readCsv(out.filePath("par_nelkul_partner_3.csv")).mid(1),
              QList<QStringList>({{"3", "Gamma"}, {"4", "Delta"}, {"5", "Epszilon"}}));
}

// The same check on a database without the table, and on one whose table the tool's user may not
// read: the decided records are the paired ones, the files hold their header row alone, and the
// check says how to get the table.
TEST(CheckWithoutDecisions, CountsThePairedAsDecidedAndSaysHowToGetTheTable)
{
    struct Case {
        const char* what;
        std::function<void(const TestDatabase&)> prepare;
    };
    const Case cases[] = {
        {"no table", [](const TestDatabase&) {}},
        {"no right to read it",
         [](const TestDatabase& db) {
             db.execAsSuperuser("CREATE TABLE parositas_dontes (munkater text, oldal smallint, kod integer, "
                                "dontes text, ido timestamptz, db_felhasznalo text, os_felhasznalo text, nev text);"
                                "INSERT INTO parositas_dontes VALUES ('partner', 3, 3, 'nincs_parja', now(), 'x', "
                                "'x', 'Gamma')");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestDatabase db;
        seedRecords(db);
        c.prepare(db);
        QTemporaryDir dir;
        const CheckResult r = check(db, dir.path());
        EXPECT_FALSE(r.decisionsExist);
        EXPECT_EQ(r.decisionLines(), QStringList{CheckResult::noDecisionsText()});
        EXPECT_TRUE(CheckResult::noDecisionsText().contains("parositas_dontes"));
        EXPECT_TRUE(CheckResult::noDecisionsText().contains("tools/prepare-database.sh"));
        const WorkspaceSummary* p = r.summary(WorkspaceKind::Partner);
        EXPECT_EQ(p->billingDecisions.decided, 2);
        EXPECT_EQ(p->billingDecisions.noCounterpart, 0);
        EXPECT_EQ(p->billingLeft(), 3);
        EXPECT_EQ(p->logisticsDecisions.decided, 2);
        EXPECT_EQ(lines(r), QStringList({"partner half 3 row 4/NULL"}));

        const QDir out(dir.path());
        EXPECT_EQ(readCsv(out.filePath("nincs_parja_partner_3.csv")),
                  QList<QStringList>({{"kod", "nev", "kezelo", "ido"}}));
        EXPECT_EQ(readCsv(out.filePath("nincs_parja_tetel_4.csv")),
                  QList<QStringList>({{"kod", "lang_0000040e", "sor2", "kezelo", "ido"}}));
        QFile manifestFile(out.filePath("manifest.json"));
        ASSERT_TRUE(manifestFile.open(QIODevice::ReadOnly));
        EXPECT_EQ(QJsonDocument::fromJson(manifestFile.readAll()).object().value("dontesek"), QJsonValue(false));
    }
}

} // namespace
