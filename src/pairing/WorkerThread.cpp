/*
 * Runs one function on a low-priority thread; stop() raises the flag before it waits, so work that
 * polls the flag can end early.
 */
#include "pairing/WorkerThread.h"

#include <QThread>

void WorkerThread::start(std::function<void()> work)
{
    if (thread_) return;
    thread_ = QThread::create(std::move(work));
    thread_->start(QThread::LowPriority);
}

void WorkerThread::stop()
{
    stop_ = true;
    if (thread_) {
        thread_->wait();
        delete thread_;
        thread_ = nullptr;
    }
}

bool WorkerThread::running() const
{
    return thread_ && thread_->isRunning();
}
