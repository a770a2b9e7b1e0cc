#pragma once

#include "pairing/PairingEvent.h"

#include <QObject>
#include <optional>
#include <vector>

class TZConnection;

// The pairings this window hears of: its own, published after they are stored,
// and those of other sessions, which arrive as notifications on the channel
// below. Every path that stores or removes pairs sends one notification per
// pair inside its transaction (notify), so that they reach the others exactly
// when the change is committed.
class PairingEvents : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kChannel = "velta_parositas";

    explicit PairingEvents(QObject* parent = nullptr);

    void publish(const PairingEvent& event);

    // Listens on the connection from now on (again after every connect and
    // reset) and publishes what other sessions send; its own echo is dropped.
    void listenOn(TZConnection& connection);

    // "<action>|<workspace>|<billing code>|<logistics code>", e.g. "pair|partner|4|104".
    static QString payload(const PairingEvent& event);
    static std::optional<PairingEvent> parse(const QString& payload);
    // Queues the notification in the connection's current transaction.
    static void notify(TZConnection& connection, const PairingEvent& event);
    // The same for many events, in one statement (one event: as notify sends it).
    static void notifyAll(TZConnection& connection, const std::vector<PairingEvent>& events);

signals:
    void happened(const PairingEvent& event);
};
