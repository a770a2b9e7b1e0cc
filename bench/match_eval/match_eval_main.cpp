// velta_match_eval: how well and how fast the name index finds counterparts.
//
//   velta_match_eval [--kind partner|item] [--misses] TABLE_A.csv TABLE_B.csv MATCHES.csv
//       indexes table B (header id,name), queries the name of every table A record (header id,name)
//       named in MATCHES.csv (header tableA_id,tableB_id) and counts where its counterpart ranks.
//   velta_match_eval [--misses] [--queries Q] --synthetic N
//       the same on N generated Hungarian partner names: the index holds the names, the queries
//       are variants of Q of them (all of them when N <= 20,000, otherwise 10,000).
//
// Prints one line:
//   match n=... recall@1=... recall@10=... p50_ms=... p99_ms=... build_ms=... bytes_per_record=...
// (wall-clock times), and on the error output the same timings as CPU time of the measuring
// thread, which a machine busy with other work leaves nearly unchanged:
//   cpu p50_ms=... p99_ms=... build_ms=...
#include "CsvTable.h"
#include "MatchEvaluation.h"
#include "SyntheticNames.h"

#include <QCoreApplication>
#include <QHash>
#include <QStringList>

#include <cstdio>
#include <stdexcept>

namespace {

int usage()
{
    std::fprintf(stderr,
                 "usage: velta_match_eval [--kind partner|item] [--misses] TABLE_A.csv TABLE_B.csv MATCHES.csv\n"
                 "       velta_match_eval [--misses] [--queries Q] --synthetic N\n");
    return 2;
}

EvalFigures evaluateFiles(NameKind kind, const QString& pathA, const QString& pathB, const QString& pathMatches,
                          bool misses)
{
    const CsvTable a = CsvTable::read(pathA);
    const CsvTable b = CsvTable::read(pathB);
    const CsvTable m = CsvTable::read(pathMatches);
    const qsizetype aId = a.requireColumn("id");
    const qsizetype aName = a.requireColumn("name");
    const qsizetype bId = b.requireColumn("id");
    const qsizetype bName = b.requireColumn("name");
    const qsizetype mA = m.requireColumn("tableA_id");
    const qsizetype mB = m.requireColumn("tableB_id");

    // Ids are kept as text; the index knows table B's records by their line number from 1.
    std::vector<MatchRecord> records;
    QHash<QString, int> codeOfB;
    for (const QStringList& row : b.rows()) {
        const int code = static_cast<int>(records.size()) + 1;
        codeOfB.insert(row.value(bId).trimmed(), code);
        records.push_back({code, row.value(bName), QString()});
    }
    QHash<QString, QString> nameOfA;
    for (const QStringList& row : a.rows())
        nameOfA.insert(row.value(aId).trimmed(), row.value(aName));

    std::vector<EvalQuery> queries;
    for (const QStringList& row : m.rows()) {
        const QString idA = row.value(mA).trimmed();
        const QString idB = row.value(mB).trimmed();
        if (!nameOfA.contains(idA) || !codeOfB.contains(idB))
            throw std::runtime_error(QStringLiteral("%1: pair %2,%3 names a record that is not there")
                                         .arg(pathMatches, idA, idB).toStdString());
        queries.push_back({nameOfA.value(idA), codeOfB.value(idB)});
    }
    return MatchEvaluation::run(kind, records, queries, misses);
}

EvalFigures evaluateSynthetic(std::size_t count, std::size_t queryCount, bool misses)
{
    SyntheticNames generator;
    const std::vector<QString> names = generator.names(count);
    std::vector<MatchRecord> records;
    records.reserve(names.size());
    for (std::size_t i = 0; i < names.size(); ++i)
        records.push_back({static_cast<int>(i) + 1, names[i], QString()});
    if (queryCount == 0)
        queryCount = names.size() <= 20000 ? names.size() : 10000;
    queryCount = std::min(queryCount, names.size());
    // Spread the queried names evenly over the list.
    std::vector<EvalQuery> queries;
    queries.reserve(queryCount);
    for (std::size_t q = 0; q < queryCount; ++q) {
        const std::size_t i = q * names.size() / queryCount;
        queries.push_back({generator.variant(names[i]), static_cast<int>(i) + 1});
    }
    return MatchEvaluation::run(NameKind::Partner, records, queries, misses);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    NameKind kind = NameKind::Partner;
    bool misses = false;
    std::size_t queryCount = 0;
    long long synthetic = -1;
    QStringList files;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args.at(i);
        bool ok = true;
        if (arg == "--kind" && i + 1 < args.size()) {
            const QString k = args.at(++i);
            if (k == "item")
                kind = NameKind::Item;
            else if (k != "partner")
                return usage();
        } else if (arg == "--misses") {
            misses = true;
        } else if (arg == "--queries" && i + 1 < args.size()) {
            queryCount = args.at(++i).toULongLong(&ok);
        } else if (arg == "--synthetic" && i + 1 < args.size()) {
            synthetic = args.at(++i).toLongLong(&ok);
            ok = ok && synthetic > 0;
        } else if (arg.startsWith("--")) {
            return usage();
        } else {
            files << arg;
        }
        if (!ok)
            return usage();
    }
    try {
        EvalFigures figures;
        if (synthetic > 0 && files.isEmpty())
            figures = evaluateSynthetic(static_cast<std::size_t>(synthetic), queryCount, misses);
        else if (synthetic < 0 && files.size() == 3)
            figures = evaluateFiles(kind, files.at(0), files.at(1), files.at(2), misses);
        else
            return usage();
        std::printf("%s\n", qPrintable(figures.line()));
        std::fprintf(stderr, "%s\n", qPrintable(figures.cpuLine()));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "velta_match_eval: %s\n", e.what());
        return 1;
    }
    return 0;
}
