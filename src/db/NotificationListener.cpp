/*
 * Subscribes the session to its channels and passes notifications on in two steps: collect() moves
 * them from libpq to pending_, and a queued call to deliver() emits them. add() only records a
 * channel, so start() must run afterwards, and again for a new session. stop() leaves pending_
 * alone, so what was already read is still delivered.
 */
#include "db/NotificationListener.h"

#include "db/DbSession.h"
#include "db/ServerError.h"

#include <QSocketNotifier>
#include <algorithm>

NotificationListener::NotificationListener(DbSession& session, QObject* owner) : QObject(owner), session_(session) {}

NotificationListener::~NotificationListener() = default;

bool NotificationListener::add(const QString& channel)
{
    if (std::find(channels_.begin(), channels_.end(), channel) != channels_.end()) return false;
    channels_.push_back(channel);
    return true;
}

void NotificationListener::start()
{
    listening_ = false;
    PGconn* c = session_.raw();
    if (channels_.empty() || !c) return;
    bool all = true;
    for (const QString& channel : channels_) {
        const QByteArray name = channel.toUtf8();
        // Quoting keeps the channel's case and special characters; the buffer must go back through
        // PQfreemem.
        char* quoted = PQescapeIdentifier(c, name.constData(), size_t(name.size()));
        if (!quoted) {
            all = false;
            continue;
        }
        const QByteArray sql = QByteArray("LISTEN ") + quoted;
        PQfreemem(quoted);
        PgResultPtr r(PQexec(c, sql.constData()));
        if (!r || PQresultStatus(r.get()) != PGRES_COMMAND_OK) all = false;
    }
    listening_ = all;
    // The old notifier goes first, as it may watch the socket of an earlier session.
    socketNotifier_.reset();
    const int fd = PQsocket(c);
    if (fd >= 0) {
        socketNotifier_ = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        connect(socketNotifier_.get(), &QSocketNotifier::activated, this, [this] { readSocket(); });
    }
    // Reading the LISTEN replies may already have taken notifications off the socket, which would
    // then not signal for them.
    collect();
}

void NotificationListener::stop()
{
    socketNotifier_.reset();
    listening_ = false;
}

void NotificationListener::readSocket()
{
    PGconn* c = session_.raw();
    if (!c) return;
    if (!PQconsumeInput(c) || PQstatus(c) != CONNECTION_OK) {
        // The session broke (the server closed it): stop watching a socket that
        // stays readable. The next server check finds the break and reconnects.
        if (socketNotifier_) socketNotifier_->setEnabled(false);
        return;
    }
    collect();
}

void NotificationListener::collect()
{
    PGconn* c = session_.raw();
    if (!c) return;
    const int ownPid = PQbackendPID(c);
    while (PGnotify* n = PQnotifies(c)) {
        pending_.push_back({servererror::text(n->relname), servererror::text(n->extra), n->be_pid == ownPid});
        PQfreemem(n);
    }
    if (pending_.empty() || deliveryQueued_) return;
    // Delivered from the event loop: a statement that read them along the way
    // is not interrupted by whoever listens.
    deliveryQueued_ = true;
    QMetaObject::invokeMethod(
        this, [this] { deliver(); }, Qt::QueuedConnection);
}

void NotificationListener::deliver()
{
    // Cleared before emitting, so that a collect() run from a slot can queue the next delivery.
    deliveryQueued_ = false;
    while (!pending_.empty()) {
        // Copied and removed before the emit, because a slot that runs an event loop may deliver
        // the rest from there.
        const Notification n = pending_.front();
        pending_.pop_front();
        emit notified(n.channel, n.payload, n.fromThisSession);
    }
}
