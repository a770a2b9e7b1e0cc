#include "db/DbSession.h"

#include "db/EventLoopWait.h"
#include "db/PgHandles.h"
#include "db/SessionSetup.h"

#include <thread>

namespace {

// How long a cancelled statement may take to end before its session is given up.
constexpr int kCancelAnswerMs = 2000;
// How long the next statement waits for a cancel request still on its way.
constexpr int kCancelDeliveryMs = 5000;

// The window's connects and resets are driven with the event loop running, so that the window
// stays alive and the caller can give the connect up.
DbSession::ConnectWait inEventLoop(const std::function<bool()>& cancelled)
{
    return [cancelled](int socket, bool read, bool write) {
        return EventLoopWait::socket(socket, read, write, -1, cancelled);
    };
}

// Starts a session from keyword/value pairs (UTF-8); PQconnectPoll then drives it.
PgConnPtr startConnect(const DbSession::Parameters& params)
{
    std::vector<QByteArray> storage;
    storage.reserve(params.size() * 2);
    std::vector<const char*> keys, values;
    for (const auto& [k, v] : params) {
        storage.push_back(k.toUtf8());
        keys.push_back(storage.back().constData());
        storage.push_back(v.toUtf8());
        values.push_back(storage.back().constData());
    }
    keys.push_back(nullptr);
    values.push_back(nullptr);
    return PgConnPtr(PQconnectStartParams(keys.data(), values.data(), 0));
}

// The values of bound parameters as libpq takes them (text; a null pointer is NULL).
struct BoundValues {
    explicit BoundValues(const std::vector<SqlParam>& params)
    {
        values.reserve(params.size());
        lengths.reserve(params.size());
        for (const auto& p : params) {
            values.push_back(p ? p->constData() : nullptr);
            lengths.push_back(p ? int(p->size()) : 0);
        }
    }
    int count() const { return int(values.size()); }
    std::vector<const char*> values;
    std::vector<int> lengths;
};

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

void DbSession::ConnCloser::operator()(pg_conn* c) const noexcept
{
    PgConnDeleter{}(c);
}

void DbSession::Canceller::send() const
{
    if (!cancel_) return;
    char err[256];
    PQcancel(cancel_.get(), err, sizeof err);
}

DbSession::~DbSession() = default;

bool DbSession::open(const ServerAddress& at, const std::function<bool()>& cancelled)
{
    return open(at, {}, inEventLoop(cancelled));
}

bool DbSession::open(const ServerAddress& at, const Parameters& extra, const ConnectWait& wait)
{
    close();
    Parameters params = SessionSetup::connectParameters(at);
    params.insert(params.end(), extra.begin(), extra.end());
    conn_.reset(startConnect(params).release());
    PGconn* c = conn_.get();
    if (!c || PQstatus(c) == CONNECTION_BAD || !drive(false, wait)) {
        fail(c);
        conn_.reset();
        return false;
    }
    failure_ = {};
    madeSession();
    return true;
}

bool DbSession::reset(const std::function<bool()>& cancelled)
{
    if (!conn_) return false;
    // The old session's cancel request would reach no one.
    canceller_ = {};
    if (!PQresetStart(conn_.get()) || !drive(true, inEventLoop(cancelled))) {
        fail(conn_.get());
        return false;
    }
    madeSession();
    return true;
}

void DbSession::fail(pg_conn* c)
{
    failure_.noSession = !c;
    failure_.reason = c ? QString::fromUtf8(PQerrorMessage(c)).trimmed() : QStringLiteral("nincs elég memória");
    failure_.refused = c && (PQconnectionUsedPassword(c) != 0 || PQconnectionNeedsPassword(c) != 0);
}

void DbSession::madeSession()
{
    // Made on the session's own thread, for whichever thread cancels its commands.
    canceller_.cancel_ = std::shared_ptr<pg_cancel>(PQgetCancel(conn_.get()), PgCancelDeleter{});
}

void DbSession::close()
{
    canceller_ = {};
    conn_.reset();
}

bool DbSession::drive(bool resetting, const ConnectWait& wait)
{
    PGconn* c = conn_.get();
    PostgresPollingStatusType state = PGRES_POLLING_WRITING;
    for (;;) {
        if (state == PGRES_POLLING_OK) return PQstatus(c) == CONNECTION_OK;
        if (state == PGRES_POLLING_FAILED) return false;
        if (wait(PQsocket(c), state == PGRES_POLLING_READING, state == PGRES_POLLING_WRITING) !=
            EventLoopWait::Result::Ready)
            return false;
        state = resetting ? PQresetPoll(c) : PQconnectPoll(c);
    }
}

DbSession::Outcome DbSession::run(const QByteArray& commands, const Wait& wait)
{
    return runWith([&commands](PGconn* c) { return PQsendQuery(c, commands.constData()); }, wait);
}

DbSession::Outcome DbSession::runBound(const QByteArray& sql, const std::vector<SqlParam>& params, const Wait& wait)
{
    const BoundValues bound(params);
    return runWith(
        [&](PGconn* c) {
            return PQsendQueryParams(c, sql.constData(), bound.count(), nullptr, bound.values.data(),
                                     bound.lengths.data(), nullptr, 0);
        },
        wait);
}

DbSession::Outcome DbSession::runWith(const std::function<int(pg_conn*)>& send, const Wait& wait)
{
    Outcome out;
    PGconn* c = conn_.get();
    if (!c) return out;
    InFlight flight(inFlight_);
    const Canceller cancel = canceller_;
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
            ResultSet r(PQgetResult(c));
            if (r.isNull()) return ended(Status::Done);
            if (out.result.isNull() || out.result.kind() != ResultSet::Kind::Error) out.result = std::move(r);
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
            out.result = ResultSet();
            return ended(Status::Cancelled);
        case EventLoopWait::Result::Error: return ended(Status::Broken);
        case EventLoopWait::Result::Ready:
            if (!PQconsumeInput(c)) return ended(Status::Broken);
            break;
        }
    }
}

