#include "BenchRun.h"

#include "ProcessMemory.h"
#include "PsqlRunner.h"
#include "StallMeter.h"

#include "app/DBGrid.h"
#include "app/FailureReport.h"
#include "app/TForm1.h"
#include "db/TZConnection.h"
#include "db/TZQuery.h"
#include "pairing/Workspace.h"
#include "pairing/WorkspaceSpec.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTabWidget>
#include <QTimer>

#include <algorithm>

#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <stdexcept>

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The row a repetition works on: spread over the list, never the same twice in a row.
int pick(int rows, int repetition)
{
    if (rows <= 0) throw std::runtime_error("a source list is empty");
    return (1 + 37 * repetition) % rows;
}

struct Statement {
    QByteArray text;
    std::vector<PgParam> params;
};

Statement lastOf(const TZQuery& q)
{
    return {q.lastStatement(), q.lastParams()};
}

// Raw libpq running a statement as the window's list does: the previous rows are freed first
// (the list frees its previous result too) and the new ones kept in `held` for a check after.
std::function<void(bool keep)> timedLibpq(PgSession& session, const Statement& st, PgRows& held,
                                          std::vector<double>& out)
{
    return [&session, &st, &held, &out](bool keep) {
        const auto t0 = Clock::now();
        held = PgRows();
        held = session.query(st.text, st.params);
        const double ms = msSince(t0);
        if (keep) out.push_back(ms);
    };
}

// Runs the sides of a figure one after the other, `reps` times, starting each round
// with the next side, so that no side always runs right after another (psql's exit,
// for one, costs the machine something). An optional first round warms up and is
// not kept. Each side is called with whether its value counts.
using Side = std::function<void(bool keep)>;
void interleave(const std::vector<Side>& sides, int reps, bool warmUp = true)
{
    if (warmUp)
        for (const Side& side : sides) side(false);
    for (int rep = 0; rep < reps; ++rep)
        for (size_t i = 0; i < sides.size(); ++i) sides[(size_t(rep) + i) % sides.size()](true);
}

Figure failed(Figure f, const std::exception& e)
{
    f.error = QString::fromLocal8Bit(e.what());
    if (f.error.isEmpty()) f.error = QStringLiteral("unknown failure");
    return f;
}

} // namespace

BenchRun::BenchRun(const BenchServer& server, const BenchData& data, int reps, BenchReport& report, QStringList figures)
    : server_(server), data_(data), reps_(reps), report_(report), figures_(figures.isEmpty() ? allFigures() : figures)
{
}

QStringList BenchRun::allFigures()
{
    return {QStringLiteral("list_open"),   QStringLiteral("memory"),        QStringLiteral("refresh"),
            QStringLiteral("pairing"),     QStringLiteral("search3"),       QStringLiteral("search8"),
            QStringLiteral("auto_filter"), QStringLiteral("stall_refresh"), QStringLiteral("stall_pairing"),
            QStringLiteral("cancel")};
}

int BenchRun::figureCount(const QStringList& figures)
{
    // The searches come once without and once with the indexes.
    int count = 0;
    for (const QString& f : figures.isEmpty() ? allFigures() : figures)
        count += f.startsWith(QLatin1String("search")) || f == u"auto_filter" ? 2 : 1;
    return count;
}

BenchRun::~BenchRun()
{
    FailureReport::setSink({});
}

void BenchRun::throwOnWindowFailure()
{
    if (failures_.isEmpty()) return;
    const QString message = failures_.join(QStringLiteral("; "));
    failures_.clear();
    throw std::runtime_error("the window reported: " + message.toStdString());
}

