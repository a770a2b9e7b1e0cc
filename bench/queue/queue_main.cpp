// The suggestion window's work queue at N records per side, in the real main window:
//
//   velta_bench_queue [--size N] [--keys K] [--pgdir DIR] [--shot FILE.png] [--keep]
//
// A database of its own, prepared by tools/prepare-database.sh, holds N generated Hungarian
// partner names per side (SyntheticNames: the billing side another system's spelling of each,
// the logistics side nine in ten of them and a tenth of names of its own), nothing paired. The
// main window (TForm1, offscreen) opens on the partner page; F3 opens the suggestion window,
// which builds both indexes and fills the queue in the background. Then K decision keys, typed
// into the suggestion window as an operator types them: every fourth a digit (the true
// counterpart's row when it is among the first nine candidates, otherwise N), the others N and
// S. Figures, one line each:
//   open   F3 to the window painted; to the first candidates shown (both indexes built); to the
//          queue filled; the longest stall of the event loop from F3 to the queue filled
//   key    from a key to the next record and its candidates painted in the suggestion window and
//          the main list, p50 / p99 / max over the keys, without the lists' reloads a pairing
//          brings (and without the time a guard question stood open, answered "Igen" at once)
//   digit, N, S  the same for each kind of key
//   reload the reloads of the mapping view and both lists after each pairing, p50 / p99
//   stall  the longest stall of the event loop while the keys were handled (reloads included)
// --shot saves a picture of the suggestion window while the queue fills. --keep keeps the
// database afterwards and takes one of the size kept before (its pairs and decisions removed),
// for profiling runs; the figures are made on a new one. Each line:
// "bench-queue <figure> n=<N> ...". The ratios are to the goals (50 ms p99 a key,
// 100 ms the longest stall); never a pass or fail of the program.
#include "BenchServer.h"
#include "PgSession.h"
#include "StallMeter.h"
#include "SyntheticNames.h"

#include "app/DBGrid.h"
#include "app/FailureReport.h"
#include "app/SuggestionController.h"
#include "app/SuggestionModel.h"
#include "app/SuggestionWindow.h"
#include "app/TForm1.h"
#include "db/TZQuery.h"
#include "matching/WorkQueue.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QRegularExpression>
#include <QSettings>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <stdexcept>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

constexpr int kLogisticsFirst = 5'000'001;

void fill(const BenchServer& server, const QString& database, int n)
{
    server.createDatabase(database);
    PgSession raw(server.application(database));
    raw.command("SET client_encoding = 'UTF8'");
    const SyntheticNames::Sides sides = SyntheticNames().sides(std::size_t(n));
    raw.insertNames("partner_3", 1, sides.first);
    raw.insertNames("partner_4", kLogisticsFirst, sides.second);
    server.prepareDatabase(database);
    raw.command("VACUUM ANALYZE");
}

double percentile(std::vector<double> v, double p)
{
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const std::size_t at = std::min(v.size() - 1, std::size_t(p * double(v.size() - 1) + 0.5));
    return v[at];
}

// Waits in the event loop until done() holds; throws after the limit.
template <class Done>
void waitFor(Done done, int limitSeconds, const char* what)
{
    const auto end = Clock::now() + std::chrono::seconds(limitSeconds);
    while (!done()) {
        if (Clock::now() > end) throw std::runtime_error(std::string("gave up waiting for ") + what);
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

// Times the opens of the queries a pairing reloads: from each one's BeforeOpen to its AfterOpen.
class OpenTimer {
public:
    explicit OpenTimer(std::vector<TZQuery*> queries)
    {
        for (TZQuery* q : queries) {
            TZQuery::Event before = q->BeforeOpen, after = q->AfterOpen;
            q->BeforeOpen = [this, before](TZQuery& query) {
                started_ = Clock::now();
                if (before) before(query);
            };
            q->AfterOpen = [this, after](TZQuery& query) {
                if (after) after(query);
                total_ += msSince(started_);
            };
        }
    }
    double take() { return std::exchange(total_, 0.0); }

private:
    Clock::time_point started_{};
    double total_ = 0;
};

// Answers the guard's question "Igen" as soon as it shows, and counts how long it stood.
class GuardAnswer : public QObject {
public:
    GuardAnswer() { qApp->installEventFilter(this); }
    double take() { return std::exchange(open_, 0.0); }
    int asked = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() == QEvent::Show) {
            if (auto* box = qobject_cast<QMessageBox*>(watched)) {
                ++asked;
                const auto shown = Clock::now();
                QTimer::singleShot(0, box, [this, box, shown] {
                    if (QAbstractButton* yes = box->button(QMessageBox::Yes)) yes->click();
                    open_ += msSince(shown);
                });
            }
        }
        return QObject::eventFilter(watched, e);
    }

private:
    double open_ = 0;
};

