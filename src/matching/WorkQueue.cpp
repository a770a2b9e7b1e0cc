#include "matching/WorkQueue.h"

#include <algorithm>
#include <cmath>

std::vector<WorkQueue::Seed> WorkQueue::seedsOf(const std::vector<BestCandidates>& best)
{
    std::vector<Seed> out;
    out.reserve(best.size());
    for (const BestCandidates& c : best) out.push_back({c.code, c.best, c.best == 0 ? 0.0 : c.bestScore});
    return out;
}

bool WorkQueue::offeredAfter(const Entry& x, const Entry& y)
{
    if (x.key != y.key) return x.key < y.key;
    return x.code > y.code;
}

WorkQueue::Order WorkQueue::orderFor(bool sampling, int examples)
{
    return sampling && examples < kYoungExamples ? Order::MostTelling : Order::Clearest;
}

double WorkQueue::keyOf(double score) const
{
    // Scores are probabilities times 100: nearest 50 is the answer least known beforehand.
    return order_ == Order::Clearest ? score : -std::abs(score - 50.0);
}

void WorkQueue::setOrder(Order order)
{
    if (order == order_) return;
    order_ = order;
    heap_.clear();
    for (std::size_t i = 0; i < records_.size(); ++i) {
        const Record& r = records_[i];
        if (r.state == State::Open) heap_.push_back({keyOf(r.score), codes_[i], r.version});
    }
    std::make_heap(heap_.begin(), heap_.end(), offeredAfter);
}

void WorkQueue::reset(const std::vector<Seed>& records)
{
    std::vector<Seed> sorted = records;
    // Stable, so that of a code given twice the first is kept.
    std::stable_sort(sorted.begin(), sorted.end(), [](const Seed& x, const Seed& y) { return x.code < y.code; });
    sorted.erase(
        std::unique(sorted.begin(), sorted.end(), [](const Seed& x, const Seed& y) { return x.code == y.code; }),
        sorted.end());
    codes_.clear();
    records_.clear();
    heap_.clear();
    laterQueue_.clear();
    rankSoon_.clear();
    taken_.clear();
    laterTurns_ = 0;
    codes_.reserve(sorted.size());
    records_.reserve(sorted.size());
    heap_.reserve(sorted.size());
    for (const Seed& s : sorted) {
        codes_.push_back(s.code);
        Record r;
        r.best = s.best;
        r.score = s.score;
        records_.push_back(r);
        heap_.push_back({keyOf(s.score), s.code, 0});
    }
    std::make_heap(heap_.begin(), heap_.end(), offeredAfter);
    open_ = records_.size();
    later_ = 0;
}

WorkQueue::Record* WorkQueue::find(int code)
{
    const auto it = std::lower_bound(codes_.begin(), codes_.end(), code);
    if (it == codes_.end() || *it != code) return nullptr;
    return &records_[static_cast<std::size_t>(it - codes_.begin())];
}

const WorkQueue::Record* WorkQueue::find(int code) const
{
    return const_cast<WorkQueue*>(this)->find(code);
}

bool WorkQueue::current(const Entry& e) const
{
    const Record* r = find(e.code);
    return r != nullptr && r->state == State::Open && r->version == e.version;
}

bool WorkQueue::current(const LaterEntry& e) const
{
    const Record* r = find(e.code);
    return r != nullptr && r->state == State::Later && r->laterTurn == e.turn;
}

void WorkQueue::push(int code, const Record& r)
{
    heap_.push_back({keyOf(r.score), code, r.version});
    std::push_heap(heap_.begin(), heap_.end(), offeredAfter);
}

std::optional<int> WorkQueue::next(const Refresh& refresh, const Skip& skip)
{
    if (const std::optional<int> open = nextOpen(refresh, skip)) return open;
    return nextLater(skip);
}