// The progress counts that a cycle or a pairing leaves running beside the window's connection
// end before the next measurement starts, so that they never share the server with it.
void BenchRun::waitForBackground()
{
    while (form_->progressCounting()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    QCoreApplication::processEvents();
}

// The real main window on the size's database, shown offscreen with the partner
// page in front, after its first refresh cycle.
void BenchRun::openWindow()
{
    FailureReport::setSink([this](const QString& m) { failures_ << m; });
    ConnectionSettings settings;
    settings.centralHost = QStringLiteral("127.0.0.1");
    settings.port = server_.port;
    settings.passFile = server_.passFile;
    settings.database = data_.database();
    form_ = std::make_unique<TForm1>(settings);
    form_->Timer1->stop();
    form_->control<QTabWidget>(QStringLiteral("PageControl1"))
        ->setCurrentWidget(form_->control<QWidget>(QStringLiteral("TabSheet2")));
    form_->show();
    QCoreApplication::processEvents();
    form_->Timer1Timer();
    waitForBackground();
    throwOnWindowFailure();
}

// The grid's first paint after an open, synchronous (it brings every other
// part of the window that waits for a paint up to date as well), then the rest
// of what the event loop has pending (scroll bars and other delayed layout).
// Returns the milliseconds of the paint alone.
double BenchRun::paintPartnerList()
{
    const auto t0 = Clock::now();
    form_->control<DBGrid>(QStringLiteral("DBGrid2"))->viewport()->repaint();
    const double ms = msSince(t0);
    QCoreApplication::processEvents();
    return ms;
}

std::function<void(bool keep)> BenchRun::timedPartnerList(std::function<void()> action, std::vector<double>& app,
                                                          std::vector<double>& paint)
{
    return [this, action = std::move(action), &app, &paint](bool keep) {
        const auto t0 = Clock::now();
        action();
        const double paintMs = paintPartnerList();
        const double appMs = msSince(t0);
        throwOnWindowFailure();
        if (!keep) return;
        app.push_back(appMs);
        paint.push_back(paintMs);
    };
}

void BenchRun::run()
{
    const int n = data_.n();
    const auto failAll = [&](const std::exception& e) {
        for (const QString& name : figures_) {
            Figure f;
            f.name = name;
            f.n = n;
            report_.add(failed(f, e));
        }
    };
    try {
        openWindow();
        TZQuery& billing = *form_->ZQuery_partner_3;
        billing.setRecNo(billing.RecordCount() / 4);
        sampleName_ = billing.FieldAsString(QStringLiteral("nev"));
    } catch (const std::exception& e) {
        failAll(e);
        return;
    }
    using Step = std::function<Figure()>;
    const std::vector<std::pair<QString, Step>> steps{
        {QStringLiteral("list_open"), [this] { return listOpen(); }},
        {QStringLiteral("memory"), [this] { return memory(); }},
        {QStringLiteral("refresh"), [this] { return refresh(); }},
        {QStringLiteral("pairing"), [this] { return pairing(); }},
        {QStringLiteral("search3"), [this] { return search(3); }},
        {QStringLiteral("search8"), [this] { return search(8); }},
        {QStringLiteral("auto_filter"), [this] { return autoFilter(); }},
        {QStringLiteral("stall_refresh"), [this] { return stall(false); }},
        {QStringLiteral("stall_pairing"), [this] { return stall(true); }},
        {QStringLiteral("cancel"), [this] { return cancel(); }},
    };
    const auto measure = [&](bool again) {
        for (const auto& [name, step] : steps) {
            if (!figures_.contains(name)) continue;
            // The searches run without and with the indexes, the stalls and the pairing with them
            // only, as an administrator prepares a large database.
            const bool search = name.startsWith(QLatin1String("search")) || name == u"auto_filter";
            const bool indexedOnly = name.startsWith(QLatin1String("stall_")) || name == u"pairing";
            if (again ? !(search || indexedOnly) : indexedOnly) continue;
            Figure f;
            f.name = name;
            f.n = n;
            f.indexed = indexed_;
            try {
                f = step();
                f.indexed = indexed_;
                throwOnWindowFailure();
            } catch (const std::exception& e) {
                f = failed(f, e);
            }
            report_.add(f);
        }
    };
    measure(false);
    bool withIndexes = false;
    for (const QString& name : figures_)
        withIndexes = withIndexes || name.startsWith(QLatin1String("search")) || name == u"auto_filter" ||
                      name.startsWith(QLatin1String("stall_")) || name == u"pairing";
    if (withIndexes) {
        try {
            makeIndexes();
            indexed_ = true;
            // A new session: the planner sees the new indexes at once either way.
            form_->Timer1Timer();
            waitForBackground();
            throwOnWindowFailure();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "bench: the search indexes could not be made: %s\n", e.what());
        }
        if (indexed_) measure(true);
    }
    form_.reset();
}

// tools/prepare-database.sh against the size's database, as an administrator runs it.
void BenchRun::makeIndexes()
{
    const auto t0 = Clock::now();
    server_.prepareDatabase(data_.database());
    std::fprintf(stderr, "bench: N=%d: search indexes made in %.1f s\n", data_.n(), msSince(t0) / 1000.0);
}

