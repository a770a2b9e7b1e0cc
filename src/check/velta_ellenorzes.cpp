// velta_ellenorzes: the check of the mapping tables for the merge script, without a window.
// Exit status: 0 nothing blocks a merge, 1 something does, 2 the check could not run.

#include "check/MappingCheck.h"
#include "db/ConnectionSettings.h"
#include "db/SnapshotReader.h"
#include "db/TZConnection.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStringList>
#include <QTextStream>

#include <map>

namespace {

constexpr int kNothingBlocks = 0;
constexpr int kSomethingBlocks = 1;
// Bad arguments, an unreadable settings file and a missing host end with this too, so a script can
// tell them from a finding that blocks.
constexpr int kCouldNotCheck = 2;

const char* const kHelp = "Használat: velta_ellenorzes [--local] [--settings FÁJL] [--database NÉV] [--export MAPPA]\n"
                          "\n"
                          "Ellenőrzi a partner_kodok és tetel_kodok táblát (és a kezelők döntéseit, ha az\n"
                          "adatbázisban van parositas_dontes tábla) az egyesítés előtt, egyetlen, csak olvasó\n"
                          "pillanatképben, és kiírja az összesítést, a döntéseket és a megállapításokat. Ha van\n"
                          "parositas_naplo tábla, tájékoztatásként azokat a biztos párok ablakából kötegben írt\n"
                          "párokat is, amelyeket a mostani szabályok az \"átnézendő\" csoportba vagy egyikbe sem\n"
                          "tennének.\n"
                          "\n"
                          "  --settings FÁJL  a beállítások fájlja: server/centralHost, server/port, server/passFile,\n"
                          "                   matching/likelyThreshold\n"
                          "                   (alapértelmezés: az ablak beállításai, %1)\n"
                          "  --local          a \"localhost\" szerver a központi helyett\n"
                          "  --database NÉV   másik adatbázis (alapértelmezés: Veltaplexum_egyesit_Data)\n"
                          "  --export MAPPA   a CSV fájlok, az export.xlsx munkafüzet és a manifest.json kiírása\n"
                          "                   ebbe a mappába (ugyanabból a pillanatképből, mind vagy egyik sem)\n"
                          "  --help           ez a leírás\n"
                          "\n"
                          "A jelszót a libpq jelszófájlja adja (server/passFile vagy ~/.pgpass).\n"
                          "\n"
                          "Kilépési kód:\n"
                          "  0  semmi nem akadálya az egyesítésnek\n"
                          "  1  van akadály: egy kód több teljes párban, egy pár hiányzó rekordra mutat, vagy egy\n"
                          "     teljes párban levő rekordról \"nincs párja\" döntés szól\n"
                          "  2  az ellenőrzés nem futott le (szerver, beállítások, fájl); az ok egy sorban a\n"
                          "     hibakimeneten\n";

struct Options {
    QString settingsFile;
    bool local = false;
    QString database;
    QString exportDir;
};

// What a failure message names besides the failure itself.
struct Where {
    SnapshotTarget target;
    QString settingsPath;
    bool local = false;
};

// The first line of a failure's text, without the "SQL Error: " the window shows before it: libpq
// adds lines of its own (the password file it read, whether the server runs, the statement with a
// caret under the fault) that say nothing the line before them and the advice do not.
QString firstLine(const Exception& e)
{
    QString text = e.message();
    const QString prefix = QStringLiteral("SQL Error: ");
    if (text.startsWith(prefix)) text = text.mid(prefix.size());
    return text.section(QLatin1Char('\n'), 0, 0).simplified();
}

// One line for a failure of the server or its session: what could not be done; what to do next:
// the server's first line. Never the password or anything of the password file but its name.
QString serverFailure(const EZSQLException& e, const Where& w)
{
    const QString server = QStringLiteral("%1:%2").arg(w.target.host).arg(w.target.port ? w.target.port : 5432);
    const QString state = e.sqlState();
    QString what, next;
    if (state == SnapshotReader::kUnreachableState) {
        what = QStringLiteral("a(z) %1 szerver nem érhető el").arg(server);
        next = w.local
                   ? QStringLiteral("nézze meg, hogy fut-e a szerver ezen a gépen, és jó-e a server/port értéke "
                                    "a(z) %1 fájlban")
                         .arg(w.settingsPath)
                   : QStringLiteral("nézze meg, hogy fut-e a szerver, és jó-e a server/centralHost és a server/port "
                                    "értéke a(z) %1 fájlban")
                         .arg(w.settingsPath);
    } else if (state == SnapshotReader::kRefusedState) {
        what = QStringLiteral("a(z) %1 szerver nem engedte be a(z) %2 felhasználót a(z) %3 adatbázisba")
                   .arg(server, w.target.user, w.target.database);
        next = QStringLiteral("nézze meg a jelszófájl (%1) sorát ehhez a szerverhez "
                              "(gép:port:adatbázis:felhasználó:jelszó, chmod 600) és az adatbázis nevét")
                   .arg(w.target.passFile.isEmpty() ? QStringLiteral("~/.pgpass") : w.target.passFile);
    } else if (state == QLatin1String("42P01") || state == QLatin1String("42703")) {
        what =
            QStringLiteral("a(z) %1 adatbázisból hiányzik a párosítás egy táblája vagy oszlopa").arg(w.target.database);
        next = QStringLiteral("nézze meg, hogy a párosítás adatbázisát adta-e meg (--database)");
    } else if (state == QLatin1String("42501")) {
        what = QStringLiteral("a(z) %1 felhasználó nem olvashatja a párosítás egy tábláját").arg(w.target.user);
        next = QStringLiteral("kérjen olvasási jogot (GRANT SELECT) az adatbázis gazdájától");
    } else if (state == QLatin1String("55P03")) {
        what = QStringLiteral("egy másik munkamenet %1 s-nál tovább zárolt egy táblát")
                   .arg(TZConnection::kLockTimeoutMs / 1000);
        next = QStringLiteral("futtassa újra később");
    } else if (state.startsWith(QLatin1String("08")) || state.startsWith(QLatin1String("57P"))) {
        what = QStringLiteral("megszakadt a kapcsolat a(z) %1 szerverrel").arg(server);
        next = QStringLiteral("futtassa újra, amikor a szerver ismét elérhető");
    } else {
        what = QStringLiteral("a szerver hibát jelzett");
        next = QStringLiteral("futtassa újra, és ha ismét így jár, adja át ezt a sort az adatbázis gazdájának");
    }
    return QStringLiteral("az ellenőrzés nem futott le, mert %1; %2: %3").arg(what, next, firstLine(e));
}

// One line on standard error for a failure; the exit status that goes with it.
int fail(const QString& line)
{
    QTextStream(stderr) << QStringLiteral("velta_ellenorzes: ") << line << '\n';
    return kCouldNotCheck;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const QStringList args = app.arguments().mid(1);
    Options o;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        auto value = [&](QString& into) {
            if (i + 1 >= args.size()) return false;
            into = args[++i];
            return true;
        };
        if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            out << QString::fromUtf8(kHelp).arg(ConnectionSettings::userFile());
            return kNothingBlocks;
        }
        bool ok = true;
        if (a == QLatin1String("--local"))
            o.local = true;
        else if (a == QLatin1String("--settings"))
            ok = value(o.settingsFile);
        else if (a == QLatin1String("--database"))
            ok = value(o.database);
        else if (a == QLatin1String("--export"))
            ok = value(o.exportDir);
        else
            ok = false;
        if (!ok)
            return fail(
                QStringLiteral("ismeretlen vagy hiányos argumentum: %1; a kapcsolókat a velta_ellenorzes --help "
                               "sorolja fel")
                    .arg(a));
    }

    // The window's own settings file unless another is named.
    const QString settingsPath = o.settingsFile.isEmpty() ? ConnectionSettings::userFile() : o.settingsFile;
    const QFileInfo settingsInfo(settingsPath);
    if ((!o.settingsFile.isEmpty() || settingsInfo.exists()) && !settingsInfo.isReadable())
        return fail(
            QStringLiteral("a(z) %1 beállításfájl nem olvasható; adja meg egy olvasható fájl útját a --settings "
                           "kapcsolóval")
                .arg(settingsPath));
    const ConnectionSettings settings =
        o.settingsFile.isEmpty() ? ConnectionSettings::load() : ConnectionSettings::loadFile(settingsPath);
    Where where;
    where.target.host = o.local ? QStringLiteral("localhost") : settings.centralHost;
    where.target.port = settings.port;
    where.target.database = o.database.isEmpty() ? settings.database : o.database;
    where.target.passFile = settings.passFile;
    where.settingsPath = settingsPath;
    where.local = o.local;
    if (where.target.host.isEmpty()) {
        if (!settingsInfo.exists())
            return fail(QStringLiteral("nincs megadva a szerver, mert a(z) %1 fájl nem létezik; írja meg a [server] "
                                       "csoport centralHost értékével, mint az ablaknak, adjon meg másik fájlt a "
                                       "--settings kapcsolóval, vagy használja a --local kapcsolót")
                            .arg(settingsPath));
        return fail(QStringLiteral("nincs megadva a szerver; írja be a server/centralHost értéket a(z) %1 fájlba, vagy "
                                   "használja a --local kapcsolót")
                        .arg(settingsPath));
    }

    try {
        SnapshotReader reader(where.target, TZConnection::kLockTimeoutMs);
        reader.open();
        // The pairs written in batches are judged by the window's likely threshold.
        const double threshold =
            o.settingsFile.isEmpty()
                ? LikelyPairRule::thresholdFrom(QSettings(QStringLiteral("Velta"), QStringLiteral("egyesito")))
                : LikelyPairRule::thresholdFrom(QSettings(settingsPath, QSettings::IniFormat));
        const CheckResult result = MappingCheck::run(reader, o.exportDir, {}, LikelyPairRule(threshold));
        for (const WorkspaceSummary& s : result.summaries) out << s.text() << '\n';
        for (const QString& line : result.decisionLines()) out << line << '\n';
        std::map<QString, int> counts;
        for (const Finding& f : result.findings) ++counts[f.kindText()];
        out << QStringLiteral("megállapítások: %1").arg(result.findings.size()) << '\n';
        for (const auto& [kind, n] : counts) out << QStringLiteral("  %1: %2").arg(kind).arg(n) << '\n';
        for (const Finding& f : result.findings)
            if (f.blocksMerge())
                out << QStringLiteral("akadály: %1 %2 (%3, %4): %5")
                           .arg(workspaceCaption(f.workspace), f.kindText(),
                                f.code3 ? QString::number(*f.code3) : QStringLiteral("NULL"),
                                f.code4 ? QString::number(*f.code4) : QStringLiteral("NULL"), f.description())
                    << '\n';
        if (!o.exportDir.isEmpty()) out << QStringLiteral("kiírva: %1").arg(o.exportDir) << '\n';
        const bool blocks = result.blocksMerge();
        out << (blocks ? QStringLiteral("az egyesítésnek akadálya van")
                       : QStringLiteral("az egyesítésnek nincs akadálya"))
            << '\n';
        return blocks ? kSomethingBlocks : kNothingBlocks;
    } catch (const EZSQLException& e) {
        return fail(serverFailure(e, where));
    } catch (const Exception& e) {
        // MappingCheck raises the plain kind only when a file of the export cannot be written.
        return fail(QStringLiteral("a fájlok nem íródtak ki a(z) %1 mappába; adjon meg egy írható mappát a --export "
                                   "kapcsolóval: %2")
                        .arg(QDir::toNativeSeparators(o.exportDir), firstLine(e)));
    }
}
