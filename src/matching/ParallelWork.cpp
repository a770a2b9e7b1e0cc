#include "matching/ParallelWork.h"

#include <QThread>

#include <exception>
#include <mutex>
#include <thread>

int parallelwork::threads()
{
    return std::max(1, QThread::idealThreadCount());
}

void parallelwork::forParts(int parts, const std::function<void(int)>& fn)
{
    if (parts <= 0) return;
    std::exception_ptr failure;
    std::mutex failureLock;
    const auto guarded = [&](int part) {
        try {
            fn(part);
        } catch (...) {
            const std::lock_guard<std::mutex> lock(failureLock);
            if (!failure) failure = std::current_exception();
        }
    };
    std::vector<std::thread> helpers;
    helpers.reserve(static_cast<std::size_t>(parts - 1));
    for (int p = 1; p < parts; ++p) helpers.emplace_back(guarded, p);
    guarded(0);
    for (std::thread& t : helpers) t.join();
    if (failure) std::rethrow_exception(failure);
}

void parallelwork::forRanges(std::size_t n, std::size_t minPerThread,
                             const std::function<void(std::size_t, std::size_t)>& fn)
{
    if (n == 0) return;
    const std::size_t most = std::max<std::size_t>(1, n / std::max<std::size_t>(1, minPerThread));
    const int parts = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(threads()), most));
    forParts(parts, [&](int p) {
        const std::size_t begin = n * static_cast<std::size_t>(p) / static_cast<std::size_t>(parts);
        const std::size_t end = n * static_cast<std::size_t>(p + 1) / static_cast<std::size_t>(parts);
        if (begin < end) fn(begin, end);
    });
}
