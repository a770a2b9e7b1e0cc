#include "db/TZConnection.h"

#include "db/DbSession.h"
#include "db/Errors.h"
#include "db/EventLoopWait.h"
#include "db/NotificationListener.h"
#include "db/ServerError.h"
#include "db/TZQuery.h"

#include <algorithm>
#include <climits>

TZConnection::TZConnection(QObject* owner)
    : QObject(owner), session_(std::make_unique<DbSession>()), listener_(new NotificationListener(*session_, this)),
      catalog_(*this)
{
    connect(listener_, &NotificationListener::notified, this, &TZConnection::notified);
}

TZConnection::~TZConnection()
{
    if (Connected()) dropSession();
    for (TZQuery* q : queries_) q->connectionGone(this);
}

bool TZConnection::Connected() const
{
    return ready_ && session_->isOpen();
}

void TZConnection::Connect()
{
    if (Connected()) return;
    BusyScope busy(*this);
    if (BeforeConnect) BeforeConnect(*this);

    const auto cancelled = [this] { return cancelRequested_; };
    if (!session_->open(SessionSetup::connectParameters(address()), cancelled)) {
        if (cancelRequested_) throw cancelledError(true);
        throw EZSQLException(QStringLiteral("SQL Error: %1").arg(session_->failureText()));
    }
    if (!applySessionSettings()) {
        const QString reason = QString::fromUtf8(PQerrorMessage(session_->raw())).trimmed();
        session_->close();
        if (cancelRequested_) throw cancelledError(true);
        throw EZSQLException(QStringLiteral("SQL Error: %1").arg(reason));
    }
    ready_ = true;
    catalog_.clear();
    ++sessionId_;
    listener_->start();
}

void TZConnection::Disconnect()
{
    if (!Connected()) return;
    requireNoStatementRunning();
    dropSession();
}

