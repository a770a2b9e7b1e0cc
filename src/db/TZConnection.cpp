#include "db/TZConnection.h"

#include "db/Errors.h"
#include "db/EventLoopWait.h"
#include "db/PgHandles.h"
#include "db/TZQuery.h"
#include "db/Win1250.h"

#include <QRegularExpression>
#include <QSocketNotifier>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <poll.h>
#include <thread>

struct TZConnection::Session {
    PgConnPtr conn;
};

namespace {

bool isDottedIPv4(const QString& host)
{
    static const QRegularExpression re(QStringLiteral("^(\\d{1,3})\\.(\\d{1,3})\\.(\\d{1,3})\\.(\\d{1,3})$"));
    const auto m = re.match(host);
    if (!m.hasMatch()) return false;
    for (int i = 1; i <= 4; ++i)
        if (m.captured(i).toInt() > 255) return false;
    return true;
}

// Server texts arrive in the client encoding; before the encoding is set they are UTF-8.
QString decodeServerText(const char* text)
{
    if (!text) return {};
    const qsizetype n = qsizetype(strlen(text));
    try {
        return win1250::decode(text, n);
    } catch (const EEncodingError&) {
        return QString::fromUtf8(text, n);
    }
}

QString connectReason(PGconn* c)
{
    return c ? QString::fromUtf8(PQerrorMessage(c)).trimmed() : QStringLiteral("out of memory");
}

} // namespace

TZConnection::TZConnection(QObject* owner) : QObject(owner) {}

TZConnection::~TZConnection()
{
    inFlight_ = false;
    Disconnect();
    for (TZQuery* q : queries_) q->connectionGone(this);
}

std::vector<std::pair<QString, QString>> TZConnection::connectParameters(const QString& host, int port,
                                                                         const QString& database, const QString& user,
                                                                         const QString& passFile)
{
    std::vector<std::pair<QString, QString>> p;
    p.emplace_back(isDottedIPv4(host) ? QStringLiteral("hostaddr") : QStringLiteral("host"), host);
    p.emplace_back(QStringLiteral("port"), QString::number(port == 0 ? 5432 : port));
    p.emplace_back(QStringLiteral("dbname"), database);
    p.emplace_back(QStringLiteral("user"), user);
    if (!passFile.isEmpty()) p.emplace_back(QStringLiteral("passfile"), passFile);
    // A server that vanishes (a cut cable, a machine switched off) is noticed within
    // about 30 seconds, idle or not, instead of after the operating system's many
    // minutes; the server check then reconnects.
    p.emplace_back(QStringLiteral("keepalives"), QStringLiteral("1"));
    p.emplace_back(QStringLiteral("keepalives_idle"), QString::number(kKeepaliveIdleSeconds));
    p.emplace_back(QStringLiteral("keepalives_interval"), QString::number(kKeepaliveIntervalSeconds));
    p.emplace_back(QStringLiteral("keepalives_count"), QString::number(kKeepaliveCount));
    p.emplace_back(QStringLiteral("tcp_user_timeout"), QString::number(kTcpUserTimeoutMs));
    return p;
}

bool TZConnection::Connected() const
{
    return session_ && session_->conn;
}

void TZConnection::Connect()
{
    if (Connected()) return;
    BusyScope busy(*this);
    if (BeforeConnect) BeforeConnect(*this);

    // Started here and driven with the event loop running, so that the window stays
    // alive and Escape can give the connect up.
    PgConnPtr conn = connectWithParameters(connectParameters(HostName, Port, Database, User, PassFile), true);
    if (!conn || PQstatus(conn.get()) == CONNECTION_BAD || !pollConnect(conn.get(), false)) {
        if (cancelRequested_) throw cancelledError(true);
        throw EZSQLException(QStringLiteral("SQL Error: %1").arg(connectReason(conn.get())));
    }

    if (!applySessionSettings(conn.get())) {
        if (cancelRequested_) throw cancelledError(true);
        throw EZSQLException(QStringLiteral("SQL Error: %1").arg(connectReason(conn.get())));
    }
    session_ = std::make_unique<Session>();
    session_->conn = std::move(conn);
    shapeCache_.clear();
    ++sessionId_;
    startListening();
}

