#pragma once

#include <QObject>
#include <QString>
#include <deque>
#include <memory>
#include <vector>

class DbSession;
class QSocketNotifier;

// LISTEN on the channels asked for, again on every new session, and the notifications read as
// they arrive on the session's socket, without blocking. They come out of `notified` from the
// event loop, never from inside a statement.
class NotificationListener : public QObject {
    Q_OBJECT
public:
    explicit NotificationListener(DbSession& session, QObject* owner = nullptr);
    ~NotificationListener() override;

    // False when the channel was asked for already.
    bool add(const QString& channel);
    // LISTEN on the current session, its socket watched. A session that cannot listen (a
    // read-only standby) still works; it only does not hear of other sessions' changes.
    void start();
    // The session goes: its socket is no longer watched.
    void stop();
    // Moves what libpq holds to the queue; delivery follows from the event loop.
    void collect();
    // Every channel is listened on in the current session.
    bool isListening() const { return listening_; }

signals:
    void notified(const QString& channel, const QString& payload, bool fromThisSession);

private:
    struct Notification {
        QString channel, payload;
        bool fromThisSession = false;
    };
    void readSocket();
    void deliver();

    DbSession& session_;
    std::vector<QString> channels_;
    bool listening_ = false;
    std::unique_ptr<QSocketNotifier> socketNotifier_;
    std::deque<Notification> pending_;
    bool deliveryQueued_ = false;
};
