#include "db/ServerCheck.h"

#include "db/Clock.h"
#include "db/Errors.h"
#include "db/EventLoopWait.h"
#include "db/ServerLink.h"

#include <algorithm>
#include <climits>

namespace {

// How long a ping may wait for its answer before it is withdrawn: a little past
// the threshold, so that an answer just over it is still measured as slow.
constexpr int kPingGraceMs = 500;

// The pause after a failed connect attempt: it doubles from the first value up
// to the longest, and never reaches past the end of the budget.
constexpr int kFirstPauseMs = 250;
constexpr int kLongestPauseMs = 2000;

// The reconnect cycle is marked on every way out.
class Cycle {
public:
    explicit Cycle(ServerLink& link) : link_(link) { link_.reconnectCycle(true); }
    ~Cycle() { link_.reconnectCycle(false); }
    Cycle(const Cycle&) = delete;
    Cycle& operator=(const Cycle&) = delete;

private:
    ServerLink& link_;
};

qint32 checkedMillis(qint32 seconds)
{
    qint32 ms = 0;
    if (__builtin_mul_overflow(seconds, qint32(1000), &ms)) throw EIntOverflow();
    return ms;
}

} // namespace

void ServerCheck::run(ServerLink& c, const Settings& settings, const Log& log)
{
    // The window stays alive through the check and Escape can end it.
    const ServerLink::BusyScope busy(c);
    const int threshold = settings.pingThresholdMs;

    bool passed = false;
    bool answered = false; // the session works, only too slowly
    if (c.Connected()) {
        const qint64 t0 = Clock::nowMs();
        const int waitMs = int(std::min<qint64>(qint64(threshold) + kPingGraceMs, INT_MAX));
        const auto result = c.Ping(waitMs);
        const qint64 elapsed = qAbs(Clock::nowMs() - t0);
        answered = result == ServerLink::PingResult::Ok;
        if (result == ServerLink::PingResult::TimedOut || elapsed > threshold)
            log(QStringLiteral("Ping timeout (>20sec)"));
        else
            passed = result == ServerLink::PingResult::Ok;
    }
    if (passed) return;

    log(QStringLiteral("Reconnect cycle starting now."));
    // The lists close with the old session: a row typed into one and not yet written is written
    // while the session still answers, or else kept apart until it can be. Nobody is asked here;
    // the operations that close the lists on purpose ask about a row they cannot write.
    c.keepUnsavedRowsApart(answered);
    {
        const Cycle cycle(c);
        const qint64 start = Clock::nowMs();
        c.Disconnect();
        // A short pause between failed attempts, so that a server that refuses
        // at once does not make the cycle spin.
        int pauseMs = kFirstPauseMs;
        for (;;) {
            const qint32 budget = checkedMillis(settings.timeoutSeconds);
            const qint64 elapsed = qAbs(Clock::nowMs() - start);
            if (elapsed >= budget || c.Connected()) break;
            bool cancelled = false;
            try {
                c.Connect();
            } catch (const EZSQLException& e) {
                c.Disconnect();
                cancelled = dberror::isCancel(e);
            }
            if (!c.Connected()) {
                log(QStringLiteral("* reconnect: Unsuccessful"));
                const qint64 left = budget - qAbs(Clock::nowMs() - start);
                if (!cancelled && left > 0)
                    cancelled = EventLoopWait::sleep(int(std::min<qint64>(pauseMs, left)), [&c] {
                                    return c.cancelRequested();
                                }) == EventLoopWait::Result::Cancelled;
                pauseMs = std::min(pauseMs * 2, kLongestPauseMs);
            }
            if (cancelled) {
                // Escape ends the cycle as a failed one; the operator reads that it was cancelled.
                log(QStringLiteral("PingServer error!"));
                throw dberror::cancelled(true);
            }
        }
    }
    if (!c.Connected()) {
        log(QStringLiteral("PingServer error!"));
        throw EPingServerError();
    }
    log(QStringLiteral("The reconnection process was successful."));
}