void TZConnection::dropSession()
{
    listener_->stop();
    const auto queries = queries_;
    for (TZQuery* q : queries) {
        try {
            q->Close();
        } catch (...) {
        }
    }
    ready_ = false;
    session_->close();
    catalog_.clear();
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

void TZConnection::keepUnsavedRowsApart(bool sessionAnswers)
{
    // Not into a transaction that goes with the session.
    const bool writeFirst = sessionAnswers && !inTransaction();
    const auto queries = queries_;
    for (TZQuery* q : queries) q->keepUnsavedRowApart(writeFirst);
}

void TZConnection::reconnectCycle(bool running)
{
    if (running)
        emit reconnectStarted();
    else
        emit reconnectEnded();
}

QString TZConnection::reportedClientEncoding() const
{
    if (!Connected()) return {};
    const char* enc = PQparameterStatus(session_->raw(), "client_encoding");
    return QString::fromLatin1(enc ? enc : "");
}

bool TZConnection::inTransaction() const
{
    return Connected() && PQtransactionStatus(session_->raw()) != PQTRANS_IDLE;
}

int TZConnection::backendPid() const
{
    return Connected() ? PQbackendPID(session_->raw()) : 0;
}

bool TZConnection::isListening() const
{
    return listener_->isListening();
}

bool TZConnection::applySessionSettings()
{
    SessionSetup setup(ClientCodepage);
    const bool ok = setup.apply(*session_, [this] { return cancelRequested_; });
    lastConnectSetEncoding_ = setup.setEncoding();
    return ok;
}

bool TZConnection::resetSession()
{
    // The socket goes with the old session.
    listener_->stop();
    if (!session_->reset([this] { return cancelRequested_; })) return false;
    // A new session: whatever the old one had set or cached is gone.
    ++sessionId_;
    catalog_.clear();
    if (!applySessionSettings()) return false;
    listener_->start();
    return true;
}

bool TZConnection::pingOnce(int waitMs, bool& timedOut)
{
    PGconn* c = session_->raw();
    if (PQstatus(c) != CONNECTION_OK) return false;
    // A frozen server never answers: the empty command is withdrawn at the deadline and the
    // session left to the caller, which drops it. After Escape the caller drops it at once.
    DbSession::Wait wait;
    wait.deadlineMs = EventLoopWait::steadyMs() + std::max(waitMs, 0);
    wait.cancelled = [this] { return cancelRequested_; };
    wait.cancelOnServer = false;
    wait.cancelWhileSending = true;
    if (StatementTrace) StatementTrace(QByteArray(), {}, false);
    const DbSession::Outcome out = session_->run([](PGconn* conn) { return PQsendQuery(conn, ""); }, wait);
    timedOut = out.status == DbSession::Status::TimedOut;
    return out.status == DbSession::Status::Done && out.result &&
           PQresultStatus(out.result.get()) == PGRES_EMPTY_QUERY && PQstatus(c) == CONNECTION_OK;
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
        listener_->collect();
        return PingResult::Ok;
    }
    if (cancelRequested_) throw cancelled();
    if (timedOut) return PingResult::TimedOut;

    // One reset (a new session with the same parameters) and a second try.
    if (resetSession()) {
        if (pingOnce(waitMs, timedOut)) {
            listener_->collect();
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

ResultSet TZConnection::execute(const QByteArray& sql, const std::vector<SqlParam>& params)
{
    if (!Connected())
        throw EZSQLException(QStringLiteral("SQL Error: nincs kapcsolat az adatbázis-szerverrel"),
                             QStringLiteral("08003"));
    if (!guardSessions_.empty() && guardSessions_.front() != sessionId_) throw lostSessionError();
    requireNoStatementRunning();
    BusyScope busy(*this);
    session_->waitForPendingCancel();
    std::vector<const char*> values;
    std::vector<int> lengths;
    values.reserve(params.size());
    lengths.reserve(params.size());
    for (const auto& p : params) {
        values.push_back(p ? p->constData() : nullptr);
        lengths.push_back(p ? int(p->size()) : 0);
    }
    DbSession::Wait wait;
    wait.cancelled = [this] { return cancelRequested_; };
    if (StatementTrace) StatementTrace(sql, params, false);
    DbSession::Outcome out = session_->run(
        [&](PGconn* conn) {
            return PQsendQueryParams(conn, sql.constData(), int(params.size()), nullptr, values.data(), lengths.data(),
                                     nullptr, 0);
        },
        wait);
    if (StatementTrace) StatementTrace(sql, params, true);
    // Escape pressed while it ran: the operation ends here, whatever the server answered.
    // A session that did not answer the cancel request is given up.
    if (cancelRequested_) {
        if (Connected() && PQtransactionStatus(session_->raw()) == PQTRANS_ACTIVE) Disconnect();
        throw cancelledError();
    }
    PGresult* raw = out.result.get();
    const auto status = raw ? PQresultStatus(raw) : PGRES_FATAL_ERROR;
    listener_->collect();
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK || status == PGRES_EMPTY_QUERY)
        return ResultSet(out.result.release());
    throw servererror::fromResult(raw, Connected() ? session_->raw() : nullptr);
}

void TZConnection::requireNoStatementRunning() const
{
    // The session is in use by a statement that waits further up the stack.
    if (session_->inFlight())
        throw EZSQLException(QStringLiteral("SQL Error: ezen a kapcsolaton még fut egy másik utasítás"),
                             QStringLiteral("55000"));
}

void TZConnection::requestCancel()
{
    if (busyDepth_ > 0) cancelRequested_ = true;
}

void TZConnection::beginBusy()
{
    if (busyDepth_++ == 0) {
        cancelRequested_ = false;
        emit busyStarted();
    }
}

void TZConnection::endBusy()
{
    if (--busyDepth_ == 0) {
        cancelRequested_ = false;
        emit busyEnded();
    }
}

TZConnection::BusyScope::BusyScope(TZConnection& c) : c_(c)
{
    c_.beginBusy();
}

TZConnection::BusyScope::~BusyScope()
{
    c_.endBusy();
}

TZConnection::TableShape TZConnection::tableShape(const QString& table)
{
    return catalog_.shape(table);
}

void TZConnection::registerQuery(TZQuery* q)
{
    if (std::find(queries_.begin(), queries_.end(), q) == queries_.end()) queries_.push_back(q);
}

void TZConnection::unregisterQuery(TZQuery* q)
{
    queries_.erase(std::remove(queries_.begin(), queries_.end(), q), queries_.end());
}

void TZConnection::listenTo(const QString& channel)
{
    if (listener_->add(channel) && Connected()) listener_->start();
}
