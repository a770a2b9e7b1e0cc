// The export as a whole: the workbook read back cell by cell against the CSV files (every text a
// string, every code a number, no formula anywhere, the header row frozen), the manifest naming
// the snapshot and every file, and an export that fails, while writing or while putting its
// files in place, leaving the folder exactly as it was, without a temporary file.

#include "CheckSupport.h"
#include "WorkbookReader.h"

#include "check/ExportFolder.h"
#include "check/Workbook.h"
#include "db/Errors.h"
#include "support/QStringPrint.h"
#include "support/RawSession.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTemporaryDir>

using namespace testsupport;
using namespace checktest;

namespace {

const QStringList kExportFiles{"parok_partner.csv",         "par_nelkul_partner_3.csv",  "par_nelkul_partner_4.csv",
                               "nincs_parja_partner_3.csv", "nincs_parja_partner_4.csv", "parok_tetel.csv",
                               "par_nelkul_tetel_3.csv",    "par_nelkul_tetel_4.csv",    "nincs_parja_tetel_3.csv",
                               "nincs_parja_tetel_4.csv",   "megallapitasok.csv"};

// Names a spreadsheet would evaluate, or change, if a cell took them for anything but text.
const QStringList kHostile{
    QString::fromUtf8("=1+1"),
    QString::fromUtf8("=HYPERLINK(\"x\";\"y\")"),
    QString::fromUtf8("-5"),
    QString::fromUtf8("+36 1 234"),
    QString::fromUtf8("@SUM(A1)"),
    QString::fromUtf8("0012"),
    QString::fromUtf8("Árvíztűrő tükörfúrógép Kft."),
    QString::fromUtf8("őŐűŰ áÁéÉíÍóÓöÖúÚüÜ"),
    QString::fromUtf8("_x0041_ nem A"),
    QString::fromUtf8("Két\nsoros"),
    QString::fromUtf8(" szóközzel "),
};

QString literal(const QString& text)
{
    return u'\'' + QString(text).replace(u'\'', QStringLiteral("''")) + u'\'';
}

// Every hostile name on both sides of both workspaces; every other one paired.
void seedHostile(const TestDatabase& db)
{
    RawSession s(db);
    for (int i = 0; i < kHostile.size(); ++i) {
        const QString n = literal(kHostile[i]);
        s.exec(QStringLiteral("INSERT INTO partner_3 VALUES (%1, %2); INSERT INTO partner_4 VALUES (%3, %2);"
                              "INSERT INTO tetel_3 VALUES (%1, %2, %2); INSERT INTO tetel_4 VALUES (%3, %2, '-1')")
                   .arg(i + 1)
                   .arg(n)
                   .arg(i + 101));
        if (i % 2 == 0)
            s.exec(QStringLiteral("INSERT INTO partner_kodok VALUES (%1, %2, %3, %2);"
                                  "INSERT INTO tetel_kodok VALUES (%1, %2, %2, %3, %2, '-1')")
                       .arg(i + 1)
                       .arg(n)
                       .arg(i + 101));
    }
    // A half-filled row: its name reaches the findings file only.
    s.exec("INSERT INTO partner_kodok VALUES (2, '=2+2', NULL, NULL)");
}

// Every entry under a folder, hidden ones and those of sub-folders too: a file by its bytes.
QMap<QString, QByteArray> folderState(const QString& dir)
{
    QMap<QString, QByteArray> state;
    QDirIterator it(dir, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString name = QDir(dir).relativeFilePath(path);
        if (QFileInfo(path).isDir()) {
            state.insert(name, "<folder>");
            continue;
        }
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
        state.insert(name, f.readAll());
    }
    return state;
}

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool isCodeColumn(const QString& header)
{
    static const QSet<QString> codes{"partner_kod_3", "partner_kod_4", "kod_3", "kod_4", "kod", "oldal", "rekord_kod"};
    return codes.contains(header);
}

TEST(Export, WorkbookHoldsEveryTextAsAStringAndEveryCodeAsANumberAsTheCsvFilesHaveThem)
{
    TestDatabase db;
    seedHostile(db);
    QTemporaryDir dir;
    const CheckResult r = check(db, dir.path());

    const WorkbookContents book = readWorkbook(QDir(dir.path()).filePath("export.xlsx"));
    EXPECT_TRUE(book.partsWithFormula.isEmpty()) << book.partsWithFormula.join(", ").toStdString();
    QStringList names;
    for (const WorkbookSheet& s : book.sheets) names << s.name;
    QStringList expectedNames;
    for (const QString& f : kExportFiles) expectedNames << f.chopped(4);
    ASSERT_EQ(names, expectedNames);

    int strings = 0, numbers = 0;
    for (const WorkbookSheet& sheet : book.sheets) {
        SCOPED_TRACE(sheet.name.toStdString());
        EXPECT_TRUE(sheet.topRowFrozen);
        const QList<QStringList> csv = readCsv(QDir(dir.path()).filePath(sheet.name + ".csv"));
        ASSERT_EQ(sheet.rows.size(), csv.size());
        const QStringList& header = csv.first();
        for (qsizetype row = 0; row < csv.size(); ++row) {
            for (qsizetype col = 0; col < header.size(); ++col) {
                const QString& field = csv[row][col];
                const WorkbookCell cell = sheet.rows[row].value(col);
                SCOPED_TRACE(QStringLiteral("row %1 column %2: %3").arg(row + 1).arg(header[col], field).toStdString());
                EXPECT_FALSE(cell.formula);
                if (field.isEmpty()) {
                    EXPECT_FALSE(cell.present && !cell.text.isEmpty());
                } else if (row > 0 && isCodeColumn(header[col])) {
                    EXPECT_EQ(cell.type, QString()) << "a code is a number cell";
                    EXPECT_EQ(cell.text, field);
                    ++numbers;
                } else {
                    EXPECT_TRUE(cell.type == u"s" || cell.type == u"inlineStr") << cell.type.toStdString();
                    EXPECT_EQ(cell.text, field);
                    ++strings;
                }
            }
        }
    }
    EXPECT_GT(strings, 100);
    EXPECT_GT(numbers, 40);

    // The hostile names are in the workbook as they are stored, and still among the findings.
    const WorkbookSheet* unpaired = book.sheet(QStringLiteral("par_nelkul_partner_3"));
    ASSERT_NE(unpaired, nullptr);
    QStringList shown;
    for (const QList<WorkbookCell>& row : unpaired->rows.mid(1)) shown << row.value(1).text;
    for (int i = 1; i < kHostile.size(); i += 2) EXPECT_TRUE(shown.contains(kHostile[i])) << kHostile[i].toStdString();
    QSet<QString> formulas;
    for (const Finding& f : r.findings)
        if (f.kind == FindingKind::FormulaName) formulas.insert(f.stored);
    for (const char* name : {"=1+1", "=HYPERLINK(\"x\";\"y\")", "-5", "+36 1 234", "@SUM(A1)", "-1"})
        EXPECT_TRUE(formulas.contains(QString::fromUtf8(name))) << name;
}

TEST(Export, ManifestNamesTheSnapshotAndEveryFileWithItsRowsSizeAndHash)
{
    TestDatabase db;
    seedHostile(db);
    QTemporaryDir dir;
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    check(db, dir.path());
    const QDateTime after = QDateTime::currentDateTime().addSecs(1);
    const QDir out(dir.path());
    QStringList everyFile = kExportFiles + QStringList{"export.xlsx", "manifest.json"};
    everyFile.sort();
    EXPECT_EQ(out.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name), everyFile);

