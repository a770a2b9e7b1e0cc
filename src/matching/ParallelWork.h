#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <vector>

// Work spread over the cores the process may run on (QThread::idealThreadCount, which follows
// the process's CPU affinity): the calling thread takes a share and helper threads the rest, and
// the call returns when all are done. Every result lands where its input was, so a result does
// not depend on how many threads did the work.
namespace parallelwork {

int threads();

// fn(begin, end) on consecutive ranges covering [0, n) exactly once, one range per thread, no range
// shorter than minPerThread (fewer threads for little work). An exception thrown by fn is passed on
// once every range is done.
void forRanges(std::size_t n, std::size_t minPerThread, const std::function<void(std::size_t, std::size_t)>& fn);

// fn(part) for part in [0, parts), each on a thread of its own as far as there are cores.
void forParts(int parts, const std::function<void(int)>& fn);

// Sorts v by less as std::sort would (less must order every two elements: equal ones would come
// out in no fixed order), ranges sorted on every core and merged.
template <typename T, typename Less>
void sort(std::vector<T>& v, Less less)
{
    const int parts = std::max(1, std::min(threads(), static_cast<int>(v.size() / 50000)));
    if (parts == 1) {
        std::sort(v.begin(), v.end(), less);
        return;
    }
    std::vector<std::size_t> bounds;
    for (int p = 0; p <= parts; ++p)
        bounds.push_back(v.size() * static_cast<std::size_t>(p) / static_cast<std::size_t>(parts));
    forParts(parts, [&](int p) {
        std::sort(v.begin() + static_cast<std::ptrdiff_t>(bounds[static_cast<std::size_t>(p)]),
                  v.begin() + static_cast<std::ptrdiff_t>(bounds[static_cast<std::size_t>(p) + 1]), less);
    });
    // Neighbouring sorted ranges merged pairwise until one is left.
    std::vector<T> buffer(v.size());
    while (bounds.size() > 2) {
        const int merges = static_cast<int>(bounds.size() - 1) / 2;
        forParts(merges, [&](int m) {
            const auto at = [&](std::size_t i) { return v.begin() + static_cast<std::ptrdiff_t>(bounds[i]); };
            const std::size_t k = 2 * static_cast<std::size_t>(m);
            std::merge(std::make_move_iterator(at(k)), std::make_move_iterator(at(k + 1)),
                       std::make_move_iterator(at(k + 1)), std::make_move_iterator(at(k + 2)),
                       buffer.begin() + static_cast<std::ptrdiff_t>(bounds[k]), less);
        });
        // A range left over at the end is copied as it is.
        if ((bounds.size() - 1) % 2 == 1) {
            const std::size_t from = bounds[bounds.size() - 2];
            std::move(v.begin() + static_cast<std::ptrdiff_t>(from), v.end(),
                      buffer.begin() + static_cast<std::ptrdiff_t>(from));
        }
        v.swap(buffer);
        std::vector<std::size_t> merged;
        for (std::size_t i = 0; i < bounds.size(); i += 2) merged.push_back(bounds[i]);
        if (merged.back() != v.size()) merged.push_back(v.size());
        bounds.swap(merged);
    }
}

} // namespace parallelwork