bool TZConnection::pollConnect(pg_conn* c, bool reset)
{
    PostgresPollingStatusType state = PGRES_POLLING_WRITING;
    for (;;) {
        if (state == PGRES_POLLING_OK) return PQstatus(c) == CONNECTION_OK;
        if (state == PGRES_POLLING_FAILED) return false;
        const auto waited =
            EventLoopWait::socket(PQsocket(c), state == PGRES_POLLING_READING, state == PGRES_POLLING_WRITING, -1,
                                  [this] { return cancelRequested_; });
        if (waited == EventLoopWait::Result::Cancelled) return false;
        if (waited == EventLoopWait::Result::Error) return false;
        state = reset ? PQresetPoll(c) : PQconnectPoll(c);
    }
}

void TZConnection::Disconnect()
{
    if (!Connected()) return;
    requireNoStatementRunning();
    socketNotifier_.reset();
    listening_ = false;
    const auto queries = queries_;
    for (TZQuery* q : queries) {
        try {
            q->Close();
        } catch (...) {
        }
    }
    session_.reset();
    shapeCache_.clear();
}

void TZConnection::CheckBrowseMode(bool askAgain)
{
    const auto queries = queries_;
    for (TZQuery* q : queries) q->CheckBrowseMode(askAgain);
}

bool TZConnection::hasHeldRow() const
{
    return std::any_of(queries_.begin(), queries_.end(), [](const TZQuery* q) { return q->hasHeldRow(); });
}

void TZConnection::CheckBrowseMode(const EZSQLException& cannotWrite)
{
    const auto queries = queries_;
    for (TZQuery* q : queries) q->CheckBrowseMode(cannotWrite);
}

QString TZConnection::reportedClientEncoding() const
{
    if (!Connected()) return {};
    const char* enc = PQparameterStatus(session_->conn.get(), "client_encoding");
    return QString::fromLatin1(enc ? enc : "");
}

bool TZConnection::inTransaction() const
{
    return Connected() && PQtransactionStatus(session_->conn.get()) != PQTRANS_IDLE;
}

int TZConnection::backendPid() const
{
    return Connected() ? PQbackendPID(session_->conn.get()) : 0;
}

namespace {

using PingClock = std::chrono::steady_clock;

enum class SocketWait { Ready, Timeout, Error, Cancelled };

// Waits until the session's socket is ready or the deadline passes, the event loop running.
SocketWait waitForSocket(PGconn* c, bool write, PingClock::time_point deadline, const std::function<bool()>& cancelled)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - PingClock::now()).count();
    if (left <= 0) return SocketWait::Timeout;
    const qint64 end = EventLoopWait::steadyMs() + std::min<long long>(left, INT_MAX);
    switch (EventLoopWait::socket(PQsocket(c), true, write, end, cancelled)) {
    case EventLoopWait::Result::Ready: return SocketWait::Ready;
    case EventLoopWait::Result::Timeout: return SocketWait::Timeout;
    case EventLoopWait::Result::Cancelled: return SocketWait::Cancelled;
    case EventLoopWait::Result::Error: break;
    }
    return SocketWait::Error;
}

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

