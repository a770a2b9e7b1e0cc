#include "pairing/QueueFill.h"

#include "matching/ParallelWork.h"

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

BestCandidateFinder::Options QueueFill::searchOptions(RefusedCandidates refused)
{
    // As the likely search reads the index (its posting budget: the best candidate is nearly
    // always found within it, see docs/queue.md), on half the cores, two at least: the window,
    // the server and the operator's other work keep the rest.
    BestCandidateFinder::Options options;
    options.postingBudget = BestCandidateFinder::kPostingBudget;
    options.threads = std::max(2, parallelwork::threads() / 2);
    options.refused = std::move(refused);
    return options;
}

WorkQueue::Seed QueueFill::seedOf(const MatchIndex& own, const MatchIndex& other, int code,
                                  const RefusedCandidates& refused)
{
    const std::optional<MatchRecord> record = own.record(code);
    if (!record) return {code, 0, 0.0};
    BestCandidateFinder::Options options = searchOptions(refused);
    options.threads = 1;
    const std::optional<std::vector<BestCandidates>> best = BestCandidateFinder::find(other, {*record}, {}, options);
    if (!best || best->empty()) return {code, 0, 0.0};
    return WorkQueue::seedsOf(*best).front();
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
    const std::optional<std::vector<BestCandidates>> best = BestCandidateFinder::find(
        *other_, records,
        [&](std::size_t done, std::size_t total) {
            const int percent = 2 + int(total ? 97 * done / total : 97);
            if (percent != last) {
                last = percent;
                emit progress(percent);
            }
            return !worker_.stopAsked();
        },
        searchOptions(refused_));
    if (!best || worker_.stopAsked()) return;
    auto queue = std::make_shared<WorkQueue>();
    queue->reset(WorkQueue::seedsOf(*best));
    if (worker_.stopAsked()) return;
    emit finished(std::move(queue));
}
