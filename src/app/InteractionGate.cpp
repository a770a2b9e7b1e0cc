#include "app/InteractionGate.h"

#include "app/FailureReport.h"

#include <QTimer>

InteractionGate& InteractionGate::instance()
{
    static InteractionGate* gate = new InteractionGate; // lives as long as the program
    return *gate;
}

InteractionGate::InteractionGate()
{
    // Work that follows a failure nobody was shown (a list read again) waits for the
    // operation under way like any other held work.
    FailureReport::setDeferral(
        [this](std::function<void()> work) { deferUntilOpen(QStringLiteral("after failure"), std::move(work)); });
}

InteractionGate::Hold::Hold()
{
    instance().close();
}

InteractionGate::Hold::~Hold()
{
    instance().open();
}

void InteractionGate::close()
{
    ++holds_;
}

void InteractionGate::open()
{
    if (--holds_ > 0 || pending_.empty() || flushQueued_) return;
    // Not from inside the code that held the gate: the question's caller finishes
    // its own work (the deletion the operator confirmed) first.
    flushQueued_ = true;
    QTimer::singleShot(0, this, [this] {
        flushQueued_ = false;
        runPending();
    });
}

void InteractionGate::deferUntilOpen(const QString& key, std::function<void()> fn)
{
    for (auto it = pending_.begin(); it != pending_.end(); ++it) {
        if (it->key != key) continue;
        if (!isClosed()) {
            // Came due again before the queued run: one run, now.
            pending_.erase(it);
            break;
        }
        it->fn = std::move(fn);
        return;
    }
    if (isClosed()) {
        pending_.push_back({key, std::move(fn)});
        return;
    }
    fn();
}

void InteractionGate::runPending()
{
    // Work that holds the gate itself (a failure message) stops the round; the
    // rest waits for that hold to end.
    while (!pending_.empty() && !isClosed()) {
        Pending next = std::move(pending_.front());
        pending_.erase(pending_.begin());
        FailureReport::guarded(next.fn);
    }
}
