#include "BenchRun.h"

#include "ProcessMemory.h"
#include "PsqlRunner.h"

#include "app/DBGrid.h"
#include "app/TForm1.h"
#include "db/FailureReport.h"
#include "db/TZQuery.h"
#include "pairing/Workspace.h"
#include "pairing/WorkspaceSpec.h"

#include <QCoreApplication>
#include <QTabWidget>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <functional>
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

Statement lastOf(const TZQuery& q) { return {q.lastStatement(), q.lastParams()}; }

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

BenchRun::BenchRun(const BenchServer& server, const BenchData& data, int reps, BenchReport& report)
    : server_(server), data_(data), reps_(reps), report_(report)
{
}

BenchRun::~BenchRun() { FailureReport::setSink({}); }

void BenchRun::throwOnWindowFailure()
{
    if (failures_.isEmpty()) return;
    const QString message = failures_.join(QStringLiteral("; "));
    failures_.clear();
    throw std::runtime_error("the window reported: " + message.toStdString());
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
    QCoreApplication::processEvents();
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

void BenchRun::run()
{
    const int n = data_.n();
    try {
        openWindow();
    } catch (const std::exception& e) {
        for (const char* name : {"list_open", "memory", "refresh", "pairing"}) {
            Figure f;
            f.name = QString::fromLatin1(name);
            f.n = n;
            report_.add(failed(f, e));
        }
        return;
    }
    using Step = Figure (BenchRun::*)();
    const std::pair<const char*, Step> steps[] = {
        {"list_open", &BenchRun::listOpen},
        {"memory", &BenchRun::memory},
        {"refresh", &BenchRun::refresh},
        {"pairing", &BenchRun::pairing},
    };
    for (const auto& [name, step] : steps) {
        Figure f;
        f.name = QString::fromLatin1(name);
        f.n = n;
        try {
            f = (this->*step)();
            throwOnWindowFailure();
        } catch (const std::exception& e) {
            f = failed(f, e);
        }
        report_.add(f);
    }
    form_.reset();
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
    const auto appOnce = [&](bool keep) {
        const auto t0 = Clock::now();
        Workspace::reload(q);
        const double paintMs = paintPartnerList();
        const double appMs = msSince(t0);
        throwOnWindowFailure();
        if (!keep) return;
        app.push_back(appMs);
        paint.push_back(paintMs);
    };
    const auto libpqOnce = [&](bool keep) {
        const auto t0 = Clock::now();
        held = PgRows();
        held = session.query(st.text, st.params);
        const double ms = msSince(t0);
        if (keep) libpq.push_back(ms);
    };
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
    for (TZQuery* q : {form_->ZQuery_tetel_kodok, form_->ZQuery_tetel_3, form_->ZQuery_tetel_4,
                       form_->ZQuery_partner, form_->ZQuery_partner_3, form_->ZQuery_partner_4})
        six.push_back(lastOf(*q));

    std::vector<double> app, libpq;
    const auto appOnce = [&](bool keep) {
        const auto t0 = Clock::now();
        form_->Timer1Timer();
        const double ms = msSince(t0);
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

// One pairing on the partner page (Button1Click: transaction, advisory locks,
// two deletions, mapping view open, insert, both source lists reloaded) against
// raw libpq running the same statements for another pair. Every repetition pairs
// other rows.
Figure BenchRun::pairing()
{
    Figure f;
    f.name = QStringLiteral("pairing");
    f.n = data_.n();
    const WorkspaceSpec& design = partnerWorkspace();
    TZQuery& billing = *form_->ZQuery_partner_3;
    TZQuery& logistics = *form_->ZQuery_partner_4;
    TZQuery& mapping = *form_->ZQuery_partner;
    // The list and mapping statements as the last cycle sent them.
    const Statement billingSelect = lastOf(billing);
    const Statement logisticsSelect = lastOf(logistics);
    const Statement mappingSelect = lastOf(mapping);

    int repetition = 0;
    const auto appOnce = [&] {
        billing.setRecNo(pick(billing.RecordCount(), repetition));
        logistics.setRecNo(pick(logistics.RecordCount(), repetition));
        ++repetition;
        const auto t0 = Clock::now();
        form_->Button1Click();
        const double ms = msSince(t0);
        throwOnWindowFailure();
        return ms;
    };
    appOnce();   // warm-up; it also shows the INSERT the mapping view sends
    const Statement insert = lastOf(mapping);
    if (!insert.text.startsWith("INSERT") || insert.params.size() != 4)
        throw std::runtime_error("unexpected INSERT of the pairing: " + insert.text.toStdString());

    PgSession session(server_.application(data_.database()));
    PgRows list3 = session.query(billingSelect.text, billingSelect.params);
    PgRows list4 = session.query(logisticsSelect.text, logisticsSelect.params);
    const auto libpqOnce = [&] {
        const int r3 = pick(list3.rows(), repetition);
        const int r4 = pick(list4.rows(), repetition);
        ++repetition;
        // Columns 0 and 1 of both lists: kod, nev.
        const QByteArray code3 = list3.value(r3, 0), name3 = list3.value(r3, 1);
        const QByteArray code4 = list4.value(r4, 0), name4 = list4.value(r4, 1);
        const auto t0 = Clock::now();
        session.query("BEGIN");
        session.query("SET TRANSACTION ISOLATION LEVEL READ COMMITTED");
        session.query("SELECT pg_advisory_xact_lock(" + QByteArray::number(design.lockSpace + 3) + ", " + code3 + ")");
        session.query("SELECT pg_advisory_xact_lock(" + QByteArray::number(design.lockSpace + 4) + ", " + code4 + ")");
        session.query(design.deleteBillingText.toLatin1() + code3);
        session.query(design.deleteLogisticsText.toLatin1() + code4);
        {
            const PgRows view = session.query(mappingSelect.text, mappingSelect.params);
            const PgRows inserted = session.query(insert.text, {code3, name3, code4, name4});
        }
        session.query("COMMIT");
        list3 = PgRows();
        list4 = PgRows();
        list3 = session.query(billingSelect.text, billingSelect.params);
        list4 = session.query(logisticsSelect.text, logisticsSelect.params);
        return msSince(t0);
    };

    std::vector<double> app, libpq;
    libpqOnce();   // warm-up of the raw side
    interleave({[&](bool) { app.push_back(appOnce()); }, [&](bool) { libpq.push_back(libpqOnce()); }}, reps_, false);
    f.appRuns = app;
    f.libpqRuns = libpq;
    f.app = Figure::median(app);
    f.libpq = Figure::median(libpq);
    return f;
}
