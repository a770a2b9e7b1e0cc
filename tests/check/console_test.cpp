// velta_ellenorzes as the merge script runs it: the exit status 0 when nothing blocks a merge,
// 1 when something does, 2 when it could not check; its summary, its export and its help.

#include "BatchPairsSeed.h"
#include "CheckSupport.h"

#include "support/PrepareScript.h"
#include "support/QStringPrint.h"
#include "support/TestServer.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

using namespace testsupport;

namespace {

// The -1 is none of the program's own statuses, so a run that crashed cannot pass for a result.
struct ProgramRun {
    int exitCode = -1;
    QString out, err;
};

// Runs the program as the merge script does; with home, on a desktop whose home folder that is
// (HOME set, XDG_CONFIG_HOME unset). Nothing of libpq's environment reaches it.
ProgramRun ellenorzes(const QStringList& args, const QString& home = {})
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString& key : env.keys())
        if (key.startsWith(QLatin1String("PG"))) env.remove(key);
    if (!home.isEmpty()) {
        env.insert("HOME", home);
        env.remove("XDG_CONFIG_HOME");
    }
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(VELTA_ELLENORZES_PATH), args);
    EXPECT_TRUE(p.waitForFinished(60000));
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
    f.close();
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner); // libpq reads a password file only so
}

// The tool's settings file pointing at the test server, with its password file or another.
QString settingsFile(const QTemporaryDir& dir, int port, const QString& passFile = server().passfile,
                     const QString& name = "egyesito.conf")
{
    const QString path = QDir(dir.path()).filePath(name);
    writeFile(path, QStringLiteral("[server]\ncentralHost=%1\nport=%2\npassFile=%3\n")
                        .arg(server().host)
                        .arg(port)
                        .arg(passFile)
                        .toUtf8());
    return path;
}

// The test server's password file with another password in it.
QString passFileWith(const QTemporaryDir& dir, const QString& password)
{
    QFile right(server().passfile);
    EXPECT_TRUE(right.open(QIODevice::ReadOnly));
    const QString path = QDir(dir.path()).filePath("pgpass_masik");
    writeFile(path, QString::fromUtf8(right.readAll()).replace(server().password, password).toUtf8());
    return path;
}

// A desktop set up as the README says: only the window's settings file, without passFile, and
// the password in ~/.pgpass. Without --settings the program reads that same file.
TEST(Ellenorzes, ReadsTheWindowsSettingsFileWhenNoneIsNamed)
{
    TestDatabase db;
    QTemporaryDir home;
    writeFile(home.path() + "/.config/Velta/egyesito.conf",
              QStringLiteral("[server]\ncentralHost=%1\nport=%2\n").arg(server().host).arg(server().port).toUtf8());
    QFile pgpass(server().passfile);
    ASSERT_TRUE(pgpass.open(QIODevice::ReadOnly));
    writeFile(home.path() + "/.pgpass", pgpass.readAll());

    const ProgramRun run = ellenorzes({"--database", db.name()}, home.path());
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains(QString::fromUtf8("az egyesítésnek nincs akadálya"))) << run.out.toStdString();
    EXPECT_EQ(run.err, "");

    const ProgramRun help = ellenorzes({"--help"}, home.path());
    EXPECT_TRUE(help.out.contains(home.path() + "/.config/Velta/egyesito.conf")) << help.out.toStdString();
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

// Without the decisions table the program says so; with it, it prints what is decided and left,
// and a record both paired and decided "nincs párja" is an obstacle until one of the two goes.
TEST(Ellenorzes, PrintsTheDecisionsAndExitsOneForAPairedRecordWithoutCounterpart)
{
    TestDatabase db;
    db.exec("INSERT INTO partner_3 VALUES (1, 'Alfa'), (2, 'Béta'); INSERT INTO partner_4 VALUES (11, 'ALFA');"
            "INSERT INTO partner_kodok VALUES (1, 'Alfa', 11, 'ALFA')");
    QTemporaryDir dir;
    const QStringList args{"--settings", settingsFile(dir, server().port), "--database", db.name()};

    const ProgramRun bare = ellenorzes(args);
    EXPECT_EQ(bare.exitCode, 0) << bare.err.toStdString();
    EXPECT_TRUE(bare.out.contains(CheckResult::noDecisionsText() + '\n')) << bare.out.toStdString();

    const ScriptRun prepared = runPrepareDatabase(db);
    ASSERT_EQ(prepared.exitCode, 0) << prepared.output.toStdString();
    db.exec("INSERT INTO parositas_dontes (munkater, oldal, kod, dontes, nev) VALUES ('partner', 3, 2, 'nincs_parja', "
            "'Béta')");
    const ProgramRun decided = ellenorzes(args);
    EXPECT_EQ(decided.exitCode, 0) << decided.err.toStdString();
    EXPECT_TRUE(decided.out.contains(QString::fromUtf8("PARTNER döntések: számlázó eldöntve 2 / 2 (párosítva 1, "
                                                       "nincs párja 1), hátravan 0, ebből később 0; logisztika "
                                                       "eldöntve 1 / 1")))
        << decided.out.toStdString();
    EXPECT_FALSE(decided.out.contains(CheckResult::noDecisionsText())) << decided.out.toStdString();

    db.exec("INSERT INTO parositas_dontes (munkater, oldal, kod, dontes, nev) VALUES ('partner', 4, 11, 'nincs_parja', "
            "'ALFA')");
    const ProgramRun blocked = ellenorzes(args);
    EXPECT_EQ(blocked.exitCode, 1) << blocked.err.toStdString();
    EXPECT_TRUE(blocked.out.contains(QString::fromUtf8("akadály: PARTNER párosítva, de nincs párja (1, 11): A(z) "
                                                       "logisztikai rekord (11) teljes párban van")))
        << blocked.out.toStdString();
    EXPECT_TRUE(blocked.out.contains(QString::fromUtf8("az egyesítésnek akadálya van"))) << blocked.out.toStdString();

    db.exec("DELETE FROM parositas_dontes WHERE oldal = 4");
    EXPECT_EQ(ellenorzes(args).exitCode, 0);
}

