/*
 * Blocks the caller until a socket is ready, a time has passed or a cancel condition holds. On the
 * application's thread a local QEventLoop does the waiting, ended by whichever notifier or timer
 * calls for it first; elsewhere poll() or a thread sleep is repeated in short slices. Deadlines
 * are points on steadyMs(), so one deadline can be carried through several waits.
 */
#include "db/EventLoopWait.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <memory>
#include <poll.h>
#include <thread>

namespace EventLoopWait {
namespace {

// How often a wait looks at its cancel condition.
constexpr int kCancelPollMs = 20;

bool onMainThread()
{
    auto* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

// Waits in slices of at most 20 ms so that cancelled() is asked between them. With 50 ms left and
// nothing happening the slices are about 20, 20 and 10, and the next round returns Timeout.
Result pollSocket(int fd, bool read, bool write, qint64 deadlineMs, const std::function<bool()>& cancelled)
{
    for (;;) {
        if (cancelled && cancelled()) return Result::Cancelled;
        int slice = kCancelPollMs;
        if (deadlineMs >= 0) {
            const qint64 left = deadlineMs - steadyMs();
            if (left <= 0) return Result::Timeout;
            slice = int(std::min<qint64>(left, slice));
        }
        pollfd pfd{fd, short((read ? POLLIN : 0) | (write ? POLLOUT : 0)), 0};
        const int rc = ::poll(&pfd, 1, slice);
        // poll() also returns above zero for an error or hang-up, so Ready does not promise data.
        if (rc > 0) return Result::Ready;
        // The end of a slice (0) or a signal goes round again, with the time left computed afresh.
        if (rc < 0 && errno != EINTR) return Result::Error;
    }
}

} // namespace

qint64 steadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

Result socket(int fd, bool read, bool write, qint64 deadlineMs, const std::function<bool()>& cancelled)
{
    if (fd < 0) return Result::Error;
    if (!onMainThread()) return pollSocket(fd, read, write, deadlineMs, cancelled);

    // Data may be waiting already: no need to enter the loop then.
    {
        pollfd pfd{fd, short((read ? POLLIN : 0) | (write ? POLLOUT : 0)), 0};
        // This look comes before the deadline and cancel checks, so a ready socket wins over both
        // here, while pollSocket checks those two first.
        if (::poll(&pfd, 1, 0) > 0) return Result::Ready;
    }

    // Declared ahead of the notifiers and timers, whose handlers use loop and result by reference,
    // so both outlive them.
    QEventLoop loop;
    Result result = Result::Timeout;
    auto finish = [&](Result r) {
        result = r;
        loop.quit();
    };
    std::unique_ptr<QSocketNotifier> readable, writable;
    if (read) {
        readable = std::make_unique<QSocketNotifier>(qintptr(fd), QSocketNotifier::Read);
        QObject::connect(readable.get(), &QSocketNotifier::activated, &loop, [&] { finish(Result::Ready); });
    }
    if (write) {
        writable = std::make_unique<QSocketNotifier>(qintptr(fd), QSocketNotifier::Write);
        QObject::connect(writable.get(), &QSocketNotifier::activated, &loop, [&] { finish(Result::Ready); });
    }
    QTimer deadline;
    deadline.setSingleShot(true);
    deadline.setTimerType(Qt::PreciseTimer);
    if (deadlineMs >= 0) {
        const qint64 left = deadlineMs - steadyMs();
        if (left <= 0) return Result::Timeout;
        QObject::connect(&deadline, &QTimer::timeout, &loop, [&] { finish(Result::Timeout); });
        deadline.start(int(std::min<qint64>(left, INT_MAX)));
    }
    QTimer watch;
    if (cancelled) {
        // Asked once before the loop runs, because the first tick comes only after 20 ms.
        if (cancelled()) return Result::Cancelled;
        QObject::connect(&watch, &QTimer::timeout, &loop, [&] {
            if (cancelled()) finish(Result::Cancelled);
        });
        watch.start(kCancelPollMs);
    }
    loop.exec();
    return result;
}

Result sleep(int ms, const std::function<bool()>& cancelled)
{
    // A negative ms counts as 0. Off the main thread that returns Timeout without asking
    // cancelled(); on it, cancelled() is still asked once.
    const qint64 end = steadyMs() + std::max(ms, 0);
    if (!onMainThread()) {
        while (steadyMs() < end) {
            if (cancelled && cancelled()) return Result::Cancelled;
            std::this_thread::sleep_for(
                std::chrono::milliseconds(std::min<qint64>(kCancelPollMs, std::max<qint64>(end - steadyMs(), 0))));
        }
        return Result::Timeout;
    }
    QEventLoop loop;
    Result result = Result::Timeout;
    QTimer done;
    done.setSingleShot(true);
    done.setTimerType(Qt::PreciseTimer);
    QObject::connect(&done, &QTimer::timeout, &loop, [&] { loop.quit(); });
    done.start(std::max(ms, 0));
    QTimer watch;
    if (cancelled) {
        if (cancelled()) return Result::Cancelled;
        QObject::connect(&watch, &QTimer::timeout, &loop, [&] {
            if (cancelled()) {
                result = Result::Cancelled;
                loop.quit();
            }
        });
        watch.start(kCancelPollMs);
    }
    loop.exec();
    return result;
}

} // namespace EventLoopWait
