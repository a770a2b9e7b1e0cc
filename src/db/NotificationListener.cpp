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
    if (channels_.empty() || !session_.isOpen()) return;
    bool all = true;
    for (const QString& channel : channels_) {
        const QByteArray quoted = session_.quotedIdentifier(channel.toUtf8());
        if (quoted.isNull()) {
            all = false;
            continue;
        }
        if (session_.exec(QByteArray("LISTEN ") + quoted).kind() != ResultSet::Kind::Command) all = false;
    }
    listening_ = all;
    socketNotifier_.reset();
    const int fd = session_.socket();
    if (fd >= 0) {
        socketNotifier_ = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        connect(socketNotifier_.get(), &QSocketNotifier::activated, this, [this] { readSocket(); });
    }
    collect();
}

void NotificationListener::stop()
{
    socketNotifier_.reset();
    listening_ = false;
}

void NotificationListener::readSocket()
{
    if (!session_.isOpen()) return;
    if (!session_.consumeInput() || !session_.isUsable()) {
        // The session broke (the server closed it): stop watching a socket that
        // stays readable. The next server check finds the break and reconnects.
        if (socketNotifier_) socketNotifier_->setEnabled(false);
        return;
    }
    collect();
}

void NotificationListener::collect()
{
    if (!session_.isOpen()) return;
    session_.takeNotifications([this](const char* channel, const char* payload, bool ours) {
        pending_.push_back({servererror::text(channel), servererror::text(payload), ours});
    });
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