bool TZConnection::pingOnce(int waitMs, bool& timedOut)
{
    const auto cancelled = [this] { return cancelRequested_; };
    PGconn* c = session_->conn.get();
    if (PQstatus(c) != CONNECTION_OK) return false;

    const auto deadline = PingClock::now() + std::chrono::milliseconds(std::max(waitMs, 0));
    const auto giveUp = [&] {
        // A frozen server never answers: withdraw the command (from a helper thread) and
        // leave the session to the caller, which drops it. After Escape the caller drops
        // it at once.
        if (cancelRequested_) return false;
        sendCancel(std::shared_ptr<PGcancel>(PQgetCancel(c), PQfreeCancel));
        timedOut = true;
        return false;
    };

    if (StatementTrace) StatementTrace(QByteArray(), {}, false);
    NonBlockingSends nonBlocking(c);
    if (!nonBlocking.ok() || !PQsendQuery(c, "")) return false;
    for (;;) {
        const int flushed = PQflush(c);
        if (flushed == 0) break;
        if (flushed < 0) return false;
        switch (waitForSocket(c, true, deadline, cancelled)) {
        case SocketWait::Cancelled:
        case SocketWait::Timeout: return giveUp();
        case SocketWait::Error: return false;
        case SocketWait::Ready:
            if (!PQconsumeInput(c)) return false;
            break;
        }
    }

    // Every result up to the end of the command, each waited for only until the deadline.
    bool ok = false;
    for (;;) {
        while (PQisBusy(c)) {
            switch (waitForSocket(c, false, deadline, cancelled)) {
            case SocketWait::Cancelled:
            case SocketWait::Timeout: return giveUp();
            case SocketWait::Error: return false;
            case SocketWait::Ready:
                if (!PQconsumeInput(c)) return false;
                break;
            }
        }
        PgResultPtr r(PQgetResult(c));
        if (!r) break;
        ok = PQresultStatus(r.get()) == PGRES_EMPTY_QUERY;
    }
    return ok && PQstatus(c) == CONNECTION_OK;
}

bool TZConnection::resetSession()
{
    PGconn* c = session_->conn.get();
    // The socket goes with the old session.
    socketNotifier_.reset();
    listening_ = false;
    if (!PQresetStart(c) || !pollConnect(c, true)) return false;
    // A new session: whatever the old one had set or cached is gone.
    ++sessionId_;
    shapeCache_.clear();
    if (!applySessionSettings(c)) return false;
    startListening();
    return true;
}

bool TZConnection::applySessionSettings(pg_conn* c)
{
    if (!applyClientEncoding(c)) return false;
    // The server notices a vanished client as quickly, and a session left idle in
    // the middle of a transaction (a copy of the tool whose computer died) ends
    // after a minute, freeing its locks. A read the tool starts by itself (a list
    // after a failed pairing, a recount, a search) never waits without end behind
    // another session's table lock.
    const QByteArray set =
        QStringLiteral("SET tcp_keepalives_idle = %1; SET tcp_keepalives_interval = %2; "
                       "SET tcp_keepalives_count = %3; SET idle_in_transaction_session_timeout = %4; "
                       "SET lock_timeout = %5")
            .arg(kKeepaliveIdleSeconds)
            .arg(kKeepaliveIntervalSeconds)
            .arg(kKeepaliveCount)
            .arg(kIdleInTransactionTimeoutMs)
            .arg(kLockTimeoutMs)
            .toLatin1();
    PgResultPtr r(PQexec(c, set.constData()));
    return r && PQresultStatus(r.get()) == PGRES_COMMAND_OK;
}

bool TZConnection::applyClientEncoding(pg_conn* c)
{
    // The server converts between the database's encoding and the client code page;
    // the statement is sent only when the reported encoding differs.
    lastConnectSetEncoding_ = false;
    const char* enc = PQparameterStatus(c, "client_encoding");
    if (QString::fromLatin1(enc ? enc : "") == ClientCodepage) return true;
    const QByteArray set =
        QStringLiteral("SET %1 = %2").arg(QStringLiteral("CLIENT_ENCODING"), ClientCodepage).toLatin1();
    PgResultPtr r(runAsync(c, [&](PGconn* conn) { return PQsendQuery(conn, set.constData()); }));
    if (!r || PQresultStatus(r.get()) != PGRES_COMMAND_OK) return false;
    lastConnectSetEncoding_ = true;
    return true;
}

EZSQLException TZConnection::lostSessionError()
{
    return EZSQLException(QStringLiteral("The connection to the server was lost in the middle of the change; "
                                         "nothing of it was saved. Please try again."),
                          QStringLiteral("08006"));
}