// The pairs written in batches that the rules would now review or leave out are counted among
// the findings, for information only: the exit status stays 0. The settings file's likely
// threshold is the one they are judged by.
TEST(Ellenorzes, CountsTheBatchPairsTheRulesWouldReviewOrLeaveOut)
{
    TestDatabase db;
    const ScriptRun prepared = runPrepareDatabase(db);
    ASSERT_EQ(prepared.exitCode, 0) << prepared.output.toStdString();
    checktest::seedBatchPairs(db);
    QTemporaryDir dir;
    const QString settings = settingsFile(dir, server().port);
    const ProgramRun run = ellenorzes({"--settings", settings, "--database", db.name()});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains(QString::fromUtf8("  kötegben írt pár, átnézendő: 1\n"))) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains(QString::fromUtf8("  kötegben írt pár, csoporton kívül: 3\n")))
        << run.out.toStdString();

    QFile file(settings);
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write("[matching]\nlikelyThreshold=99.5\n");
    file.close();
    const ProgramRun strict = ellenorzes({"--settings", settings, "--database", db.name()});
    EXPECT_EQ(strict.exitCode, 0) << strict.err.toStdString();
    EXPECT_TRUE(strict.out.contains(QString::fromUtf8("  kötegben írt pár, csoporton kívül: 4\n")))
        << strict.out.toStdString();
}

// A complete pair that an operator also answered "nem pár" is counted among the findings, for
// information: the exit status stays 0.
TEST(Ellenorzes, CountsThePairsAnsweredNemParAndExitsZero)
{
    TestDatabase db;
    const ScriptRun prepared = runPrepareDatabase(db);
    ASSERT_EQ(prepared.exitCode, 0) << prepared.output.toStdString();
    db.exec("INSERT INTO partner_3 VALUES (1, 'Alfa'), (2, 'Béta'); INSERT INTO partner_4 VALUES (11, 'ALFA'), "
            "(12, 'BÉTA'); INSERT INTO partner_kodok VALUES (1, 'Alfa', 11, 'ALFA'), (2, 'Béta', 12, 'BÉTA');"
            "INSERT INTO parositas_nem_par (munkater, kod_3, kod_4, oldal) VALUES ('partner', 1, 11, 3), "
            "('partner', 2, 12, 4), ('partner', 1, 12, 3)");
    QTemporaryDir dir;
    const ProgramRun run = ellenorzes({"--settings", settingsFile(dir, server().port), "--database", db.name()});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains(QString::fromUtf8("  párosítva, de „nem pár”: 2\n"))) << run.out.toStdString();
    EXPECT_FALSE(run.out.contains(QString::fromUtf8("akadály:"))) << run.out.toStdString();
}

TEST(Ellenorzes, ExitsTwoWhenItCannotCheck)
{
    TestDatabase db;
    QTemporaryDir dir;

    // The database exists and only the port is wrong, so the failure comes from the connection.
    ProgramRun noServer = ellenorzes({"--settings", settingsFile(dir, portWithoutServer()), "--database", db.name()});
    EXPECT_EQ(noServer.exitCode, 2);
    EXPECT_TRUE(noServer.err.contains(QString::fromUtf8("az ellenőrzés nem futott le"))) << noServer.err.toStdString();

    ProgramRun noSettings = ellenorzes({"--settings", QDir(dir.path()).filePath("nincs.conf")});
    EXPECT_EQ(noSettings.exitCode, 2);
    EXPECT_TRUE(noSettings.err.contains("nincs.conf")) << noSettings.err.toStdString();

    // A settings file that can be read but holds nothing: the message has to name the missing key,
    // not the file.
    QFile empty(QDir(dir.path()).filePath("ures.conf"));
    empty.open(QIODevice::WriteOnly);
    empty.close();
    ProgramRun noHost = ellenorzes({"--settings", empty.fileName()});
    EXPECT_EQ(noHost.exitCode, 2);
    EXPECT_TRUE(noHost.err.contains("server/centralHost")) << noHost.err.toStdString();

    // settingsFile rewrites egyesito.conf with the working port, replacing the dead one of the
    // first run, so only the database name is wrong here.
    ProgramRun noDatabase =
        ellenorzes({"--settings", settingsFile(dir, server().port), "--database", "nincs_ilyen_adatbazis"});
    EXPECT_EQ(noDatabase.exitCode, 2);

    // An unknown option must not give 1, which would tell the merge script that a fault blocks the
    // merge.
    ProgramRun badArgument = ellenorzes({"--nincs"});
    EXPECT_EQ(badArgument.exitCode, 2);
}