// One open of the billing partner list through the real path (before-open
// filter, server check, execution, after-open count, grid reset and first paint)
// against raw libpq running the statement the query sent, with the same parameter,
// reading every value, and against psql. Each side also frees its previous result
// of the list, as a reload does.
Figure BenchRun::listOpen()
{
    Figure f;
    f.name = QStringLiteral("list_open");
    f.n = data_.n();
    TZQuery& q = *form_->ZQuery_partner_3;
    const Statement st = lastOf(q);
    PgSession session(server_.application(data_.database()));
    const PsqlRunner psql(server_, data_.database());

    PgRows held;
    std::vector<double> app, paint, libpq, viaPsql;
    const auto appOnce = timedPartnerList([&] { Workspace::reload(q); }, app, paint);
    const auto libpqOnce = timedLibpq(session, st, held, libpq);
    const auto psqlOnce = [&](bool keep) {
        const double ms = psql.run(st.text, st.params);
        if (keep) viaPsql.push_back(ms);
    };
    interleave({appOnce, libpqOnce, psqlOnce}, reps_);
    if (held.rows() != q.RecordCount())
        throw std::runtime_error("libpq read " + std::to_string(held.rows()) + " rows, the list holds " +
                                 std::to_string(q.RecordCount()));
    f.rows = q.RecordCount();
    f.appRuns = app;
    f.libpqRuns = libpq;
    f.psqlRuns = viaPsql;
    f.app = Figure::median(app);
    f.paint = Figure::median(paint);
    f.libpq = Figure::median(libpq);
    f.psql = Figure::median(viaPsql);
    return f;
}

// Peak resident memory that one open of the billing partner list adds, per
// listed row, against the size libpq reports for the same result.
Figure BenchRun::memory()
{
    Figure f;
    f.name = QStringLiteral("memory");
    f.n = data_.n();
    TZQuery& q = *form_->ZQuery_partner_3;
    const Statement st = lastOf(q);
    std::vector<double> perRow;
    for (int rep = 0; rep < reps_; ++rep) {
        q.Close();
        QCoreApplication::processEvents();
        ProcessMemory::resetPeak();
        const long long before = ProcessMemory::residentBytes();
        Workspace::reload(q);
        paintPartnerList();
        const long long peak = ProcessMemory::peakResidentBytes();
        throwOnWindowFailure();
        if (q.RecordCount() <= 0) throw std::runtime_error("the billing partner list is empty");
        perRow.push_back(double(peak - before) / q.RecordCount());
    }
    PgSession session(server_.application(data_.database()));
    const PgRows rows = session.query(st.text, st.params);
    if (rows.rows() <= 0) throw std::runtime_error("libpq read no rows");
    f.rows = q.RecordCount();
    f.appRuns = perRow;
    f.app = Figure::median(perRow);
    f.libpq = double(rows.memorySize()) / rows.rows();
    return f;
}

// One whole refresh cycle (disconnect, connect, six opens) against raw libpq
// opening a new session and running the six statements of a cycle on it. Both
// sides free the six results of the previous cycle once.
Figure BenchRun::refresh()
{
    Figure f;
    f.name = QStringLiteral("refresh");
    f.n = data_.n();
    std::vector<Statement> six;
    for (TZQuery* q : {form_->ZQuery_tetel_kodok, form_->ZQuery_tetel_3, form_->ZQuery_tetel_4, form_->ZQuery_partner,
                       form_->ZQuery_partner_3, form_->ZQuery_partner_4})
        six.push_back(lastOf(*q));

    std::vector<double> app, libpq;
    const auto appOnce = [&](bool keep) {
        const auto t0 = Clock::now();
        form_->Timer1Timer();
        const double ms = msSince(t0);
        waitForBackground();
        throwOnWindowFailure();
        if (keep) app.push_back(ms);
    };
    const auto libpqOnce = [&](bool keep) {
        const auto t0 = Clock::now();
        {
            PgSession session(server_.application(data_.database()));
            std::vector<PgRows> results;
            for (const Statement& st : six) results.push_back(session.query(st.text, st.params));
        }
        const double ms = msSince(t0);
        if (keep) libpq.push_back(ms);
    };
    interleave({appOnce, libpqOnce}, reps_);
    f.appRuns = app;
    f.libpqRuns = libpq;
    f.app = Figure::median(app);
    f.libpq = Figure::median(libpq);
    return f;
}