TZConnection::PingResult TZConnection::Ping(int waitMs)
{
    if (!Connected()) return PingResult::Failed;
    BusyScope busy(*this);
    // Escape during the check gives the session up: the command may still be on its way.
    const auto cancelled = [this] {
        Disconnect();
        return cancelledError();
    };
    bool timedOut = false;
    if (pingOnce(waitMs, timedOut)) {
        collectNotifications();
        return PingResult::Ok;
    }
    if (cancelRequested_) throw cancelled();
    if (timedOut) return PingResult::TimedOut;

    // One reset (a new session with the same parameters) and a second try.
    if (resetSession()) {
        if (pingOnce(waitMs, timedOut)) {
            collectNotifications();
            return PingResult::Ok;
        }
        if (cancelRequested_) throw cancelled();
        if (timedOut) return PingResult::TimedOut;
    }
    if (cancelRequested_) throw cancelled();
    return PingResult::Failed;
}

bool TZConnection::Ping()
{
    return Ping(INT_MAX) == PingResult::Ok;
}

void TZConnection::raiseFromResult(pg_result* r, const QString& context)
{
    PGconn* c = Connected() ? session_->conn.get() : nullptr;
    QString state = r ? QString::fromLatin1(PQresultErrorField(r, PG_DIAG_SQLSTATE)) : QString();
    QString text = r ? decodeServerText(PQresultErrorMessage(r)).trimmed() : QString();
    if (text.isEmpty() && c) text = decodeServerText(PQerrorMessage(c)).trimmed();
    if (state.isEmpty() && c && PQstatus(c) == CONNECTION_BAD) state = QStringLiteral("08006");
    if (state == QLatin1String("22P05")) {
        throw EZSQLException(QStringLiteral("A stored text holds a character that Windows-1250 cannot show, "
                                            "so the server could not send it. Correct that text in the database. "
                                            "(Server: %1)")
                                 .arg(text),
                             state);
    }
    if (!context.isEmpty()) text = context + QStringLiteral(": ") + text;
    throw EZSQLException(QStringLiteral("SQL Error: %1").arg(text), state);
}

ResultSet TZConnection::execute(const QString& sql, const std::vector<SqlParam>& params)
{
    return execute(win1250::encode(sql), params);
}

ResultSet TZConnection::execute(const QByteArray& sql, const std::vector<SqlParam>& params)
{
    if (!Connected())
        throw EZSQLException(QStringLiteral("SQL Error: not connected to the database server"),
                             QStringLiteral("08003"));
    if (!guardSessions_.empty() && guardSessions_.front() != sessionId_) throw lostSessionError();
    requireNoStatementRunning();
    BusyScope busy(*this);
    waitForPendingCancel();
    std::vector<const char*> values;
    std::vector<int> lengths;
    values.reserve(params.size());
    lengths.reserve(params.size());
    for (const auto& p : params) {
        values.push_back(p ? p->constData() : nullptr);
        lengths.push_back(p ? int(p->size()) : 0);
    }
    PGconn* c = session_->conn.get();
    if (StatementTrace) StatementTrace(sql, params, false);
    PgResultPtr owned(runAsync(c, [&](PGconn* conn) {
        return PQsendQueryParams(conn, sql.constData(), int(params.size()), nullptr, values.data(), lengths.data(),
                                 nullptr, 0);
    }));
    if (StatementTrace) StatementTrace(sql, params, true);
    // Escape pressed while it ran: the operation ends here, whatever the server answered.
    // A session that did not answer the cancel request is given up.
    if (cancelRequested_) {
        if (Connected() && PQtransactionStatus(session_->conn.get()) == PQTRANS_ACTIVE) Disconnect();
        throw cancelledError();
    }
    PGresult* raw = owned.get();
    const auto status = raw ? PQresultStatus(raw) : PGRES_FATAL_ERROR;
    collectNotifications();
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK || status == PGRES_EMPTY_QUERY)
        return ResultSet(owned.release());
    raiseFromResult(raw);
}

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

// Marks a command in flight on the connection for the life of the object.
class InFlight {
public:
    explicit InFlight(bool& flag) : flag_(flag) { flag_ = true; }
    ~InFlight() { flag_ = false; }
    InFlight(const InFlight&) = delete;
    InFlight& operator=(const InFlight&) = delete;

private:
    bool& flag_;
};
} // namespace

