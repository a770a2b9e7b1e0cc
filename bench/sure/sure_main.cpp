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
//          same statements for as many other pairs, the two taking turns batch by batch
//   undo   one 200-pair batch taken back by the tool; raw libpq the same statements
// Each line: "bench-sure <figure> n=<N> app_ms=... libpq_ms=... ratio=...".
#include "BenchServer.h"
#include "PgSession.h"

#include "db/SqlValues.h"
#include "db/TZConnection.h"
#include "db/Win1250.h"
#include "pairing/MappingRows.h"
#include "pairing/PairWriter.h"
#include "pairing/PairingEvents.h"
#include "pairing/PairingJournal.h"
#include "pairing/PairingUndo.h"
#include "pairing/QueryTemplates.h"
#include "pairing/SurePairFinder.h"
#include "pairing/WorkspaceSpec.h"
#include "pairing/WriteTransaction.h"

#include <QApplication>

#include <chrono>
#include <cstdio>
#include <stdexcept>

namespace {

using Clock = std::chrono::steady_clock;
double msSince(Clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

void line(const char* figure, int n, double app, double raw, const char* extra = "")
{
    std::printf("bench-sure %s n=%d app_ms=%.1f libpq_ms=%.1f ratio=%.2f%s\n", figure, n, app, raw, app / raw, extra);
    std::fflush(stdout);
}

// One change in a transaction of its own, as the window writes it.
void commitOn(TZConnection& connection, MappingChange& change)
{
    WriteTransaction transaction(connection);
    change.write(connection);
    transaction.commit();
}

QByteArray ints(const std::vector<RecordPair>& pairs, bool billing)
{
    std::vector<int> codes;
    for (const RecordPair& p : pairs) codes.push_back(billing ? p.code3() : p.code4());
    return sqlvalue::intArray(codes);
}

// The stored names as a bytea[] value.
QByteArray names(const std::vector<RecordPair>& pairs, bool billing)
{
    std::vector<SqlParam> bytes;
    for (const RecordPair& p : pairs) bytes.push_back((billing ? p.billing : p.logistics).values.back());
    return sqlvalue::byteaArray(bytes);
}

QByteArray lockSql(const WorkspaceSpec& design, int side)
{
    return "SELECT count(pg_advisory_xact_lock(" + QByteArray::number(design.lockSpace + side) +
           ", k)) FROM unnest($1::int[]) AS k";
}

// The source list's statement narrowed to the codes, as the tool asks whether the records are still listed.
QByteArray listedSql(const SourceListSpec& list)
{
    QStringList lines = list.makeTemplate();
    lines[templates::kSourceFilterSlot] = QStringLiteral("    AND (%1 = ANY($1::int[]))").arg(list.codeColumn);
    return QStringLiteral("SELECT DISTINCT listed.kod FROM (\n%1\n) AS listed").arg(lines.join(u'\n')).toLatin1();
}

QByteArray payloads(const std::vector<RecordPair>& pairs, const char* action)
{
    std::vector<SqlParam> out;
    for (const RecordPair& p : pairs)
        out.emplace_back(QByteArray(action) + "|partner|" + QByteArray::number(p.code3()) + '|' +
                         QByteArray::number(p.code4()));
    return sqlvalue::array(out);
}

const QByteArray kPairs =
    "unnest($1::int[], $2::bytea[], $3::int[], $4::bytea[]) WITH ORDINALITY AS p(v1, v2, v3, v4, i)";

// The statements one batch of the tool sends (no journal table), run over raw libpq.
void rawBatch(PgSession& s, const WorkspaceSpec& design, const std::vector<RecordPair>& pairs)
{
    const QByteArray c3 = ints(pairs, true), c4 = ints(pairs, false), n3 = names(pairs, true), n4 = names(pairs, false);
    const QByteArray row = mappingrows::rowBytes(QStringLiteral("m")).toLatin1();
    const QByteArray naming =
        "SELECT m.ctid, m.partner_kod_3, m.partner_kod_4, " + row +
        " FROM partner_kodok m WHERE m.partner_kod_3 = ANY($1::int[]) OR m.partner_kod_4 = ANY($2::int[]) ORDER BY m.ctid";
    s.command("BEGIN");
    s.command("SET TRANSACTION ISOLATION LEVEL READ COMMITTED");
    s.command("SET LOCAL lock_timeout = " + QByteArray::number(WriteTransaction::kLockTimeoutMs));
    s.query(lockSql(design, 3), {c3});
    s.query(lockSql(design, 4), {c4});
    s.query(naming + " FOR UPDATE", {c3, c4});
    s.query(
        "SELECT EXISTS (SELECT 1 FROM partner_3 s WHERE s.kod = p.v1 AND convert_to(s.nev, getdatabaseencoding()) IS "
        "NOT DISTINCT FROM p.v2), EXISTS (SELECT 1 FROM partner_4 s WHERE s.kod = p.v3 AND convert_to(s.nev, "
        "getdatabaseencoding()) IS NOT DISTINCT FROM p.v4), EXISTS (SELECT 1 FROM partner_kodok m WHERE "
        "m.partner_kod_3 = p.v1 AND m.partner_kod_4 <> 0), EXISTS (SELECT 1 FROM partner_kodok m WHERE "
        "m.partner_kod_4 = p.v3 AND m.partner_kod_3 <> 0) FROM " +
            kPairs + " ORDER BY p.i",
        {c3, n3, c4, n4});
    s.query(listedSql(design.billing), {c3});
    s.query(listedSql(design.logistics), {c4});
    s.query("DELETE FROM partner_kodok WHERE partner_kod_3 = ANY($1::int[]) OR partner_kod_4 = ANY($2::int[])",
            {c3, c4});
    s.query("INSERT INTO partner_kodok (\"partner_kod_3\", \"nev_3\", \"partner_kod_4\", \"nev_4\") SELECT p.v1, "
            "convert_from(p.v2, getdatabaseencoding()), p.v3, convert_from(p.v4, getdatabaseencoding()) FROM " +
                kPairs + " ORDER BY p.i",
            {c3, n3, c4, n4});
    s.query(naming, {c3, c4});
    s.query("SELECT count(pg_notify($1, p)) FROM unnest($2::text[]) AS p",
            {QByteArray(PairingEvents::kChannel), payloads(pairs, "pair")});
    s.command("COMMIT");
}

// The statements of the tool's undo of such a batch, run over raw libpq.
void rawUndo(PgSession& s, const WorkspaceSpec& design, const std::vector<RecordPair>& pairs)
{
    const QByteArray c3 = ints(pairs, true), c4 = ints(pairs, false);
    const QByteArray row = mappingrows::rowBytes(QStringLiteral("m")).toLatin1();
    s.command("BEGIN");
    s.command("SET TRANSACTION ISOLATION LEVEL READ COMMITTED");
    s.command("SET LOCAL lock_timeout = " + QByteArray::number(WriteTransaction::kLockTimeoutMs));
    s.query(lockSql(design, 3), {c3});
    s.query(lockSql(design, 4), {c4});
    const PgRows now =
        s.query("SELECT m.ctid, m.partner_kod_3, m.partner_kod_4, " + row +
                    " FROM partner_kodok m WHERE m.partner_kod_3 = ANY($1::int[]) OR m.partner_kod_4 = ANY($2::int[]) "
                    "ORDER BY m.ctid FOR UPDATE",
                {c3, c4});
    std::vector<SqlParam> ctids;
    for (int i = 0; i < now.rows(); ++i) ctids.emplace_back(now.value(i, 0));
    s.query("DELETE FROM partner_kodok WHERE ctid = ANY($1::tid[])", {sqlvalue::array(ctids)});
    s.query("SELECT count(pg_notify($1, p)) FROM unnest($2::text[]) AS p",
            {QByteArray(PairingEvents::kChannel), payloads(pairs, "unpair")});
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
        if (args[i] == u"--size")
            n = args[i + 1].toInt();
        else if (args[i] == u"--pgdir")
            pgdir = args[i + 1];
    }
    if (n < 1000 || pgdir.isEmpty()) {
        std::fprintf(stderr, "usage: velta_bench_sure [--size N >= 1000] [--pgdir DIR]\n");
        return 2;
    }
    const QString database = QStringLiteral("velta_bench_sure_%1").arg(n);
    try {
        const BenchServer server = BenchServer::load(pgdir);
        server.createDatabase(database);
        PgSession raw(server.application(database));
        // The session speaks the tool's Windows-1250: the accented names go out in it.
        const auto insertNames = [&raw](const char* table, int offset, int from, int to, const char* prefix,
                                        const char* suffix) {
            raw.command(win1250::encode(
                QStringLiteral("INSERT INTO %1 SELECT %2 + g, '%3' || g || '%4' FROM generate_series(%5, %6) g")
                    .arg(QLatin1String(table))
                    .arg(offset)
                    .arg(QString::fromUtf8(prefix), QString::fromUtf8(suffix))
                    .arg(from)
                    .arg(to)));
        };
        const int matched = n - n / 10;
        insertNames("partner_3", 0, 1, matched, "Cég ", " Kft.");
        insertNames("partner_3", 0, matched + 1, n, "Egyedi ", " Bt.");
        insertNames("partner_4", 5'000'000, 1, matched, "CEG ", " KFT");
        insertNames("partner_4", 5'000'000, matched + 1, n, "Másik ", " Zrt.");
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
        const std::vector<RecordPair> pairs = SurePairFinder::find(connection, design);
        const double findApp = msSince(t0);
        if (pairs.size() != size_t(n - n / 10))
            throw std::runtime_error("found " + std::to_string(pairs.size()) + " sure pairs instead of " +
                                     std::to_string(n - n / 10));
        t0 = Clock::now();
        {
            const PgRows a = raw.query(
                "SELECT s.kod, convert_to(s.nev, getdatabaseencoding()) FROM partner_3 s WHERE s.kod <> 0 AND s.nev IS NOT NULL "
                "AND NOT EXISTS (SELECT 1 FROM partner_kodok m WHERE m.partner_kod_3 = s.kod AND m.partner_kod_4 <> 0)");
            const PgRows b = raw.query(
                "SELECT s.kod, convert_to(s.nev, getdatabaseencoding()) FROM partner_4 s WHERE s.kod <> 0 AND s.nev IS NOT NULL "
                "AND NOT EXISTS (SELECT 1 FROM partner_kodok m WHERE m.partner_kod_4 = s.kod AND m.partner_kod_3 <> 0)");
        }
        line("find", n, findApp, msSince(t0), findApp <= 10'000 ? " within_10s=yes" : " within_10s=no");

        // write: the tool and raw libpq take turns, batch by batch, on pairs of their own (the
        // tool the even batches, raw libpq the odd ones), so that neither always meets a table
        // or a cache the other one has just warmed or grown.
        const size_t count = std::min<size_t>(pairs.size() / 2, 100'000);
        const auto chunk = [&](size_t from, size_t to) {
            return std::vector<RecordPair>(pairs.begin() + qsizetype(from), pairs.begin() + qsizetype(to));
        };
        PairingJournal journal;
        PairWriter writer(design, &journal);
        PairingStep last;
        double writeApp = 0, writeRaw = 0;
        const size_t batch = PairWriter::kBatchSize;
        for (size_t at = 0; at < 2 * count; at += 2 * batch) {
            const size_t mid = std::min(2 * count, at + batch), end = std::min(2 * count, at + 2 * batch);
            t0 = Clock::now();
            PairWrite o(writer, chunk(at, mid), PairWriter::Check::Unchanged, MappingChange::Kind::Batch);
            commitOn(connection, o);
            last = o.outcome().step;
            QApplication::processEvents();
            writeApp += msSince(t0);
            if (mid == end) continue;
            t0 = Clock::now();
            rawBatch(raw, design, chunk(mid, end));
            writeRaw += msSince(t0);
        }
        line("write", n, writeApp, writeRaw,
             (QByteArray(" pairs=") + QByteArray::number(qulonglong(count))).constData());

        // undo of the tool's last batch; raw libpq undoes one of its own batches with the same statements
        t0 = Clock::now();
        UndoWrite undo(design, last, journal);
        commitOn(connection, undo);
        const double undoApp = msSince(t0);
        const std::vector<RecordPair> rawLast = chunk(2 * count - PairWriter::kBatchSize, 2 * count);
        t0 = Clock::now();
        rawUndo(raw, design, rawLast);
        line("undo", n, undoApp, msSince(t0), undoApp <= 1000 ? " within_1s=yes" : " within_1s=no");
        connection.Disconnect();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench-sure: %s\n", e.what());
        return 1;
    }
    try {
        const BenchServer server = BenchServer::load(pgdir);
        server.dropDatabase(database);
    } catch (...) {
    }
    return 0;
}
