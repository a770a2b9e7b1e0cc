/*
 * Turns benchmark results into text: a key=value line as soon as a result arrives, and an aligned
 * table on request. add() stores the figure first, then prints it, so printTable() and
 * allProduced() work from the same list, failures included. The figure's name drives the output,
 * choosing its label, the fields of its line, its unit and which cells stay blank. Results go to
 * standard output; failures and the verbose run values go to standard error.
 */
#include "BenchReport.h"

#include <QStringList>

#include <cstdio>

namespace {

// QString::number ignores the locale, so the decimal separator is a dot on any machine and the
// lines parse alike: 1234.567 gives "1234.57".
QString ms(double v)
{
    return QString::number(v, 'f', 2);
}
QString bytes(double v)
{
    return QString::number(v, 'f', 1);
}

// Keeps the order in which the runs were measured. No runs give an empty string, which shows as []
// in the verbose line.
QString joined(const std::vector<double>& runs)
{
    QStringList parts;
    for (double v : runs) parts << QString::number(v, 'f', 2);
    return parts.join(u' ');
}

// The longest labels have 16 characters; with the five of " +idx" they make 21, inside the table's
// 23-character first column. A longer label would not be cut but would push its row out of line.
// An unlisted name comes back unchanged.
QString title(const QString& name)
{
    if (name == u"list_open") return QStringLiteral("list open");
    if (name == u"refresh") return QStringLiteral("refresh cycle");
    if (name == u"pairing") return QStringLiteral("pairing action");
    if (name == u"search3") return QStringLiteral("search 3 letters");
    if (name == u"search8") return QStringLiteral("search 8 letters");
    if (name == u"auto_filter") return QStringLiteral("auto filter step");
    if (name == u"stall_refresh") return QStringLiteral("stall in refresh");
    if (name == u"stall_pairing") return QStringLiteral("stall in pairing");
    if (name == u"cancel") return QStringLiteral("Escape to end");
    return name;
}

bool isStall(const Figure& f)
{
    return f.name.startsWith(QLatin1String("stall_"));
}
bool isSearch(const Figure& f)
{
    return f.name.startsWith(QLatin1String("search")) || f.name == u"auto_filter";
}

} // namespace

QString BenchReport::machineLine(const Figure& f)
{
    QString head = QStringLiteral("bench %1 n=%2").arg(f.name).arg(f.n);
    if (isSearch(f) || isStall(f) || f.name == u"pairing")
        head += f.indexed ? QStringLiteral(" indexes=yes") : QStringLiteral(" indexes=no");
    // Stalls come first because their app value is a longest gap, not a duration, so the line
    // names it differently and carries no ratio.
    if (isStall(f))
        return head + QStringLiteral(" longest_stall_ms=%1 app_total_ms=%2 libpq_blocking_ms=%3")
                          .arg(ms(f.app), ms(f.total), ms(f.libpq));
    // The four strings are filled in by one call; the row count, an integer, needs a second one,
    // which takes the remaining %5.
    if (isSearch(f))
        return head + QStringLiteral(" app_ms=%1 libpq_ms=%2 ratio=%3 paint_ms=%4 rows=%5")
                          .arg(ms(f.app), ms(f.libpq), QString::number(f.ratio(), 'f', 3), ms(f.paint))
                          .arg(f.rows);
    const QString ratio = QString::number(f.ratio(), 'f', 3);
    if (f.name == u"memory")
        return head + QStringLiteral(" app_bytes_per_row=%1 libpq_bytes_per_row=%2 ratio=%3 rows=%4")
                          .arg(bytes(f.app), bytes(f.libpq), ratio)
                          .arg(f.rows);
    if (f.name == u"list_open")
        return head + QStringLiteral(" app_ms=%1 libpq_ms=%2 psql_ms=%3 ratio=%4 paint_ms=%5 rows=%6")
                          .arg(ms(f.app), ms(f.libpq), ms(f.psql), ratio, ms(f.paint))
                          .arg(f.rows);
    if (f.name == u"pairing")
        return head + QStringLiteral(" app_ms=%1 libpq_ms=%2 ratio=%3 lock_ms=%4 round_trips=%5")
                          .arg(ms(f.app), ms(f.libpq), ratio, ms(f.lockMs))
                          .arg(f.roundTrips);
    return head + QStringLiteral(" app_ms=%1 libpq_ms=%2 ratio=%3").arg(ms(f.app), ms(f.libpq), ratio);
}

void BenchReport::add(const Figure& figure)
{
    figures_.push_back(figure);
    if (figure.produced())
        std::printf("%s\n", qPrintable(machineLine(figure)));
    else
        std::fprintf(stderr, "bench: %s n=%d was not produced: %s\n", qPrintable(figure.name), figure.n,
                     qPrintable(figure.error.isEmpty() ? QStringLiteral("no value") : figure.error));
    if (verbose_)
        std::fprintf(stderr, "bench: %s n=%d runs: app [%s] libpq [%s] psql [%s]\n", qPrintable(figure.name), figure.n,
                     qPrintable(joined(figure.appRuns)), qPrintable(joined(figure.libpqRuns)),
                     qPrintable(joined(figure.psqlRuns)));
    // Flushing both streams after a figure keeps their order when they share one destination, and
    // keeps finished results if a later step crashes.
    std::fflush(stdout);
    std::fflush(stderr);
}

bool BenchReport::allProduced() const
{
    // An empty report counts as a failure, so a run that measured nothing cannot pass.
    if (figures_.empty()) return false;
    for (const Figure& f : figures_)
        if (!f.produced()) return false;
    return true;
}

void BenchReport::printTable() const
{
    const char* format = "%-23s %9s %8s %13s %13s %11s %9s %10s\n";
    std::printf("\n");
    std::printf(format, "figure", "N", "rows", "app", "libpq", "psql", "app/libpq", "1st paint");
    for (const Figure& f : figures_) {
        const QString n = QString::number(f.n);
        const QString rows = f.rows > 0 ? QString::number(f.rows) : QString();
        if (!f.produced()) {
            // The format has eight string fields, so the unused ones still need empty arguments.
            std::printf(format, qPrintable(title(f.name)), qPrintable(n), qPrintable(rows), "failed", "", "", "", "");
            continue;
        }
        const bool memory = f.name == u"memory";
        const QString unit = memory ? QStringLiteral(" B/row") : QStringLiteral(" ms");
        const auto value = [&](double v) { return (memory ? bytes(v) : ms(v)) + unit; };
        QString name = title(f.name);
        // A search can be listed twice, without and with the indexes; the suffix tells the two
        // rows apart.
        if (isSearch(f) || isStall(f)) name += f.indexed ? QStringLiteral(" +idx") : QStringLiteral(" -idx");
        // Values that are not finite leave their cell blank.
        std::printf(format, qPrintable(name), qPrintable(n), qPrintable(rows), qPrintable(value(f.app)),
                    qPrintable(value(f.libpq)), std::isfinite(f.psql) ? qPrintable(value(f.psql)) : "",
                    isStall(f) ? "" : qPrintable(QString::number(f.ratio(), 'f', 2)),
                    std::isfinite(f.paint) ? qPrintable(ms(f.paint) + QStringLiteral(" ms")) : "");
    }
    std::fflush(stdout);
}
