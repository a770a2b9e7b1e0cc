// The mapping check and the CSV export against raw libpq:
//
//   velta_bench_check [--size N] [--reps R] [--pgdir DIR]
//
// A database of its own holds N partners and N items per side with accented names, half of the
// billing records in a complete pair (names copied as the pairing copies them), a twentieth of the
// rest in half-filled rows, and a few planted faults: codes in two pairs, pairs to a missing
// record, renamed source records. tools/prepare-database.sh has made its indexes and journal.
// Figures (median of R runs, the two sides taking turns):
//   check   the tool's check (MappingCheck in one snapshot on its own session); raw libpq runs
//           the statements the check ran, whole results, every value read, in the same kind of
//           snapshot
//   export  the check and the whole export (the seven CSV files, the workbook, the manifest);
//           raw libpq runs the same statements and writes every value of every row to a file,
//           separated by semicolons, without any quoting
// Each line: "bench-check <figure> n=<N> app_ms=... libpq_ms=... ratio=... findings=...".
#include "BenchServer.h"
#include "PgSession.h"

#include "check/MappingCheck.h"
#include "db/SnapshotReader.h"
#include "db/TZConnection.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <stdexcept>

namespace {

using Clock = std::chrono::steady_clock;
double msSince(Clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void fill(PgSession& raw, int n)
{
    // Names of about 45 letters, most with accents, made from the code; the same on every run.
    const QByteArray name =
        "initcap(translate(md5(g::text) || md5((g * 7)::text), '0123456789abcdef', 'aáeéiíoóöőuúüűrt'))";
    const QByteArray N = QByteArray::number(n);
    raw.command("INSERT INTO partner_3 SELECT g, left(" + name + ", 40) || ' Kft.' FROM generate_series(1, " + N +
                ") g");
    raw.command("INSERT INTO partner_4 SELECT 5000000 + g, upper(left(" + name +
                ", 40)) || ' KFT' FROM generate_series(1, " + N + ") g");
    raw.command("INSERT INTO tetel_3 SELECT g, left(" + name +
                ", 40) || ' 10 mm', CASE WHEN g % 3 = 0 THEN 'db' ELSE 'csomag' END "
                "FROM generate_series(1, " +
                N + ") g");
    raw.command("INSERT INTO tetel_4 SELECT 5000000 + g, upper(left(" + name +
                ", 40)) || ' 10MM', CASE WHEN g % 3 = 0 THEN 'darab' ELSE 'csom.' END "
                "FROM generate_series(1, " +
                N + ") g");
    // Half paired, a twentieth of the rest half filled.
    raw.command(
        "INSERT INTO partner_kodok SELECT a.kod, a.nev, b.kod, b.nev FROM partner_3 a JOIN partner_4 b ON b.kod = 5000000 + a.kod "
        "WHERE a.kod % 2 = 0");
    raw.command("INSERT INTO partner_kodok SELECT kod, nev, NULL, NULL FROM partner_3 WHERE kod % 40 = 1");
    raw.command("INSERT INTO tetel_kodok SELECT a.kod, a.lang_0000040e, a.sor2, b.kod, b.lang_0000040e, b.sor2 "
                "FROM tetel_3 a JOIN tetel_4 b ON b.kod = 5000000 + a.kod WHERE a.kod % 2 = 0");
    raw.command(
        "INSERT INTO tetel_kodok SELECT kod, lang_0000040e, sor2, 0, NULL, NULL FROM tetel_3 WHERE kod % 40 = 1");
    // Planted faults: ten codes in two pairs, ten pairs to a missing record, ten renamed records.
    raw.command(
        "INSERT INTO partner_kodok SELECT g, 'Kétszer', 5000000 + g + 2, 'KÉTSZER' FROM generate_series(2, 20, 2) g");
    raw.command(
        "INSERT INTO partner_kodok SELECT 90000000 + g, 'Eltűnt', 5000000 + g, 'ELTŰNT' FROM generate_series(3, 21, 2) g");
    raw.command(
        "UPDATE partner_3 SET nev = left(nev, 100) || ' (új)' WHERE kod IN (SELECT g * 100 FROM generate_series(1, 10) g)");
    raw.command(
        "INSERT INTO tetel_kodok SELECT g, 'Kétszer', 'db', 5000000 + g + 2, 'KÉTSZER', 'db' FROM generate_series(2, 20, 2) g");
    raw.command(
        "UPDATE tetel_4 SET sor2 = 'karton' WHERE kod IN (SELECT 5000000 + g * 100 FROM generate_series(1, 10) g)");
}

struct AppRun {
    double ms = 0;
    size_t findings = 0;
    std::vector<QString> statements;
};

AppRun runApp(const SnapshotTarget& target, const QString& exportDir)
{
    const auto t0 = Clock::now();
    SnapshotReader reader(target, TZConnection::kLockTimeoutMs);
    reader.open();
    const CheckResult r = MappingCheck::run(reader, exportDir);
    AppRun run{msSince(t0), r.findings.size(), reader.statements()};
    return run;
}

double runRaw(const PgSession::Parameters& params, const std::vector<QString>& statements, const QString& outFile)
{
    const auto t0 = Clock::now();
    PgSession s(params);
    s.command("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
    QFile out(outFile);
    const bool writing = !outFile.isEmpty();
    if (writing && !out.open(QIODevice::WriteOnly)) throw std::runtime_error("cannot write " + outFile.toStdString());
    for (const QString& sql : statements) {
        const PgRows rows = s.query(sql.toUtf8());
        if (!writing) continue;
        QByteArray buffer;
        for (int r = 0; r < rows.rows(); ++r) {
            for (int c = 0; c < rows.columns(); ++c) {
                if (c) buffer += ';';
                buffer += rows.value(r, c);
            }
            buffer += "\r\n";
            if (buffer.size() > (1 << 20)) {
                out.write(buffer);
                buffer.clear();
            }
        }
        out.write(buffer);
    }
    s.command("COMMIT");
    return msSince(t0);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int n = 100000, reps = 3;
    QString pgdir = qEnvironmentVariable("VELTA_TEST_PGDIR");
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == u"--size")
            n = args[i + 1].toInt();
        else if (args[i] == u"--reps")
            reps = args[i + 1].toInt();
        else if (args[i] == u"--pgdir")
            pgdir = args[i + 1];
    }
    if (n < 1000 || reps < 1 || pgdir.isEmpty()) {
        std::fprintf(stderr, "usage: velta_bench_check [--size N >= 1000] [--reps R] [--pgdir DIR]\n");
        return 2;
    }
    const QString database = QStringLiteral("velta_bench_check_%1").arg(n);
    try {
        const BenchServer server = BenchServer::load(pgdir);
        server.createDatabase(database);
        PgSession::Parameters raw = server.application(database);
        for (auto& [k, v] : raw)
            if (k == "client_encoding") v = "UTF8";
        {
            const auto t0 = Clock::now();
            PgSession filler(raw);
            fill(filler, n);
            server.prepareDatabase(database);
            filler.command("VACUUM (ANALYZE)");
            PgSession(server.superuser(database)).command("CHECKPOINT");
            std::fprintf(stderr, "bench-check: N=%d filled and prepared in %.1f s\n", n, msSince(t0) / 1000.0);
        }
        SnapshotTarget target;
        target.host = QStringLiteral("127.0.0.1");
        target.port = server.port;
        target.database = database;
        target.passFile = server.passFile;

        QTemporaryDir dir;
        for (const bool exporting : {false, true}) {
            std::vector<double> appMs, rawMs;
            size_t findings = 0;
            const QString appDir = exporting ? dir.filePath(QStringLiteral("app")) : QString();
            const QString rawFile = exporting ? dir.filePath(QStringLiteral("raw.txt")) : QString();
            // One run of each side unmeasured first: the cache is warm for both.
            AppRun first = runApp(target, appDir);
            runRaw(raw, first.statements, rawFile);
            for (int i = 0; i < reps; ++i) {
                const AppRun a = runApp(target, appDir);
                appMs.push_back(a.ms);
                findings = a.findings;
                rawMs.push_back(runRaw(raw, a.statements, rawFile));
            }
            const double a = median(appMs), r = median(rawMs);
            std::printf("bench-check %s n=%d app_ms=%.1f libpq_ms=%.1f ratio=%.2f findings=%zu within_10s=%s\n",
                        exporting ? "export" : "check", n, a, r, a / r, findings, a <= 10000 ? "yes" : "no");
            std::fflush(stdout);
        }
        server.dropDatabase(database);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench-check: %s\n", e.what());
        return 1;
    }
}
