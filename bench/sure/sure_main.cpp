// Sure pairs against raw libpq:
//
//   velta_bench_sure [--size N] [--pgdir DIR]
//
// A database of its own holds N partners per side, every billing partner with
// one logistics partner of the same name in other letters ("Cég 17 Kft." /
// "CEG 17 KFT"), and a tenth of each side without a match. Figures:
//   find   the tool reads both sides and finds the sure pairs; raw libpq reads
//          the same two results (no matching: the bound is absolute, 10 s at 1,000,000)
//   write  the tool writes min(N/2, 100,000) pairs in batches of 200 as the dialog
//          does (the window's events handled between batches); raw libpq runs the
//          same statements for as many other pairs
//   undo   one 200-pair batch taken back by the tool; raw libpq the same statements
// Each line: "bench-sure <figure> n=<N> app_ms=... libpq_ms=... ratio=...".
#include "BenchServer.h"
#include "PgSession.h"

#include "db/TZConnection.h"
#include "pairing/BatchPairing.h"
#include "pairing/MappingRows.h"
#include "pairing/PairingJournal.h"
#include "pairing/PairingUndo.h"
#include "pairing/SurePairFinder.h"
#include "pairing/WorkspaceSpec.h"

#include <QApplication>

#include <chrono>
#include <cstdio>
#include <stdexcept>

