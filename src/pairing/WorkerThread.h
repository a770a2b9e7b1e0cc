#pragma once

#include <atomic>
#include <functional>

class QThread;

// One piece of work on a thread of its own at low priority, with a flag that asks it to stop.
// The owner calls stop() in its destructor, before the members the work reads are gone.
class WorkerThread {
public:
    WorkerThread() = default;
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;
    ~WorkerThread() { stop(); }

    // Starts work once; later calls do nothing.
    void start(std::function<void()> work);
    // Asks the work to stop and waits for it.
    void stop();
    void askToStop() { stop_ = true; }
    bool stopAsked() const { return stop_.load(); }
    bool running() const;

private:
    std::atomic<bool> stop_{false};
    QThread* thread_ = nullptr;
};
