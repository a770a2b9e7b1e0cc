#pragma once

#include "db/BackgroundSession.h"

#include <atomic>
#include <functional>
#include <memory>

class QThread;

// The one way the tool works off the window's thread: a QObject made on the window's thread
// owns a WorkerThread, the work runs on the thread at low priority, reads the database only on
// the worker's BackgroundSession, and reports through the object's signals, which reach their
// receivers on the window's thread queued. The owner calls stop() in its destructor, before the
// members the work reads are gone.
class WorkerThread {
public:
    WorkerThread();
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;
    ~WorkerThread();

    // The session the work reads on, made (not opened) before start(): the work opens and closes it.
    BackgroundSession& session(const ServerAddress& at, const BackgroundSession::Options& options);

    // Starts work once; later calls do nothing.
    void start(std::function<void()> work);
    // Asks the work to stop, ends the connect or statement its session has in hand on the
    // server (again every kCancelRepeatMs until the work has returned: a request that reaches
    // the server between two statements ends nothing), and waits for it.
    void stop();
    void askToStop() { stop_ = true; }
    bool stopAsked() const { return stop_.load(); }
    bool running() const;

    static constexpr int kCancelRepeatMs = 100;

private:
    std::atomic<bool> stop_{false};
    std::unique_ptr<BackgroundSession> session_;
    QThread* thread_ = nullptr;
};