void DbSession::sendCancel(const Canceller& cancel)
{
    if (!cancel) return;
    auto done = std::make_shared<std::atomic<bool>>(false);
    cancelDone_ = done;
    // The request opens a connection of its own to the server: a helper thread sends it, so
    // that the window never waits on it.
    std::thread([cancel, done] {
        cancel.send();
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

ResultSet DbSession::exec(const QByteArray& commands)
{
    return ResultSet(PQexec(conn_.get(), commands.constData()));
}

ResultSet DbSession::execBound(const QByteArray& sql, const std::vector<SqlParam>& params)
{
    const BoundValues bound(params);
    return ResultSet(PQexecParams(conn_.get(), sql.constData(), bound.count(), nullptr, bound.values.data(),
                                  bound.lengths.data(), nullptr, 0));
}

DbSession::Transaction DbSession::transaction() const
{
    switch (PQtransactionStatus(conn_.get())) {
    case PQTRANS_IDLE: return Transaction::Idle;
    case PQTRANS_ACTIVE: return Transaction::Active;
    case PQTRANS_INTRANS: return Transaction::InBlock;
    case PQTRANS_INERROR: return Transaction::InError;
    default: return Transaction::Unknown;
    }
}

bool DbSession::isUsable() const
{
    return PQstatus(conn_.get()) == CONNECTION_OK;
}

bool DbSession::isBroken() const
{
    return conn_ && PQstatus(conn_.get()) == CONNECTION_BAD;
}

int DbSession::backendPid() const
{
    return conn_ ? PQbackendPID(conn_.get()) : 0;
}

QString DbSession::parameterStatus(const char* name) const
{
    const char* value = PQparameterStatus(conn_.get(), name);
    return QString::fromLatin1(value ? value : "");
}

const char* DbSession::errorMessage() const
{
    return PQerrorMessage(conn_.get());
}

QString DbSession::errorText() const
{
    return QString::fromUtf8(errorMessage()).trimmed();
}

bool DbSession::setClientEncoding(const char* encoding)
{
    return PQsetClientEncoding(conn_.get(), encoding) == 0;
}

int DbSession::socket() const
{
    return PQsocket(conn_.get());
}

bool DbSession::consumeInput()
{
    return PQconsumeInput(conn_.get()) != 0;
}

void DbSession::takeNotifications(const std::function<void(const char* channel, const char* payload, bool ours)>& each)
{
    PGconn* c = conn_.get();
    if (!c) return;
    const int ownPid = PQbackendPID(c);
    while (PGnotify* n = PQnotifies(c)) {
        const std::unique_ptr<PGnotify, void (*)(void*)> owned(n, PQfreemem);
        each(n->relname, n->extra, n->be_pid == ownPid);
    }
}

QByteArray DbSession::quotedIdentifier(const QByteArray& name) const
{
    char* quoted = PQescapeIdentifier(conn_.get(), name.constData(), size_t(name.size()));
    if (!quoted) return {};
    const QByteArray out(quoted);
    PQfreemem(quoted);
    return out;
}
