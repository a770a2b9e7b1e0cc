#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <vector>

// Keeps timer handlers and reloads out of a modal question or message and out of
// a running statement. While any Hold lives the gate is closed; work deferred
// meanwhile runs once, in the order it was first deferred, after the last Hold
// has ended and control is back in the event loop.
class InteractionGate : public QObject {
    Q_OBJECT
public:
    static InteractionGate& instance();

    class Hold {
    public:
        Hold();
        ~Hold();
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;
    };

    bool isClosed() const { return holds_ > 0; }

    // Open: runs fn at once. Closed: keeps it until the gate opens; a second
    // deferral under the same key replaces the first one's work but keeps its place.
    void deferUntilOpen(const QString& key, std::function<void()> fn);
    // Work deferred and not yet run (for diagnostics and tests).
    int pendingCount() const { return int(pending_.size()); }

private:
    InteractionGate();
    void close();
    void open();
    void runPending();

    struct Pending {
        QString key;
        std::function<void()> fn;
    };
    int holds_ = 0;
    bool flushQueued_ = false;
    std::vector<Pending> pending_;
};