namespace {

using Clock = std::chrono::steady_clock;
double msSince(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

QByteArray quoted(const QString& name) { return '"' + name.toUtf8() + '"'; }

void line(const char* figure, int n, double app, double raw, const char* extra = "")
{
    std::printf("bench-sure %s n=%d app_ms=%.1f libpq_ms=%.1f ratio=%.2f%s\n", figure, n, app, raw, app / raw, extra);
    std::fflush(stdout);
}

QByteArray ints(const std::vector<SurePair>& pairs, bool billing)
{
    std::vector<int> codes;
    for (const SurePair& p : pairs) codes.push_back(billing ? p.code3 : p.code4);
    return mappingrows::intArrayParam(codes);
}

QByteArray texts(const std::vector<SurePair>& pairs, bool billing)
{
    QByteArray out = "{";
    for (size_t i = 0; i < pairs.size(); ++i) {
        if (i) out += ',';
        out += '"' + (billing ? pairs[i].name3 : pairs[i].name4).toLatin1() + '"';   // generated names: no quotes
    }
    return out + '}';
}

// The statements one batch of the tool sends, run over raw libpq.
void rawBatch(PgSession& s, const WorkspaceSpec& design, const std::vector<SurePair>& pairs)
{
    const QByteArray c3 = ints(pairs, true), c4 = ints(pairs, false), n3 = texts(pairs, true), n4 = texts(pairs, false);
    QByteArray empty = "{";
    for (size_t i = 0; i < pairs.size(); ++i) empty += i ? ",\"\"" : "\"\"";
    empty += '}';
    s.command("BEGIN");
    s.command("SET TRANSACTION ISOLATION LEVEL READ COMMITTED");
    s.query("SELECT count(pg_advisory_xact_lock(" + QByteArray::number(design.lockSpace + 3) + ", k)) FROM unnest($1::int[]) AS k", {c3});
    s.query("SELECT count(pg_advisory_xact_lock(" + QByteArray::number(design.lockSpace + 4) + ", k)) FROM unnest($1::int[]) AS k", {c4});
    s.query("SELECT EXISTS (SELECT 1 FROM partner_3 s WHERE s.kod = p.k3 AND s.nev = p.n3), "
            "EXISTS (SELECT 1 FROM partner_4 s WHERE s.kod = p.k4 AND s.nev = p.n4), "
            "EXISTS (SELECT 1 FROM partner_kodok m WHERE m.partner_kod_3 = p.k3 AND m.partner_kod_4 <> 0), "
            "EXISTS (SELECT 1 FROM partner_kodok m WHERE m.partner_kod_4 = p.k4 AND m.partner_kod_3 <> 0) "
            "FROM unnest($1::int[], $2::int[], $3::text[], $4::text[], $5::text[], $6::text[]) "
            "WITH ORDINALITY AS p(k3, k4, n3, n4, t3, t4, i) ORDER BY p.i",
            {c3, c4, n3, n4, empty, empty});
    const QByteArray row = mappingrows::rowBytes(QStringLiteral("m")).toLatin1();
    s.query("SELECT m.ctid, " + row + " FROM partner_kodok m WHERE m.partner_kod_3 = ANY($1::int[]) OR m.partner_kod_4 = ANY($2::int[]) ORDER BY m.ctid FOR UPDATE", {c3, c4});
    const QByteArray whole = mappingrows::rowBytes(QStringLiteral("partner_kodok")).toLatin1();
    s.query("DELETE FROM partner_kodok WHERE partner_kod_3 = ANY($1::int[]) OR partner_kod_4 = ANY($2::int[]) RETURNING partner_kod_3, partner_kod_4, " + whole, {c3, c4});
    s.query("INSERT INTO partner_kodok (partner_kod_3,nev_3,partner_kod_4,nev_4) SELECT p.k3, p.n3, p.k4, p.n4 FROM unnest($1::int[], $2::int[], $3::text[], $4::text[], "
            "$5::text[], $6::text[]) WITH ORDINALITY AS p(k3, k4, n3, n4, t3, t4, i) ORDER BY p.i RETURNING partner_kod_3, partner_kod_4, " + whole,
            {c3, c4, n3, n4, empty, empty});
    s.query("SELECT m.ctid, " + row + " FROM partner_kodok m WHERE m.partner_kod_3 = ANY($1::int[]) OR m.partner_kod_4 = ANY($2::int[]) ORDER BY m.ctid", {c3, c4});
    s.command("COMMIT");
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int n = 10'000;
    QString pgdir = qEnvironmentVariable("VELTA_TEST_PGDIR");
    const QStringList args = QCoreApplication::arguments();
    for (qsizetype i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == u"--size") n = args[i + 1].toInt();
        else if (args[i] == u"--pgdir") pgdir = args[i + 1];
    }
    if (n < 1000 || pgdir.isEmpty()) {
        std::fprintf(stderr, "usage: velta_bench_sure [--size N >= 1000] [--pgdir DIR]\n");
        return 2;
    }
    const QString database = QStringLiteral("velta_bench_sure_%1").arg(n);
    try {
        const BenchServer server = BenchServer::load(pgdir);
        {
            PgSession admin(server.superuser(QStringLiteral("postgres")));
            admin.command("DROP DATABASE IF EXISTS " + quoted(database) + " WITH (FORCE)");
            admin.command("CREATE DATABASE " + quoted(database) + " TEMPLATE " + quoted(QString::fromLatin1(BenchServer::kTemplate)) +
                          " OWNER " + quoted(QString::fromLatin1(BenchServer::kRole)));
        }
        PgSession raw(server.application(database));
        const QByteArray size = QByteArray::number(n), matched = QByteArray::number(n - n / 10);
        raw.command("INSERT INTO partner_3 SELECT g, 'Cég ' || g || ' Kft.' FROM generate_series(1, " + matched + ") g");
        raw.command("INSERT INTO partner_3 SELECT g, 'Egyedi ' || g || ' Bt.' FROM generate_series(" + matched + " + 1, " + size + ") g");
        raw.command("INSERT INTO partner_4 SELECT 5000000 + g, 'CEG ' || g || ' KFT' FROM generate_series(1, " + matched + ") g");
        raw.command("INSERT INTO partner_4 SELECT 5000000 + g, 'Másik ' || g || ' Zrt.' FROM generate_series(" + matched + " + 1, " + size + ") g");
        raw.command("CREATE INDEX ON partner_kodok (partner_kod_3)");
        raw.command("CREATE INDEX ON partner_kodok (partner_kod_4)");
        raw.command("VACUUM ANALYZE");

        TZConnection connection;
        connection.HostName = QStringLiteral("127.0.0.1");
        connection.Port = server.port;
        connection.Database = database;
        connection.PassFile = server.passFile;
        connection.Connect();
        const WorkspaceSpec& design = partnerWorkspace();

        // find
        auto t0 = Clock::now();
        const std::vector<SurePair> pairs = SurePairFinder::find(connection, design);
        const double findApp = msSince(t0);
        if (pairs.size() != size_t(n - n / 10)) throw std::runtime_error("unexpected number of sure pairs");
        t0 = Clock::now();
        {
            const PgRows a = raw.query("SELECT s.kod, s.nev, NULL::text FROM partner_3 s WHERE s.kod <> 0 AND s.nev IS NOT NULL "
                                       "AND NOT EXISTS (SELECT 1 FROM partner_kodok m WHERE m.partner_kod_3 = s.kod AND m.partner_kod_4 <> 0)");
            const PgRows b = raw.query("SELECT s.kod, s.nev, NULL::text FROM partner_4 s WHERE s.kod <> 0 AND s.nev IS NOT NULL "
                                       "AND NOT EXISTS (SELECT 1 FROM partner_kodok m WHERE m.partner_kod_4 = s.kod AND m.partner_kod_3 <> 0)");
        }
        line("find", n, findApp, msSince(t0), findApp <= 10'000 ? " within_10s=yes" : " within_10s=no");

        // write: the tool on the first half of the pairs, raw libpq on the second half
        const size_t count = std::min<size_t>(pairs.size() / 2, 100'000);
        const auto chunk = [&](size_t from, size_t to) { return std::vector<SurePair>(pairs.begin() + qsizetype(from), pairs.begin() + qsizetype(to)); };
        PairingJournal journal;
        BatchPairing writer(connection, design, &journal);
        PairingStep last;
        t0 = Clock::now();
        for (size_t at = 0; at < count; at += BatchPairing::kBatchSize) {
            BatchPairing::Outcome o = writer.write(chunk(at, std::min(count, at + BatchPairing::kBatchSize)));
            last = std::move(o.step);
            QApplication::processEvents();
        }
        const double writeApp = msSince(t0);
        t0 = Clock::now();
        for (size_t at = count; at < 2 * count; at += BatchPairing::kBatchSize)
            rawBatch(raw, design, chunk(at, std::min(2 * count, at + BatchPairing::kBatchSize)));
        line("write", n, writeApp, msSince(t0), (QByteArray(" pairs=") + QByteArray::number(qulonglong(count))).constData());

        // undo of the tool's last batch; raw libpq undoes one of its own batches with the same statements
        t0 = Clock::now();
        PairingUndo::run(connection, design, last, journal);
        const double undoApp = msSince(t0);
        const std::vector<SurePair> rawLast = chunk(2 * count - BatchPairing::kBatchSize, 2 * count);
        t0 = Clock::now();
        {
            const QByteArray c3 = ints(rawLast, true), c4 = ints(rawLast, false);
            const QByteArray row = mappingrows::rowBytes(QStringLiteral("m")).toLatin1();
            raw.command("BEGIN");
            raw.command("SET TRANSACTION ISOLATION LEVEL READ COMMITTED");
            raw.query("SELECT count(pg_advisory_xact_lock(" + QByteArray::number(design.lockSpace + 3) + ", k)) FROM unnest($1::int[]) AS k", {c3});
            raw.query("SELECT count(pg_advisory_xact_lock(" + QByteArray::number(design.lockSpace + 4) + ", k)) FROM unnest($1::int[]) AS k", {c4});
            const PgRows now = raw.query("SELECT m.ctid, " + row + " FROM partner_kodok m WHERE m.partner_kod_3 = ANY($1::int[]) OR m.partner_kod_4 = ANY($2::int[]) ORDER BY m.ctid FOR UPDATE", {c3, c4});
            QByteArray ctids = "{";
            for (int i = 0; i < now.rows(); ++i) ctids += (i ? ",\"" : "\"") + now.value(i, 0) + '"';
            ctids += '}';
            raw.query("DELETE FROM partner_kodok WHERE ctid = ANY($1::tid[])", {ctids});
            raw.command("COMMIT");
        }
        line("undo", n, undoApp, msSince(t0), undoApp <= 1000 ? " within_1s=yes" : " within_1s=no");
        connection.Disconnect();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench-sure: %s\n", e.what());
        return 1;
    }
    try {
        const BenchServer server = BenchServer::load(pgdir);
        PgSession admin(server.superuser(QStringLiteral("postgres")));
        admin.command("DROP DATABASE IF EXISTS " + quoted(database) + " WITH (FORCE)");
    } catch (...) {
    }
    return 0;
}