    QJsonParseError error;
    const QJsonObject m = QJsonDocument::fromJson(fileBytes(out.filePath("manifest.json")), &error).object();
    ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    const QDateTime taken = QDateTime::fromString(m.value("pillanatkep").toString(), Qt::ISODateWithMs);
    EXPECT_TRUE(taken.isValid()) << m.value("pillanatkep").toString().toStdString();
    EXPECT_LE(before, taken);
    EXPECT_LE(taken, after);
    EXPECT_EQ(m.value("szerver").toString(), targetOf(db).host);
    EXPECT_EQ(m.value("port").toInt(), targetOf(db).port);
    EXPECT_EQ(m.value("adatbazis").toString(), db.name());
    EXPECT_EQ(m.value("dontesek"), QJsonValue(false)) << "no decisions table in this database";

    const QJsonArray files = m.value("fajlok").toArray();
    QStringList listed;
    for (const QJsonValue& v : files) listed << v.toObject().value("nev").toString();
    EXPECT_EQ(listed, kExportFiles + QStringList{"export.xlsx"});
    const WorkbookContents book = readWorkbook(out.filePath("export.xlsx"));
    for (const QJsonValue& v : files) {
        const QJsonObject f = v.toObject();
        const QString name = f.value("nev").toString();
        SCOPED_TRACE(name.toStdString());
        const QByteArray bytes = fileBytes(out.filePath(name));
        EXPECT_EQ(f.value("bajt").toInteger(), bytes.size());
        EXPECT_EQ(f.value("sha256").toString(),
                  QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()));
        if (name.endsWith(".csv")) {
            EXPECT_EQ(f.value("sorok").toInteger(), readCsv(out.filePath(name)).size() - 1);
            continue;
        }
        const QJsonArray sheets = f.value("munkalapok").toArray();
        ASSERT_EQ(sheets.size(), book.sheets.size());
        for (qsizetype i = 0; i < sheets.size(); ++i) {
            EXPECT_EQ(sheets[i].toObject().value("nev").toString(), book.sheets[i].name);
            EXPECT_EQ(sheets[i].toObject().value("sorok").toInteger(), book.sheets[i].rows.size() - 1);
        }
    }
}

