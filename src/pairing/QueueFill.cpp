#include "pairing/QueueFill.h"

#include "matching/QueueSeeding.h"

#include <QThread>

#include <algorithm>
#include <atomic>
#include <vector>

namespace {
std::atomic<int> pauses{0};
} // namespace

QueueFill::Pause::Pause()
{
    ++pauses;
}

QueueFill::Pause::~Pause()
{
    --pauses;
}

QueueFill::QueueFill(std::shared_ptr<const MatchIndex> own, std::shared_ptr<const MatchIndex> other,
                     std::shared_ptr<void> hold, RefusedCandidates refused, QObject* parent)
    : QObject(parent), own_(std::move(own)), other_(std::move(other)), hold_(std::move(hold)),
      refused_(std::move(refused))
{
    qRegisterMetaType<std::shared_ptr<WorkQueue>>();
}

QueueFill::~QueueFill()
{
    worker_.stop();
}

void QueueFill::start()
{
    started_ = true;
    worker_.start([this] {
        work();
        // Queued to the fill's own thread, after everything the work sent.
        QMetaObject::invokeMethod(
            this, [this] { ended(); }, Qt::QueuedConnection);
    });
}

void QueueFill::dismiss()
{
    worker_.askToStop();
    dismissed_ = true;
    if (ended_ || !started_) deleteLater();
}

void QueueFill::ended()
{
    ended_ = true;
    if (dismissed_) deleteLater();
}

void QueueFill::work()
{
    while (pauses.load() > 0 && !worker_.stopAsked()) QThread::msleep(5);
    // Reading the names is a few percent of the work; the best candidates are the rest.
    const std::vector<MatchRecord> records = own_->shownRecords();
    if (worker_.stopAsked()) return;
    emit progress(2);
    int last = 2;
    std::optional<std::vector<WorkQueue::Seed>> seeds = QueueSeeding::seedsOf(
        *other_, records,
        [&](std::size_t done, std::size_t total) {
            const int percent = 2 + int(total ? 97 * done / total : 97);
            if (percent != last) {
                last = percent;
                emit progress(percent);
            }
            return !worker_.stopAsked();
        },
        refused_);
    if (!seeds || worker_.stopAsked()) return;
    auto queue = std::make_shared<WorkQueue>();
    queue->reset(std::move(*seeds));
    if (worker_.stopAsked()) return;
    emit finished(std::move(queue));
}