int shownCode(SuggestionWindow* window)
{
    static const QRegularExpression re(QStringLiteral("^számlázó (\\d+): "));
    const QRegularExpressionMatch m = re.match(window->recordLabel()->text());
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

struct Timings {
    std::vector<double> ms;
    void line(const char* figure, int n, const char* extra = "") const
    {
        const double p99 = percentile(ms, 0.99);
        std::printf("bench-queue %s n=%d keys=%zu p50_ms=%.2f p99_ms=%.2f max_ms=%.2f ratio_to_50ms=%.3f%s\n", figure,
                    n, ms.size(), percentile(ms, 0.5), p99, ms.empty() ? 0.0 : *std::max_element(ms.begin(), ms.end()),
                    p99 / 50.0, extra);
        std::fflush(stdout);
    }
};

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int n = 100'000;
    int keys = 300;
    QString pgdir = qEnvironmentVariable("VELTA_TEST_PGDIR");
    QString shot;
    bool keep = false;
    const QStringList args = QCoreApplication::arguments();
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        const QString value = i + 1 < args.size() ? args[i + 1] : QString();
        if (a == u"--keep") {
            keep = true;
            continue;
        }
        if (a == u"--size")
            n = value.toInt();
        else if (a == u"--keys")
            keys = value.toInt();
        else if (a == u"--pgdir")
            pgdir = value;
        else if (a == u"--shot")
            shot = value;
        else
            n = 0; // the usage below
        ++i;
    }
    if (n < 1000 || keys < 8 || keys > n / 4 || pgdir.isEmpty()) {
        std::fprintf(stderr, "usage: velta_bench_queue [--size N >= 1000] [--keys K, 8 <= K <= N/4] [--pgdir DIR] "
                             "[--shot FILE.png] [--keep]\n");
        return 2;
    }
    // The tool's settings of this run only (the guard at its default threshold).
    QTemporaryDir settingsDir;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());

    const QString database = QStringLiteral("velta_bench_queue_%1").arg(n);
    QStringList failures;
    FailureReport::setSink([&](const QString& m) { failures << m; });
    const auto noFailure = [&] {
        if (!failures.isEmpty()) throw std::runtime_error("the window reported: " + failures.join('\n').toStdString());
    };
    try {
        const BenchServer server = BenchServer::load(pgdir);
        QElapsedTimer setup;
        setup.start();
        bool kept = false;
        if (keep) {
            try {
                PgSession raw(server.application(database));
                kept = raw.query("SELECT count(*) FROM partner_3").value(0, 0).toInt() == n;
                if (kept)
                    raw.command("DELETE FROM partner_kodok; DELETE FROM parositas_dontes; DELETE FROM parositas_naplo");
            } catch (const std::exception&) {
                kept = false;
            }
        }
        if (!kept) fill(server, database, n);
        std::fprintf(stderr, "bench-queue: N=%d filled and prepared in %.1f s\n", n, double(setup.elapsed()) / 1000.0);

        ConnectionSettings settings;
        settings.centralHost = QStringLiteral("127.0.0.1");
        settings.port = server.port;
        settings.passFile = server.passFile;
        settings.database = database;
        {
            TForm1 form(settings);
            form.Timer1->stop();
            form.control<QTabWidget>(QStringLiteral("PageControl1"))
                ->setCurrentWidget(form.control<QWidget>(QStringLiteral("TabSheet2")));
            form.show();
            QApplication::processEvents();
            form.Timer1Timer();
            waitFor([&] { return !form.progressCounting(); }, 600, "the first refresh");
            noFailure();
            auto* billingGrid = form.control<DBGrid>(QStringLiteral("DBGrid2"));
            billingGrid->setFocus();
            form.activateWindow();

            // F3: the window, the indexes, the queue.
            SuggestionController& suggestions = form.suggestions();
            StallMeter meter;
            meter.start();
            const auto f3 = Clock::now();
            QTest::keyClick(billingGrid, Qt::Key_F3);
            if (!suggestions.window() || !suggestions.window()->isVisible()) suggestions.toggle();
            SuggestionWindow* window = suggestions.window();
            waitFor([&] { return window->isVisible() && shownCode(window) != 0; }, 60, "the suggestion window");
            window->repaint();
            const double openMs = msSince(f3);
            waitFor([&] { return !window->model()->candidates().empty(); }, 3600, "the first candidates");
            window->repaint();
            const double candidatesMs = msSince(f3);
            waitFor(
                [&] {
                    return suggestions.filling(WorkspaceKind::Partner, Side::Billing) ||
                           suggestions.queue(WorkspaceKind::Partner, Side::Billing) != nullptr;
                },
                3600, "the fill to start");
            if (!shot.isEmpty() && suggestions.filling(WorkspaceKind::Partner, Side::Billing)) {
                waitFor([&] { return window->statusLabel()->text().contains(u'%'); }, 60, "the fill's status");
                window->grab().save(shot);
            }
            waitFor([&] { return suggestions.queue(WorkspaceKind::Partner, Side::Billing) != nullptr; }, 4 * 3600,
                    "the queue");
            QApplication::processEvents();
            const double queueMs = msSince(f3);
            const double openStall = meter.stop();
            noFailure();
            const std::size_t queued = suggestions.queue(WorkspaceKind::Partner, Side::Billing)->size();
            std::printf("bench-queue open n=%d window_ms=%.1f candidates_ms=%.1f queue_ms=%.1f records=%zu "
                        "longest_stall_ms=%.1f ratio_to_100ms=%.3f\n",
                        n, openMs, candidatesMs, queueMs, queued, openStall, openStall / 100.0);
            std::fflush(stdout);

            // The keys.
            OpenTimer reloads({form.ZQuery_partner, form.ZQuery_partner_3, form.ZQuery_partner_4});
            GuardAnswer guard;
            Timings all;
            std::map<char, Timings> byKind;
            Timings reload;
            double keysStall = 0;
            for (int k = 0; k < keys; ++k) {
                waitFor([&] { return !form.progressCounting(); }, 600, "the progress count");
                QApplication::processEvents();
                const int code = shownCode(window);
                if (code == 0) throw std::runtime_error("no record shown");
                Qt::Key key = k % 4 == 3 ? Qt::Key_S : Qt::Key_N;
                char kind = k % 4 == 3 ? 'S' : 'N';
                if (k % 4 == 0) {
                    const std::vector<MatchCandidate>& c = window->model()->candidates();
                    for (std::size_t row = 0; row < c.size() && row < 9; ++row)
                        if (c[row].code == kLogisticsFirst - 1 + code) {
                            key = Qt::Key(Qt::Key_1 + int(row));
                            kind = 'D';
                        }
                }
                reloads.take();
                guard.take();
                const QString before = window->recordLabel()->text();
                meter.start();
                const auto t0 = Clock::now();
                window->view()->setFocus();
                QTest::keyClick(window->view(), key);
                waitFor(
                    [&] {
                        return window->recordLabel()->text() != before && !window->model()->candidates().empty() &&
                               billingGrid->currentIndex().isValid();
                    },
                    600, "the next record");
                QApplication::processEvents();
                window->repaint();
                billingGrid->viewport()->repaint();
                const double total = msSince(t0);
                keysStall = std::max(keysStall, meter.stop());
                noFailure();
                const double reloaded = reloads.take();
                const double ms = total - reloaded - guard.take();
                all.ms.push_back(ms);
                byKind[kind].ms.push_back(ms);
                if (kind == 'D') reload.ms.push_back(reloaded);
            }
            char guardText[64];
            std::snprintf(guardText, sizeof guardText, " guard_asked=%d", guard.asked);
            all.line("key", n, guardText);
            byKind['D'].line("digit", n);
            byKind['N'].line("N", n);
            byKind['S'].line("S", n);
            std::printf("bench-queue reload n=%d pairings=%zu p50_ms=%.1f p99_ms=%.1f\n", n, reload.ms.size(),
                        percentile(reload.ms, 0.5), percentile(reload.ms, 0.99));
            std::printf("bench-queue stall n=%d keys=%d longest_stall_ms=%.1f ratio_to_100ms=%.3f\n", n, keys,
                        keysStall, keysStall / 100.0);
            std::fflush(stdout);
        }
        if (!keep) server.dropDatabase(database);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "velta_bench_queue: %s\n", e.what());
        return 1;
    }
    return 0;
}