std::optional<int> WorkQueue::nextOpen(const Refresh& refresh, const Skip& skip)
{
    std::vector<Entry> skipped;
    std::optional<int> found;
    int refreshes = 0;
    // Records whose score may have risen take their new place first; their old entries go stale.
    while (refresh && !rankSoon_.empty() && refreshes < kMaxRefreshes) {
        const int code = rankSoon_.back();
        rankSoon_.pop_back();
        Record* r = find(code);
        if (r == nullptr || r->state != State::Open) continue;
        ++refreshes;
        rankAgain(code, *r, refresh);
    }
    while (!heap_.empty()) {
        const Entry top = heap_.front();
        if (!current(top)) {
            std::pop_heap(heap_.begin(), heap_.end(), offeredAfter);
            heap_.pop_back();
            continue;
        }
        if (skip && skip(top.code)) {
            std::pop_heap(heap_.begin(), heap_.end(), offeredAfter);
            heap_.pop_back();
            skipped.push_back(top);
            continue;
        }
        Record& r = *find(top.code);
        if (refresh && (r.rankAgain || (r.best != 0 && isTaken(r.best))) && refreshes < kMaxRefreshes) {
            ++refreshes;
            std::pop_heap(heap_.begin(), heap_.end(), offeredAfter);
            heap_.pop_back();
            rankAgain(top.code, r, refresh);
            continue;
        }
        found = top.code;
        break;
    }
    for (const Entry& e : skipped) {
        heap_.push_back(e);
        std::push_heap(heap_.begin(), heap_.end(), offeredAfter);
    }
    return found;
}

void WorkQueue::rankAgain(int code, Record& r, const Refresh& refresh)
{
    const Seed now = refresh(code);
    r.best = now.best;
    r.score = now.best == 0 ? 0.0 : now.score;
    r.rankAgain = false;
    ++r.version;
    push(code, r);
}

std::optional<int> WorkQueue::nextLater(const Skip& skip)
{
    while (!laterQueue_.empty() && !current(laterQueue_.front())) laterQueue_.pop_front();
    for (const LaterEntry& e : laterQueue_) {
        if (current(e) && !(skip && skip(e.code))) return e.code;
    }
    return std::nullopt;
}

void WorkQueue::leave(Record& r, State to)
{
    if (r.state == State::Open) --open_;
    if (r.state == State::Later) --later_;
    if (r.state == State::Paired) counterpartFreed(r.counterpart);
    r.state = to;
    r.counterpart = 0;
    if (to == State::Open) ++open_;
    if (to == State::Later) ++later_;
}

void WorkQueue::reopen(int code, Record& r)
{
    leave(r, State::Open);
    ++r.version;
    push(code, r);
}

void WorkQueue::paired(int code, int counterpart)
{
    Record* r = find(code);
    if (r == nullptr) {
        counterpartTaken(counterpart);
        return;
    }
    leave(*r, State::Paired);
    r->counterpart = counterpart;
    counterpartTaken(counterpart);
}

void WorkQueue::noCounterpart(int code)
{
    if (Record* r = find(code)) leave(*r, State::NoCounterpart);
}

void WorkQueue::later(int code)
{
    Record* r = find(code);
    if (r == nullptr) return;
    leave(*r, State::Later);
    r->laterTurn = ++laterTurns_;
    laterQueue_.push_back({code, r->laterTurn});
}

void WorkQueue::takeBack(int code)
{
    Record* r = find(code);
    if (r == nullptr || r->state == State::Open) return;
    reopen(code, *r);
}

void WorkQueue::refused(int code, int candidate)
{
    Record* r = find(code);
    if (r != nullptr && r->best == candidate && candidate != 0) r->rankAgain = true;
}

void WorkQueue::refusalTakenBack(int code)
{
    Record* r = find(code);
    if (r == nullptr) return;
    r->rankAgain = true;
    rankSoon_.push_back(code);
}

void WorkQueue::counterpartTaken(int counterpart)
{
    if (counterpart != 0) ++taken_[counterpart];
}

void WorkQueue::counterpartFreed(int counterpart)
{
    const auto it = taken_.find(counterpart);
    if (it == taken_.end()) return;
    if (--it->second <= 0) taken_.erase(it);
}

bool WorkQueue::isTaken(int counterpart) const
{
    return taken_.count(counterpart) > 0;
}

WorkQueue::State WorkQueue::state(int code) const
{
    const Record* r = find(code);
    return r == nullptr ? State::Unknown : r->state;
}

bool WorkQueue::isUndecided(int code) const
{
    const State s = state(code);
    return s == State::Open || s == State::Later;
}