pg_result* TZConnection::runAsync(pg_conn* c, const std::function<int(pg_conn*)>& send)
{
    InFlight flight(inFlight_);
    NonBlockingSends nonBlocking(c);
    if (!nonBlocking.ok() || !send(c)) return nullptr;
    for (;;) {
        const int flushed = PQflush(c);
        if (flushed == 0) break;
        if (flushed < 0) return nullptr;
        if (EventLoopWait::socket(PQsocket(c), true, true, -1, {}) == EventLoopWait::Result::Error) return nullptr;
        if (!PQconsumeInput(c)) return nullptr;
    }

    std::shared_ptr<PGcancel> cancel(PQgetCancel(c), PQfreeCancel);
    qint64 cancelSentAt = -1;
    const auto needsAction = [&] {
        if (!cancelRequested_) return false;
        return cancelSentAt < 0 || EventLoopWait::steadyMs() - cancelSentAt >= kCancelAnswerMs;
    };
    PgResultPtr kept;
    for (;;) {
        while (!PQisBusy(c)) {
            PGresult* r = PQgetResult(c);
            if (!r) return kept.release();
            if (!kept || !isErrorResult(kept.get()))
                kept.reset(r);
            else
                PQclear(r);
        }
        const auto waited = EventLoopWait::socket(PQsocket(c), true, false, -1, needsAction);
        if (waited == EventLoopWait::Result::Cancelled) {
            if (cancelSentAt < 0) {
                sendCancel(cancel);
                cancelSentAt = EventLoopWait::steadyMs();
                continue;
            }
            // No answer to the cancel request: the server is out of reach. The session is
            // given up, so that the window does not wait on it any longer.
            return nullptr;
        }
        if (waited == EventLoopWait::Result::Error || !PQconsumeInput(c)) return kept.release();
    }
}

void TZConnection::sendCancel(const std::shared_ptr<pg_cancel>& cancel)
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

void TZConnection::waitForPendingCancel()
{
    // A cancel request that arrived late would hit the next statement.
    if (!cancelDone_) return;
    const qint64 end = EventLoopWait::steadyMs() + kCancelDeliveryMs;
    while (!cancelDone_->load() && EventLoopWait::steadyMs() < end) EventLoopWait::sleep(10, {});
    cancelDone_.reset();
}

void TZConnection::requireNoStatementRunning() const
{
    // The session is in use by a statement that waits further up the stack.
    if (inFlight_)
        throw EZSQLException(QStringLiteral("SQL Error: another statement is still running on this connection"),
                             QStringLiteral("55000"));
}

void TZConnection::requestCancel()
{
    if (busyDepth_ > 0) cancelRequested_ = true;
}

EZSQLException TZConnection::cancelledError(bool connecting)
{
    return EZSQLException(connecting ? QStringLiteral("A kapcsolódás megszakítva (Esc).")
                                     : QStringLiteral("A lekérdezés megszakítva (Esc)."),
                          QStringLiteral("57014"));
}

bool TZConnection::isCancel(const EZSQLException& e)
{
    return e.sqlState() == QLatin1String("57014");
}

TZConnection::BusyScope::BusyScope(TZConnection& c) : c_(c)
{
    if (c_.busyDepth_++ == 0) {
        c_.cancelRequested_ = false;
        emit c_.busyStarted();
    }
}

TZConnection::BusyScope::~BusyScope()
{
    if (--c_.busyDepth_ == 0) {
        c_.cancelRequested_ = false;
        emit c_.busyEnded();
    }
}