// An export over an older one fails: once while the files are written (a text no workbook cell
// can hold), once before anything is put in place (a file name held by a folder). The folder, the
// operator's own file among the older export, stays byte for byte; then the export succeeds.
TEST(Export, AFailedExportLeavesTheOlderOneByteForByteAndNoTemporaryFile)
{
    struct Case {
        const char* what;
        std::function<void(const TestDatabase&, const QDir&)> spoil, mend;
        const char* message;
    };
    const Case cases[] = {
        {"a text longer than a workbook cell",
         [](const TestDatabase& db, const QDir&) {
             db.exec(QStringLiteral("INSERT INTO tetel_3 VALUES (900, repeat('hosszú ', 5000), 'db')"));
         },
         [](const TestDatabase& db, const QDir&) { db.exec("DELETE FROM tetel_3 WHERE kod = 900"); },
         "par_nelkul_tetel_3"},
        {"a file name held by a folder",
         [](const TestDatabase&, const QDir& out) {
             ASSERT_TRUE(QFile::remove(out.filePath("parok_tetel.csv")));
             ASSERT_TRUE(out.mkpath("parok_tetel.csv"));
             QFile inside(out.filePath("parok_tetel.csv/benne.txt"));
             ASSERT_TRUE(inside.open(QIODevice::WriteOnly));
             inside.write("a mappa tartalma");
         },
         [](const TestDatabase&, const QDir& out) {
             ASSERT_TRUE(QDir(out.filePath("parok_tetel.csv")).removeRecursively());
         },
         "parok_tetel.csv"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestDatabase db;
        seedHostile(db);
        QTemporaryDir dir;
        const QDir out(dir.path());
        QFile own(out.filePath("sajat_jegyzet.txt"));
        ASSERT_TRUE(own.open(QIODevice::WriteOnly));
        own.write("az operátor saját fájlja\n");
        own.close();
        check(db, dir.path());

        // A newer snapshot would differ in every file.
        db.exec("INSERT INTO partner_3 VALUES (500, 'Új'); INSERT INTO partner_4 VALUES (600, 'ÚJ');"
                "INSERT INTO partner_kodok VALUES (500, 'Új', 600, 'ÚJ')");
        c.spoil(db, out);
        const QMap<QString, QByteArray> older = folderState(dir.path());
        try {
            check(db, dir.path());
            ADD_FAILURE() << "the export did not fail";
        } catch (const EZSQLException& e) {
            ADD_FAILURE() << "a failed file is not a database error: " << e.what();
        } catch (const Exception& e) {
            EXPECT_TRUE(e.message().contains(QString::fromLatin1(c.message))) << e.what();
            EXPECT_TRUE(
                e.message().endsWith(QString::fromUtf8("Az export nem készült el; a mappa tartalma nem változott.")))
                << e.what();
        }
        EXPECT_EQ(folderState(dir.path()), older);

        c.mend(db, out);
        check(db, dir.path());
        const QMap<QString, QByteArray> newer = folderState(dir.path());
        EXPECT_EQ(newer.value("sajat_jegyzet.txt"), older.value("sajat_jegyzet.txt"));
        EXPECT_EQ(newer.size(), kExportFiles.size() + 3) << QStringList(newer.keys()).join(", ").toStdString();
        EXPECT_TRUE(readCsv(out.filePath("parok_partner.csv")).contains(QStringList({"500", "Új", "600", "ÚJ"})));
    }
}

// ---- the parts on their own ----------------------------------------------------------------

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    f.write(bytes);
}

