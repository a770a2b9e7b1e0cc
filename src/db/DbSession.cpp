#include "db/DbSession.h"

#include "db/EventLoopWait.h"

#include <thread>

namespace {

// How long a cancelled statement may take to end before its session is given up.
constexpr int kCancelAnswerMs = 2000;
// How long the next statement waits for a cancel request still on its way.
constexpr int kCancelDeliveryMs = 5000;

bool isErrorResult(PGresult* r)
{
    const auto st = PQresultStatus(r);
    return st == PGRES_FATAL_ERROR || st == PGRES_BAD_RESPONSE || st == PGRES_NONFATAL_ERROR;
}

QString reasonOf(PGconn* c)
{
    return c ? QString::fromUtf8(PQerrorMessage(c)).trimmed() : QStringLiteral("nincs elég memória");
}

// Marks a command in flight on the session for the life of the object.
class InFlight {
public:
    explicit InFlight(bool& flag) : flag_(flag) { flag_ = true; }
    ~InFlight() { flag_ = false; }
    InFlight(const InFlight&) = delete;
    InFlight& operator=(const InFlight&) = delete;

private:
    bool& flag_;
};

// Switches a session to non-blocking sends for the life of the object.
class NonBlockingSends {
public:
    explicit NonBlockingSends(PGconn* c) : conn_(c), wasBlocking_(!PQisnonblocking(c))
    {
        ok_ = !wasBlocking_ || PQsetnonblocking(c, 1) == 0;
    }
    ~NonBlockingSends()
    {
        // Does not block: the flush it makes first still runs in non-blocking mode.
        if (wasBlocking_ && ok_) PQsetnonblocking(conn_, 0);
    }
    NonBlockingSends(const NonBlockingSends&) = delete;
    NonBlockingSends& operator=(const NonBlockingSends&) = delete;
    bool ok() const { return ok_; }

private:
    PGconn* conn_;
    bool wasBlocking_;
    bool ok_ = false;
};

} // namespace

DbSession::~DbSession() = default;

bool DbSession::open(const std::vector<std::pair<QString, QString>>& params, const std::function<bool()>& cancelled)
{
    close();
    // Started here and driven with the event loop running, so that the window stays alive and
    // the caller can give the connect up.
    PgConnPtr conn = connectWithParameters(params, true);
    PGconn* c = conn.get();
    conn_ = std::move(conn);
    if (!c || PQstatus(c) == CONNECTION_BAD || !drive(false, cancelled)) {
        failure_ = reasonOf(c);
        conn_.reset();
        return false;
    }
    failure_.clear();
    return true;
}

bool DbSession::reset(const std::function<bool()>& cancelled)
{
    if (!conn_) return false;
    if (!PQresetStart(conn_.get()) || !drive(true, cancelled)) {
        failure_ = reasonOf(conn_.get());
        return false;
    }
    return true;
}

void DbSession::close()
{
    conn_.reset();
}

bool DbSession::drive(bool resetting, const std::function<bool()>& cancelled)
{
    PGconn* c = conn_.get();
    PostgresPollingStatusType state = PGRES_POLLING_WRITING;
    for (;;) {
        if (state == PGRES_POLLING_OK) return PQstatus(c) == CONNECTION_OK;
        if (state == PGRES_POLLING_FAILED) return false;
        const auto waited = EventLoopWait::socket(PQsocket(c), state == PGRES_POLLING_READING,
                                                  state == PGRES_POLLING_WRITING, -1, cancelled);
        if (waited == EventLoopWait::Result::Cancelled || waited == EventLoopWait::Result::Error) return false;
        state = resetting ? PQresetPoll(c) : PQconnectPoll(c);
    }
}

DbSession::Outcome DbSession::run(const std::function<int(PGconn*)>& send, const Wait& wait)
{
    Outcome out;
    PGconn* c = conn_.get();
    if (!c) return out;
    InFlight flight(inFlight_);
    std::shared_ptr<PGcancel> cancel(PQgetCancel(c), PQfreeCancel);
    // A command the server does not answer in time is withdrawn (from a helper thread), and
    // the session is left to the caller.
    const auto timedOut = [&] {
        sendCancel(cancel);
        out.status = Status::TimedOut;
        return std::move(out);
    };
    const auto ended = [&](Status status) {
        out.status = status;
        return std::move(out);
    };

    NonBlockingSends nonBlocking(c);
    if (!nonBlocking.ok() || !send(c)) return ended(Status::Broken);
    const std::function<bool()> none;
    for (;;) {
        const int flushed = PQflush(c);
        if (flushed == 0) break;
        if (flushed < 0) return ended(Status::Broken);
        switch (EventLoopWait::socket(PQsocket(c), true, true, wait.deadlineMs,
                                      wait.cancelWhileSending ? wait.cancelled : none)) {
        case EventLoopWait::Result::Timeout: return timedOut();
        case EventLoopWait::Result::Cancelled: return ended(Status::Cancelled);
        case EventLoopWait::Result::Error: return ended(Status::Broken);
        case EventLoopWait::Result::Ready:
            if (!PQconsumeInput(c)) return ended(Status::Broken);
            break;
        }
    }

    qint64 cancelSentAt = -1;
    const auto needsAction = [&] {
        if (!wait.cancelled || !wait.cancelled()) return false;
        return cancelSentAt < 0 || EventLoopWait::steadyMs() - cancelSentAt >= kCancelAnswerMs;
    };
    for (;;) {
        while (!PQisBusy(c)) {
            PGresult* r = PQgetResult(c);
            if (!r) return ended(Status::Done);
            if (!out.result || !isErrorResult(out.result.get()))
                out.result.reset(r);
            else
                PQclear(r);
        }
        switch (EventLoopWait::socket(PQsocket(c), true, false, wait.deadlineMs, needsAction)) {
        case EventLoopWait::Result::Timeout: return timedOut();
        case EventLoopWait::Result::Cancelled:
            if (wait.cancelOnServer && cancelSentAt < 0) {
                sendCancel(cancel);
                cancelSentAt = EventLoopWait::steadyMs();
                break;
            }
            // No answer to the cancel request: the server is out of reach. What was read
            // is dropped, so that the caller does not wait on the session any longer.
            out.result.reset();
            return ended(Status::Cancelled);
        case EventLoopWait::Result::Error: return ended(Status::Broken);
        case EventLoopWait::Result::Ready:
            if (!PQconsumeInput(c)) return ended(Status::Broken);
            break;
        }
    }
}

void DbSession::sendCancel(const std::shared_ptr<PGcancel>& cancel)
{
    if (!cancel) return;
    auto done = std::make_shared<std::atomic<bool>>(false);
    cancelDone_ = done;
    // The request opens a connection of its own to the server: a helper thread sends it, so
    // that the window never waits on it.
    std::thread([cancel, done] {
        char err[256];
        PQcancel(cancel.get(), err, sizeof err);
        done->store(true);
    }).detach();
}

void DbSession::waitForPendingCancel()
{
    if (!cancelDone_) return;
    const qint64 end = EventLoopWait::steadyMs() + kCancelDeliveryMs;
    while (!cancelDone_->load() && EventLoopWait::steadyMs() < end) EventLoopWait::sleep(10, {});
    cancelDone_.reset();
}
