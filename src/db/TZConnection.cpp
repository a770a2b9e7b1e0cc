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
    // dropSession() is called directly, because Disconnect() throws while a statement is running
    // and a destructor must not.
    if (Connected()) dropSession();
    for (TZQuery* q : queries_) q->connectionGone(this);
}

bool TZConnection::Connected() const
{
    // Connect() sets ready_ only after the settings are applied, so a first session that is open
    // but still being set up does not count as connected.
    return ready_ && session_->isOpen();
}

void TZConnection::Connect()
{
    if (Connected()) return;
    BusyScope busy(*this);
    if (BeforeConnect) BeforeConnect(*this);

    const auto cancelled = [this] { return cancelRequested_; };
    if (!session_->open(address(), cancelled)) {
        if (cancelRequested_) throw cancelledError(true);
        throw EZSQLException(QStringLiteral("SQL Error: %1").arg(session_->failureText()));
    }
    if (!applySessionSettings()) {
        const QString reason = session_->errorText();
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
    // The loop walks a copy, so a query that registers or unregisters meanwhile cannot invalidate
    // it.
    const auto queries = queries_;
    for (TZQuery* q : queries) {
        // One query that fails to close must not keep the others open or the session alive.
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
    return session_->parameterStatus("client_encoding");
}

bool TZConnection::inTransaction() const
{
    return Connected() && session_->transaction() != DbSession::Transaction::Idle;
}

int TZConnection::backendPid() const
{
    return Connected() ? session_->backendPid() : 0;
}

bool TZConnection::isListening() const
{
    return listener_->isListening();
}

bool TZConnection::applySessionSettings()
{
    SessionSetup setup(ClientCodepage);
    const bool ok = setup.apply(*session_, [this] { return cancelRequested_; });
    // Recorded on failure too: the encoding may have been set before a later setting was refused.
    lastConnectSetEncoding_ = setup.setEncoding();
    return ok;
}

// Replaces a broken session by a new one with the same parameters. On false the listener stays
// stopped, and Ping() reports Failed or, after Escape, throws.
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
    if (!session_->isUsable()) return false;
    // A frozen server never answers: the empty command is withdrawn at the deadline and the
    // session left to the caller, which drops it. After Escape the caller drops it at once.
    DbSession::Wait wait;
    wait.deadlineMs = EventLoopWait::steadyMs() + std::max(waitMs, 0);
    wait.cancelled = [this] { return cancelRequested_; };
    wait.cancelOnServer = false;
    wait.cancelWhileSending = true;
    if (StatementTrace) StatementTrace(QByteArray(), {}, false);
    const DbSession::Outcome out = session_->run(QByteArray(""), wait);
    timedOut = out.status == DbSession::Status::TimedOut;
    return out.status == DbSession::Status::Done && out.result.kind() == ResultSet::Kind::EmptyQuery &&
           session_->isUsable();
}

// Only a ping that fails outright leads to a reset; one that times out ends the check at once.
// Each ping has the full waitMs, so with 20500 ms two of them can take up to 41 seconds, plus the
// time of the reset.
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
    // INT_MAX milliseconds are almost 25 days, so in practice there is no deadline. Escape still
    // ends the wait, with an exception and not with false.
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
    DbSession::Wait wait;
    wait.cancelled = [this] { return cancelRequested_; };
    if (StatementTrace) StatementTrace(sql, params, false);
    DbSession::Outcome out = session_->runBound(sql, params, wait);
    if (StatementTrace) StatementTrace(sql, params, true);
    // Escape pressed while it ran: the operation ends here, whatever the server answered.
    // A session that did not answer the cancel request is given up.
    if (cancelRequested_) {
        if (Connected() && session_->transaction() == DbSession::Transaction::Active) Disconnect();
        throw cancelledError();
    }
    const ResultSet::Kind kind = out.result.kind();
    listener_->collect();
    if (kind == ResultSet::Kind::Command || kind == ResultSet::Kind::Rows || kind == ResultSet::Kind::EmptyQuery)
        return out.result;
    throw servererror::fromResult(out.result, Connected() ? session_.get() : nullptr);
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
    // With no operation in hand there is nothing to end, and the request is dropped.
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

TZConnection::TableShape TZConnection::tableShape(const QString& table)
{
    return catalog_.shape(table);
}

void TZConnection::registerQuery(TZQuery* q)
{
    // A query registered twice keeps one entry, so it is asked and closed once.
    if (std::find(queries_.begin(), queries_.end(), q) == queries_.end()) queries_.push_back(q);
}

void TZConnection::unregisterQuery(TZQuery* q)
{
    queries_.erase(std::remove(queries_.begin(), queries_.end(), q), queries_.end());
}

void TZConnection::listenTo(const QString& channel)
{
    // Without a connection the listener is not started here; Connect() starts it after the session
    // settings.
    if (listener_->add(channel) && Connected()) listener_->start();
}