TZConnection::TableShape TZConnection::tableShape(const QString& table)
{
    for (const auto& [name, shape] : shapeCache_)
        if (name == table) return shape;
    TableShape shape;
    const ResultSet r = execute(
        QStringLiteral("SELECT c.oid, a.attnum, a.attname, "
                       "EXISTS (SELECT 1 FROM pg_index i WHERE i.indrelid = c.oid AND i.indisprimary "
                       "AND a.attnum = ANY (i.indkey)) "
                       "FROM pg_class c JOIN pg_attribute a ON a.attrelid = c.oid "
                       "WHERE c.oid = to_regclass($1) AND a.attnum > 0 AND NOT a.attisdropped ORDER BY a.attnum"),
        {win1250::encode(table)});
    for (int i = 0; i < r.rows(); ++i) {
        shape.oid = QByteArray(r.rawValue(i, 0), r.rawLength(i, 0)).toUInt();
        shape.columns.push_back(TableColumn{QByteArray(r.rawValue(i, 1), r.rawLength(i, 1)).toInt(),
                                            win1250::decodeLossy(r.rawValue(i, 2), r.rawLength(i, 2)),
                                            *r.rawValue(i, 3) == 't'});
    }
    shapeCache_.emplace_back(table, std::move(shape));
    return shapeCache_.back().second;
}

void TZConnection::registerQuery(TZQuery* q)
{
    if (std::find(queries_.begin(), queries_.end(), q) == queries_.end()) queries_.push_back(q);
}

void TZConnection::unregisterQuery(TZQuery* q)
{
    queries_.erase(std::remove(queries_.begin(), queries_.end(), q), queries_.end());
}

// ---- notifications ------------------------------------------------------------------

void TZConnection::listenTo(const QString& channel)
{
    if (std::find(channels_.begin(), channels_.end(), channel) != channels_.end()) return;
    channels_.push_back(channel);
    if (Connected()) startListening();
}

void TZConnection::startListening()
{
    listening_ = false;
    if (channels_.empty() || !Connected()) return;
    PGconn* c = session_->conn.get();
    bool all = true;
    for (const QString& channel : channels_) {
        const QByteArray name = channel.toUtf8();
        char* quoted = PQescapeIdentifier(c, name.constData(), size_t(name.size()));
        if (!quoted) {
            all = false;
            continue;
        }
        const QByteArray sql = QByteArray("LISTEN ") + quoted;
        PQfreemem(quoted);
        PgResultPtr r(PQexec(c, sql.constData()));
        // A session that cannot listen (a read-only standby) still works; it only
        // does not hear of other sessions' changes.
        if (!r || PQresultStatus(r.get()) != PGRES_COMMAND_OK) all = false;
    }
    listening_ = all;
    watchSocket();
    collectNotifications();
}

void TZConnection::watchSocket()
{
    socketNotifier_.reset();
    if (!Connected()) return;
    const int fd = PQsocket(session_->conn.get());
    if (fd < 0) return;
    socketNotifier_ = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    connect(socketNotifier_.get(), &QSocketNotifier::activated, this, [this] { readSocket(); });
}

void TZConnection::readSocket()
{
    if (!Connected()) return;
    PGconn* c = session_->conn.get();
    if (!PQconsumeInput(c) || PQstatus(c) != CONNECTION_OK) {
        // The session broke (the server closed it): stop watching a socket that
        // stays readable. The next server check finds the break and reconnects.
        if (socketNotifier_) socketNotifier_->setEnabled(false);
        return;
    }
    collectNotifications();
}

void TZConnection::collectNotifications()
{
    if (!Connected()) return;
    PGconn* c = session_->conn.get();
    const int ownPid = PQbackendPID(c);
    while (PGnotify* n = PQnotifies(c)) {
        pending_.push_back({decodeServerText(n->relname), decodeServerText(n->extra), n->be_pid == ownPid});
        PQfreemem(n);
    }
    if (pending_.empty() || deliveryQueued_) return;
    // Delivered from the event loop: a statement that read them along the way
    // is not interrupted by whoever listens.
    deliveryQueued_ = true;
    QMetaObject::invokeMethod(
        this, [this] { deliverNotifications(); }, Qt::QueuedConnection);
}

void TZConnection::deliverNotifications()
{
    deliveryQueued_ = false;
    while (!pending_.empty()) {
        const Notification n = pending_.front();
        pending_.pop_front();
        emit notified(n.channel, n.payload, n.fromThisSession);
    }
}
