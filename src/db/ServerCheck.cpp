#include "db/ServerCheck.h"

#include "db/Clock.h"
#include "db/Errors.h"
#include "db/EventLoopWait.h"
#include "db/TZConnection.h"
#include "db/TZQuery.h"

#include <QCursor>
#include <QGuiApplication>
#include <algorithm>
#include <chrono>
#include <climits>

namespace {

int g_pingThresholdMs = 20000;

// How long a ping may wait for its answer before it is withdrawn: a little past
// the threshold, so that an answer just over it is still measured as slow.
constexpr int kPingGraceMs = 500;

// The pause after a failed connect attempt: it doubles from the first value up
// to the longest, and never reaches past the end of the budget.
constexpr int kFirstPauseMs = 250;
constexpr int kLongestPauseMs = 2000;

// The application-wide cursor is one value: the hourglass while a reconnect
// cycle runs, the default cursor again on every way out of the cycle.
class BusyCursor {
public:
    BusyCursor()
    {
        if (!qGuiApp) return;
        if (QGuiApplication::overrideCursor())
            QGuiApplication::changeOverrideCursor(QCursor(Qt::WaitCursor));
        else
            QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    }
    ~BusyCursor()
    {
        if (qGuiApp)
            while (QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
    }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

qint32 checkedMillis(qint32 seconds)
{
    qint32 ms = 0;
    if (__builtin_mul_overflow(seconds, qint32(1000), &ms)) throw EIntOverflow();
    return ms;
}

} // namespace

void ServerCheck::setPingThresholdMs(int ms)
{
    g_pingThresholdMs = ms;
}
int ServerCheck::pingThresholdMs()
{
    return g_pingThresholdMs;
}

void ServerCheck::run(TZQuery& q)
{
    if (!q.PingServerBeforeOpen) return;
    if (!q.Connection()) throw EDatabaseError(q.objectName() + QStringLiteral(": nincs megadva adatbázis-kapcsolat"));
    TZConnection& c = *q.Connection();
    // The window stays alive through the check and Escape can end it.
    TZConnection::BusyScope busy(c);

    bool passed = false;
    bool answered = false; // the session works, only too slowly
    if (c.Connected()) {
        const qint64 t0 = Clock::nowMs();
        const int waitMs = int(std::min<qint64>(qint64(g_pingThresholdMs) + kPingGraceMs, INT_MAX));
        const auto result = c.Ping(waitMs);
        const qint64 elapsed = qAbs(Clock::nowMs() - t0);
        answered = result == TZConnection::PingResult::Ok;
        if (result == TZConnection::PingResult::TimedOut || elapsed > g_pingThresholdMs)
            q.WriteDebugLog(QStringLiteral("Ping timeout (>20sec)"));
        else
            passed = result == TZConnection::PingResult::Ok;
    }
    if (passed) return;

    q.WriteDebugLog(QStringLiteral("Reconnect cycle starting now."));
    // The lists close with the old session: a row typed into one and not yet written is
    // written while the session still answers (and not into a transaction that goes with
    // it), or else kept or dropped on the operator's word.
    if (answered && !c.inTransaction())
        c.CheckBrowseMode();
    else
        c.CheckBrowseMode(EZSQLException(QStringLiteral("A kiszolgáló nem válaszol, ezért a sor most nem menthető."),
                                         QStringLiteral("08006")));
    {
        BusyCursor busy;
        const qint64 start = Clock::nowMs();
        c.Disconnect();
        // A short pause between failed attempts, so that a server that refuses
        // at once does not make the cycle spin.
        int pauseMs = kFirstPauseMs;
        for (;;) {
            const qint32 budget = checkedMillis(q.PingServerTimeout);
            const qint64 elapsed = qAbs(Clock::nowMs() - start);
            if (elapsed >= budget || c.Connected()) break;
            bool cancelled = false;
            try {
                c.Connect();
            } catch (const EZSQLException& e) {
                c.Disconnect();
                cancelled = TZConnection::isCancel(e);
            }
            if (!c.Connected()) {
                q.WriteDebugLog(QStringLiteral("* reconnect: Unsuccessful"));
                const qint64 left = budget - qAbs(Clock::nowMs() - start);
                if (!cancelled && left > 0)
                    cancelled = EventLoopWait::sleep(int(std::min<qint64>(pauseMs, left)), [&c] {
                                    return c.cancelRequested();
                                }) == EventLoopWait::Result::Cancelled;
                pauseMs = std::min(pauseMs * 2, kLongestPauseMs);
            }
            if (cancelled) {
                // Escape ends the cycle as a failed one; the operator reads that it was cancelled.
                q.WriteDebugLog(QStringLiteral("PingServer error!"));
                throw TZConnection::cancelledError(true);
            }
        }
    }
    if (!c.Connected()) {
        q.WriteDebugLog(QStringLiteral("PingServer error!"));
        throw EPingServerError();
    }
    q.WriteDebugLog(QStringLiteral("The reconnection process was successful."));
}
