// velta_ellenorzes as the merge script runs it: the exit status 0 when nothing blocks a merge,
// 1 when something does, 2 when it could not check; its summary, its export and its help.

#include "CheckSupport.h"

#include "support/QStringPrint.h"
#include "support/TestServer.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

using namespace testsupport;

namespace {

struct ProgramRun {
    int exitCode = -1;
    QString out, err;
};

ProgramRun ellenorzes(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral(VELTA_ELLENORZES_PATH), args);
    EXPECT_TRUE(p.waitForFinished(60000));
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

// The tool's settings file pointing at the test server.
QString settingsFile(const QTemporaryDir& dir, int port)
{
    const QString path = QDir(dir.path()).filePath("egyesito.conf");
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(QStringLiteral("[server]\ncentralHost=%1\nport=%2\npassFile=%3\n")
                .arg(server().host)
                .arg(port)
                .arg(server().passfile)
                .toUtf8());
    return path;
}

TEST(Ellenorzes, ExitsZeroThenOneForABlockingFaultAndZeroOnceItIsMended)
{
    TestDatabase db;
    db.exec(
        "INSERT INTO partner_3 VALUES (1, 'Alfa'), (2, 'Béta'); INSERT INTO partner_4 VALUES (11, 'ALFA'), (12, 'BETA');"
        "INSERT INTO partner_kodok VALUES (1, 'Alfa', 11, 'ALFA'), (2, 'Béta', NULL, NULL)");
    QTemporaryDir dir;
    const QStringList args{"--settings", settingsFile(dir, server().port), "--database", db.name()};

    ProgramRun clean = ellenorzes(args);
    EXPECT_EQ(clean.exitCode, 0) << clean.err.toStdString();
    EXPECT_TRUE(clean.out.contains(QString::fromUtf8("PARTNER: számlázó 2 rekord, párosítva 1, pár nélkül 1")))
        << clean.out.toStdString();
    EXPECT_TRUE(clean.out.contains(QString::fromUtf8("félig kitöltött sor: 1"))) << clean.out.toStdString();
    EXPECT_TRUE(clean.out.contains(QString::fromUtf8("az egyesítésnek nincs akadálya"))) << clean.out.toStdString();

    // A second pair for billing code 1, and a pair to a record that is gone.
    db.exec("INSERT INTO partner_kodok VALUES (1, 'Alfa', 12, 'BETA'), (7, 'Hét', 11, 'ALFA')");
    QTemporaryDir out;
    ProgramRun blocked = ellenorzes(args + QStringList{"--export", out.path()});
    EXPECT_EQ(blocked.exitCode, 1) << blocked.err.toStdString();
    EXPECT_TRUE(blocked.out.contains(QString::fromUtf8("akadály: PARTNER kód több párban (1, 11)")))
        << blocked.out.toStdString();
    EXPECT_TRUE(blocked.out.contains(QString::fromUtf8("akadály: PARTNER hiányzó rekord (7, 11)")))
        << blocked.out.toStdString();
    EXPECT_TRUE(QFile::exists(QDir(out.path()).filePath("megallapitasok.csv")));
    EXPECT_TRUE(QFile::exists(QDir(out.path()).filePath("export.xlsx")));
    EXPECT_TRUE(QFile::exists(QDir(out.path()).filePath("manifest.json"))) << "a whole export";
    EXPECT_EQ(checktest::readCsv(QDir(out.path()).filePath("parok_partner.csv")).size(), 4);

    db.exec("DELETE FROM partner_kodok WHERE partner_kod_3 = 7 OR partner_kod_4 = 12");
    ProgramRun mended = ellenorzes(args);
    EXPECT_EQ(mended.exitCode, 0) << mended.out.toStdString() << mended.err.toStdString();
}

TEST(Ellenorzes, ExitsTwoWhenItCannotCheck)
{
    TestDatabase db;
    QTemporaryDir dir;

    ProgramRun noServer = ellenorzes({"--settings", settingsFile(dir, portWithoutServer()), "--database", db.name()});
    EXPECT_EQ(noServer.exitCode, 2);
    EXPECT_TRUE(noServer.err.contains(QString::fromUtf8("az ellenőrzés nem futott le"))) << noServer.err.toStdString();

    ProgramRun noSettings = ellenorzes({"--settings", QDir(dir.path()).filePath("nincs.conf")});
    EXPECT_EQ(noSettings.exitCode, 2);
    EXPECT_TRUE(noSettings.err.contains("nincs.conf")) << noSettings.err.toStdString();

    QFile empty(QDir(dir.path()).filePath("ures.conf"));
    empty.open(QIODevice::WriteOnly);
    empty.close();
    ProgramRun noHost = ellenorzes({"--settings", empty.fileName()});
    EXPECT_EQ(noHost.exitCode, 2);
    EXPECT_TRUE(noHost.err.contains("server/centralHost")) << noHost.err.toStdString();

    ProgramRun noDatabase =
        ellenorzes({"--settings", settingsFile(dir, server().port), "--database", "nincs_ilyen_adatbazis"});
    EXPECT_EQ(noDatabase.exitCode, 2);

    ProgramRun badArgument = ellenorzes({"--nincs"});
    EXPECT_EQ(badArgument.exitCode, 2);
}

TEST(Ellenorzes, HelpNamesTheExitCodes)
{
    ProgramRun help = ellenorzes({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    for (const char* part : {"--settings", "--export", "--local", "0  semmi nem akadálya", "1  van akadály",
                             "2  az ellenőrzés nem futott le"})
        EXPECT_TRUE(help.out.contains(QString::fromUtf8(part))) << part;
}

} // namespace