// Older a, b and manifest beside the operator's own file; a new a, b, c and manifest. Every one
// of the seven renames fails in turn: what was moved comes back, and nothing temporary is left.
TEST(ExportFolder, ARenameThatFailsAtAnyStepPutsBackWhatWasMoved)
{
    QTemporaryDir dir;
    const QDir out(dir.path());
    for (const char* name : {"a.csv", "b.csv", "manifest.json", "sajat.txt"})
        writeFile(out.filePath(name), QByteArray("régi ") + name);
    const QMap<QString, QByteArray> older = folderState(dir.path());

    auto exportOnce = [&](int failAt) {
        ExportFolder folder(dir.path());
        for (const char* name : {"a.csv", "b.csv", "c.csv", "manifest.json"})
            writeFile(folder.temporaryPath(QString::fromLatin1(name)), QByteArray("új ") + name);
        int renames = 0;
        folder.beforeRename = [&](const QString&, const QString&) {
            if (renames++ == failAt) throw Exception(QStringLiteral("injected"));
        };
        folder.commit();
        return renames;
    };
    for (int failAt = 0; failAt < 7; ++failAt) {
        SCOPED_TRACE(failAt);
        EXPECT_THROW(exportOnce(failAt), Exception);
        EXPECT_EQ(folderState(dir.path()), older);
    }
    EXPECT_EQ(exportOnce(-1), 7);
    const QMap<QString, QByteArray> newer = folderState(dir.path());
    EXPECT_EQ(newer.keys(), QStringList({"a.csv", "b.csv", "c.csv", "manifest.json", "sajat.txt"}));
    EXPECT_EQ(newer.value("manifest.json"), "új manifest.json");
    EXPECT_EQ(newer.value("sajat.txt"), "régi sajat.txt");
}

TEST(ExportFolder, AManifestIsPutInPlaceLastAndTheOlderOneTakenAwayFirst)
{
    QTemporaryDir dir;
    const QDir out(dir.path());
    writeFile(out.filePath("manifest.json"), "régi");
    writeFile(out.filePath("a.csv"), "régi");
    ExportFolder folder(dir.path());
    writeFile(folder.temporaryPath("a.csv"), "új");
    writeFile(folder.temporaryPath("manifest.json"), "új");
    QStringList moves;
    folder.beforeRename = [&](const QString& from, const QString& to) {
        moves << QFileInfo(from).fileName() + u'>' + QFileInfo(to).fileName();
    };
    folder.commit();
    ASSERT_EQ(moves.size(), 4);
    const QString all = moves.join(u' ');
    EXPECT_TRUE(moves[0].startsWith("manifest.json>.manifest.json.") && moves[0].endsWith(".old")) << all.toStdString();
    EXPECT_TRUE(moves[1].startsWith("a.csv>.a.csv.")) << all.toStdString();
    EXPECT_TRUE(moves[2].startsWith(".a.csv.") && moves[2].endsWith(".tmp>a.csv")) << all.toStdString();
    EXPECT_TRUE(moves[3].startsWith(".manifest.json.") && moves[3].endsWith(".tmp>manifest.json")) << all.toStdString();
    EXPECT_EQ(folderState(dir.path()).keys(), QStringList({"a.csv", "manifest.json"}));
}

TEST(Workbook, ATableLongerThanASheetGoesOnInNumberedSheetsEachWithTheHeader)
{
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath("t.xlsx");
    {
        Workbook book(path, path, 3);
        Workbook::Sheet& s = book.addSheet("tabla", {"kod", "nev"}, {true, false});
        for (int i = 1; i <= 5; ++i) s.row({QString::number(i), QStringLiteral("=%1").arg(i)});
        EXPECT_EQ(s.rows(), 5);
        book.close();
    }
    const WorkbookContents read = readWorkbook(path);
    ASSERT_EQ(read.sheets.size(), 3);
    const QStringList names{"tabla", "tabla (2)", "tabla (3)"};
    int next = 1;
    for (int i = 0; i < 3; ++i) {
        const WorkbookSheet& s = read.sheets[i];
        EXPECT_EQ(s.name, names[i]);
        EXPECT_TRUE(s.topRowFrozen);
        ASSERT_GE(s.rows.size(), 2);
        EXPECT_EQ(s.rows[0].value(0).text, "kod");
        for (const QList<WorkbookCell>& row : s.rows.mid(1)) {
            EXPECT_EQ(row.value(0).text, QString::number(next));
            EXPECT_EQ(row.value(1).text, QStringLiteral("=%1").arg(next));
            EXPECT_EQ(row.value(1).type, "inlineStr");
            ++next;
        }
    }
    EXPECT_EQ(next, 6);
}

TEST(Workbook, ATextLongerThanACellHoldsIsRefusedWithTheSheetAndRow)
{
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath("t.xlsx");
    Workbook book(path, QStringLiteral("export.xlsx"));
    Workbook::Sheet& s = book.addSheet("tabla", {"kod", "nev"}, {true, false});
    s.row({"1", QString(Workbook::kMaxCellText, u'ő')});
    try {
        s.row({"2", QString(Workbook::kMaxCellText + 1, u'ő')});
        FAIL() << "no failure";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.message().contains(QString::fromUtf8("„tabla” lapjának 3. sorában"))) << e.what();
        EXPECT_TRUE(e.message().contains("export.xlsx")) << e.what();
    }
}

} // namespace
