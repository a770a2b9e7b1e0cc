#include "pairing/WorkerThread.h"

#include <QDeadlineTimer>
#include <QThread>

WorkerThread::WorkerThread() = default;

WorkerThread::~WorkerThread()
{
    stop();
}

BackgroundSession& WorkerThread::session(const ServerAddress& at, const BackgroundSession::Options& options)
{
    session_ = std::make_unique<BackgroundSession>(at, options);
    return *session_;
}

void WorkerThread::start(std::function<void()> work)
{
    if (thread_) return;
    thread_ = QThread::create(std::move(work));
    thread_->start(QThread::LowPriority);
}

void WorkerThread::stop()
{
    stop_ = true;
    if (!thread_) return;
    if (session_) {
        session_->cancel();
        while (!thread_->wait(QDeadlineTimer(kCancelRepeatMs))) session_->cancel();
    }
    thread_->wait();
    delete thread_;
    thread_ = nullptr;
}

bool WorkerThread::running() const
{
    return thread_ && thread_->isRunning();
}