// One pairing on the partner page (Button1Click: the server check, the transaction with
// its locks, checks, deletions and insert, then the mapping view and both source lists read
// again) against raw libpq sending the same statements in the same order: those the
// connection sent for the window's last pairing, pings as empty statements. Every
// repetition of the window pairs other rows. lock_ms is the window's time from sending
// BEGIN to COMMIT's answer; round_trips counts what one pairing sent.
Figure BenchRun::pairing()
{
    Figure f;
    f.name = QStringLiteral("pairing");
    f.n = data_.n();
    TZQuery& billing = *form_->ZQuery_partner_3;
    TZQuery& logistics = *form_->ZQuery_partner_4;
    TZConnection& connection = *form_->ZConnection1;

    struct Sent {
        Statement statement;
        bool answered = false;
        Clock::time_point at;
    };
    std::vector<Sent> trace;
    connection.StatementTrace = [&trace](const QByteArray& sql, const std::vector<SqlParam>& params, bool answered) {
        trace.push_back({{sql, params}, answered, Clock::now()});
    };
    std::vector<Statement> lastPairing;
    std::vector<double> locks;
    int repetition = 0;
    const auto appOnce = [&] {
        billing.setRecNo(pick(billing.RecordCount(), repetition));
        logistics.setRecNo(pick(logistics.RecordCount(), repetition));
        ++repetition;
        trace.clear();
        const auto t0 = Clock::now();
        form_->Button1Click();
        const double ms = msSince(t0);
        waitForBackground();
        throwOnWindowFailure();
        lastPairing.clear();
        std::optional<Clock::time_point> begun;
        for (const Sent& s : trace) {
            if (!s.answered) lastPairing.push_back(s.statement);
            if (!s.answered && s.statement.text == "BEGIN") begun = s.at;
            if (s.answered && s.statement.text == "COMMIT" && begun)
                locks.push_back(std::chrono::duration<double, std::milli>(s.at - *begun).count());
        }
        f.roundTrips = int(lastPairing.size());
        return ms;
    };
    appOnce(); // warm-up
    locks.clear();

    PgSession session(server_.application(data_.database()));
    const auto libpqOnce = [&] {
        // The window's last pairing once more: its deletions take the row it inserted, its
        // insert puts the row back, its reads read what the window read.
        const auto t0 = Clock::now();
        for (const Statement& st : lastPairing) {
            if (st.text.isEmpty())
                session.ping();
            else
                (void)session.query(st.text, st.params);
        }
        return msSince(t0);
    };

    std::vector<double> app, libpq;
    libpqOnce(); // warm-up of the raw side
    interleave({[&](bool) { app.push_back(appOnce()); }, [&](bool) { libpq.push_back(libpqOnce()); }}, reps_, false);
    connection.StatementTrace = nullptr;
    f.appRuns = app;
    f.libpqRuns = libpq;
    f.app = Figure::median(app);
    f.libpq = Figure::median(libpq);
    f.lockMs = Figure::median(locks);
    return f;
}

// A search in the billing partner list for the first `letters` letters of a listed name, as
// Enter in its search box runs it (reload, count, grid reset and first paint), against raw
// libpq running the statement the query sent.
Figure BenchRun::search(int letters)
{
    Figure f;
    f.name = QStringLiteral("search%1").arg(letters);
    f.n = data_.n();
    TZQuery& q = *form_->ZQuery_partner_3;
    auto* box = form_->control<QLineEdit>(QStringLiteral("Edit_partner_3"));
    box->setText(sampleName_.left(letters));
    form_->Edit_partner_3KeyPress(13);
    throwOnWindowFailure();
    const Statement st = lastOf(q);
    PgSession session(server_.application(data_.database()));

    PgRows held;
    std::vector<double> app, paint, libpq;
    const auto appOnce = timedPartnerList([&] { form_->Edit_partner_3KeyPress(13); }, app, paint);
    const auto libpqOnce = timedLibpq(session, st, held, libpq);
    interleave({appOnce, libpqOnce}, reps_);
    if (held.rows() != q.RecordCount()) throw std::runtime_error("libpq and the list disagree on the rows");
    f.rows = q.RecordCount();
    f.appRuns = app;
    f.libpqRuns = libpq;
    f.app = Figure::median(app);
    f.paint = Figure::median(paint);
    f.libpq = Figure::median(libpq);
    box->clear();
    form_->Edit_partner_3KeyPress(13);
    return f;
}