// Every failure is one line on standard error, in Hungarian: what could not be done, what to do
// next, and the server's first line where there is one; libpq's further lines, the password and
// the password file's lines never show. Nothing goes to standard output, the exit status is 2.
TEST(Ellenorzes, EachFailureIsOneLineOnStandardErrorWithoutThePassword)
{
    TestDatabase db;
    TestDatabase noTable;
    noTable.exec("DROP TABLE tetel_kodok");
    QTemporaryDir dir;
    const QString good = settingsFile(dir, server().port);
    const QString wrongPassword =
        settingsFile(dir, server().port, passFileWith(dir, "rossz_jelszo"), "rossz_jelszo.conf");
    const QString noServer = settingsFile(dir, portWithoutServer(), server().passfile, "nincs_szerver.conf");
    const QString aFile = QDir(dir.path()).filePath("fajl.txt");
    writeFile(aFile, "nem mappa");
    writeFile(QDir(dir.path()).filePath("ures.conf"), "");

    struct Case {
        const char* kind;
        QStringList args;
        const char* says;   // what could not be done, what to do next
        const char* reason; // the server's (or the file system's) first line
    };
    const Case cases[] = {
        {"wrong password",
         {"--settings", wrongPassword, "--database", db.name()},
         "nem engedte be a(z) Veltaplexum_egyesit_User felhasználót",
         "password authentication failed"},
        {"no server",
         {"--settings", noServer, "--database", db.name()},
         "szerver nem érhető el; nézze meg, hogy fut-e",
         "Connection refused"},
        {"missing table",
         {"--settings", good, "--database", noTable.name()},
         "hiányzik a párosítás egy táblája",
         "relation \"tetel_kodok\" does not exist"},
        {"no database",
         {"--settings", good, "--database", "nincs_ilyen_adatbazis"},
         "az adatbázis nevét",
         "database \"nincs_ilyen_adatbazis\" does not exist"},
        {"unwritable export folder",
         {"--settings", good, "--database", db.name(), "--export", aFile + "/ki"},
         "adjon meg egy írható mappát a --export kapcsolóval",
         "nem hozható létre"},
        {"unknown argument", {"--nincs"}, "a kapcsolókat a velta_ellenorzes --help sorolja fel", "--nincs"},
        {"unreadable settings", {"--settings", QDir(dir.path()).filePath("nincs.conf")}, "nem olvasható", "nincs.conf"},
        {"no host",
         {"--settings", QDir(dir.path()).filePath("ures.conf")},
         "nincs megadva a szerver",
         "server/centralHost"},
    };
    for (const Case& c : cases) {
        const ProgramRun run = ellenorzes(c.args);
        EXPECT_EQ(run.exitCode, 2) << c.kind;
        EXPECT_EQ(run.out, "") << c.kind;
        EXPECT_EQ(run.err.count('\n'), 1) << c.kind << ": " << run.err.toStdString();
        EXPECT_TRUE(run.err.startsWith("velta_ellenorzes: ") && run.err.endsWith('\n')) << c.kind;
        EXPECT_TRUE(run.err.contains(QString::fromUtf8(c.says))) << c.kind << ": " << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(QString::fromUtf8(c.reason))) << c.kind << ": " << run.err.toStdString();
        for (const QString& never :
             {server().password, QStringLiteral("rossz_jelszo"), QStringLiteral("password retrieved from file"),
              QStringLiteral("Is the server running"), QStringLiteral("LINE 1"), QStringLiteral("SQL Error")})
            EXPECT_FALSE(run.err.contains(never)) << c.kind << ": " << run.err.toStdString();
    }
}

TEST(Ellenorzes, HelpNamesTheExitCodes)
{
    // Help works without a settings file or a database.
    ProgramRun help = ellenorzes({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    // The parts are matched as printed, with two spaces between each status and its meaning.
    for (const char* part : {"--settings", "--export", "--local", "0  semmi nem akadálya", "1  van akadály",
                             "2  az ellenőrzés nem futott le"})
        EXPECT_TRUE(help.out.contains(QString::fromUtf8(part))) << part;
}

} // namespace
