// velta_ellenorzes: the check of the mapping tables for the merge script, without a window.
// Exit status: 0 nothing blocks a merge, 1 something does, 2 the check could not run.

#include "check/MappingCheck.h"
#include "db/ConnectionSettings.h"
#include "db/SnapshotReader.h"
#include "db/TZConnection.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSettings>
#include <QStringList>
#include <QTextStream>

#include <map>

namespace {

constexpr int kNothingBlocks = 0;
constexpr int kSomethingBlocks = 1;
constexpr int kCouldNotCheck = 2;

const char* const kHelp = "Használat: velta_ellenorzes [--local] [--settings FÁJL] [--database NÉV] [--export MAPPA]\n"
                          "\n"
                          "Ellenőrzi a partner_kodok és tetel_kodok táblát az egyesítés előtt, egyetlen, csak\n"
                          "olvasó pillanatképben, és kiírja az összesítést és a megállapításokat.\n"
                          "\n"
                          "  --settings FÁJL  a beállítások fájlja (alapértelmezés: ~/.config/Velta/egyesito.conf):\n"
                          "                   server/centralHost, server/port, server/passFile\n"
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
                          "  1  van akadály: egy kód több teljes párban, vagy egy pár hiányzó rekordra mutat\n"
                          "  2  az ellenőrzés nem futott le (szerver, beállítások, fájl)\n";

struct Options {
    QString settingsFile;
    bool local = false;
    QString database;
    QString exportDir;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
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
            out << QString::fromUtf8(kHelp);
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
        if (!ok) {
            err << QStringLiteral("velta_ellenorzes: ismeretlen vagy hiányos argumentum: %1\n\n").arg(a)
                << QString::fromUtf8(kHelp);
            return kCouldNotCheck;
        }
    }

    QString settingsPath = o.settingsFile;
    if (settingsPath.isEmpty())
        settingsPath =
            QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Velta"), QStringLiteral("egyesito"))
                .fileName();
    if (!o.settingsFile.isEmpty() && !QFileInfo(o.settingsFile).isReadable()) {
        err << QStringLiteral("velta_ellenorzes: a beállítások fájlja nem olvasható: %1\n").arg(o.settingsFile);
        return kCouldNotCheck;
    }
    const ConnectionSettings settings = ConnectionSettings::loadFile(settingsPath);
    SnapshotTarget target;
    target.host = o.local ? QStringLiteral("localhost") : settings.centralHost;
    target.port = settings.port;
    target.database = o.database.isEmpty() ? settings.database : o.database;
    target.passFile = settings.passFile;
    if (target.host.isEmpty()) {
        err << QStringLiteral("velta_ellenorzes: nincs megadva a szerver: írja be a server/centralHost értéket a(z) %1 "
                              "fájlba, vagy használja a --local kapcsolót\n")
                   .arg(settingsPath);
        return kCouldNotCheck;
    }

    try {
        SnapshotReader reader(target, TZConnection::kLockTimeoutMs);
        reader.open();
        const CheckResult result = MappingCheck::run(reader, o.exportDir);
        for (const WorkspaceSummary& s : result.summaries) out << s.text() << '\n';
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
    } catch (const Exception& e) {
        err << QStringLiteral("velta_ellenorzes: az ellenőrzés nem futott le: %1\n").arg(e.message());
        return kCouldNotCheck;
    }
}