// One automatic filtering step on the partner page: the current row of the logistics list
// moves one down and the billing list is searched for its name (reload and first paint),
// against raw libpq running the statement that step sent.
Figure BenchRun::autoFilter()
{
    Figure f;
    f.name = QStringLiteral("auto_filter");
    f.n = data_.n();
    TZQuery& billing = *form_->ZQuery_partner_3;
    TZQuery& logistics = *form_->ZQuery_partner_4;
    auto* automatic = form_->control<QCheckBox>(QStringLiteral("CheckBox_aut"));
    automatic->setChecked(true);
    if (logistics.RecordCount() < 2 * reps_ + 4) throw std::runtime_error("the logistics list is too short");
    int row = std::max(logistics.RecNo(), 0);

    PgSession session(server_.application(data_.database()));
    PgRows held;
    std::vector<double> app, paint, libpq;
    Statement st;
    const auto appOnce = [&](bool keep) {
        row = (row + 1) % logistics.RecordCount();
        const auto t0 = Clock::now();
        logistics.setRecNo(row);
        const double paintMs = paintPartnerList();
        const double appMs = msSince(t0);
        throwOnWindowFailure();
        st = lastOf(billing);
        if (!keep) return;
        app.push_back(appMs);
        paint.push_back(paintMs);
    };
    const auto libpqOnce = timedLibpq(session, st, held, libpq);
    try {
        appOnce(false);
        interleave({appOnce, libpqOnce}, reps_, false);
    } catch (...) {
        automatic->setChecked(false);
        throw;
    }
    automatic->setChecked(false);
    f.rows = billing.RecordCount();
    f.appRuns = app;
    f.libpqRuns = libpq;
    f.app = Figure::median(app);
    f.paint = Figure::median(paint);
    f.libpq = Figure::median(libpq);
    form_->control<QLineEdit>(QStringLiteral("Edit_partner_3"))->clear();
    form_->Edit_partner_3KeyPress(13);
    return f;
}

// The longest stall of the event loop during a refresh cycle or a pairing on the partner page;
// beside it how long the operation took in the window, and how long raw libpq, which waits
// blocking, holds its caller for the same statements (the whole time).
Figure BenchRun::stall(bool pairingAction)
{
    Figure f;
    f.name = pairingAction ? QStringLiteral("stall_pairing") : QStringLiteral("stall_refresh");
    f.n = data_.n();
    const Figure whole = pairingAction ? pairing() : refresh();

    TZQuery& billing = *form_->ZQuery_partner_3;
    TZQuery& logistics = *form_->ZQuery_partner_4;
    StallMeter meter;
    std::vector<double> stalls, totals;
    for (int rep = 0; rep < reps_; ++rep) {
        if (pairingAction) {
            billing.setRecNo(pick(billing.RecordCount(), 1000 + rep));
            logistics.setRecNo(pick(logistics.RecordCount(), 1000 + rep));
        }
        QCoreApplication::processEvents();
        const auto t0 = Clock::now();
        meter.start();
        if (pairingAction)
            form_->Button1Click();
        else
            form_->Timer1Timer();
        stalls.push_back(meter.stop());
        totals.push_back(msSince(t0));
        waitForBackground();
        throwOnWindowFailure();
    }
    f.appRuns = stalls;
    f.libpqRuns = whole.libpqRuns;
    f.app = Figure::median(stalls);
    f.total = Figure::median(totals);
    f.libpq = whole.libpq;
    return f;
}

// Escape during a long statement: from the cancel request (what Escape asks of the connection)
// to the statement's end in the window, beside raw libpq cancelling a blocking PQexec from a
// second thread. The statement sleeps on the server, so the figure does not depend on N.
Figure BenchRun::cancel()
{
    Figure f;
    f.name = QStringLiteral("cancel");
    f.n = data_.n();
    const QByteArray sleep("SELECT pg_sleep(10)");
    constexpr int kDelayMs = 300;
    TZConnection& connection = *form_->ZConnection1;
    PgSession session(server_.application(data_.database()));
    std::vector<double> app, libpq;
    for (int rep = 0; rep < reps_; ++rep) {
        Clock::time_point asked;
        QTimer::singleShot(kDelayMs, [&] {
            asked = Clock::now();
            connection.requestCancel();
        });
        try {
            connection.execute(sleep);
            throw std::runtime_error("the statement was not cancelled");
        } catch (const EZSQLException& e) {
            if (!TZConnection::isCancel(e)) throw;
        }
        app.push_back(msSince(asked));
        libpq.push_back(session.cancelAfter(sleep, kDelayMs));
    }
    f.appRuns = app;
    f.libpqRuns = libpq;
    f.app = Figure::median(app);
    f.libpq = Figure::median(libpq);
    return f;
}
