#pragma once

#include "matching/LikelyPairRule.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <unordered_map>
#include <vector>

// The order in which the suggestion window offers the records of one side that are left to
// decide: the clearest first (the highest score of its best candidate, then the lower code),
// the records put off ("később") after every other in the order they were put off, and a
// record with no counterpart ("nincs párja") or paired never. Why this order: docs/queue.md.
//
// A record's score is the one it was given (seeded from its best candidates) until its best
// candidate is paired to another record or answered "nem pár" for it: then, before the record
// is offered, it is ranked again (Refresh) and takes its place by its new score. Hiding other candidates only raises a
// score, so a record whose best candidate is still free is at least as clear as it stands.
// Plain data, no thread of its own: one owner calls it.
class WorkQueue {
public:
    struct Seed {
        int code{0};
        int best{0}; // its best candidate on the other side, 0 when none
        double score{0.0};
    };
    enum class State { Unknown, Open, Later, Paired, NoCounterpart };

    // The record's best candidate and its score now (best 0 when it has none left).
    using Refresh = std::function<Seed(int code)>;
    // Records not to offer now (those another operator has on screen), left in their place.
    using Skip = std::function<bool(int code)>;

    // Records ranked again at most this many times to find one record to offer: each costs a
    // query of the index, and offering one a little less clear than another does no harm.
    static constexpr int kMaxRefreshes = 8;

    // The order of the open records: the clearest first, or (uncertainty sampling, while the
    // learned weights are young) the one whose answer teaches the weights most first: the record
    // whose best candidate's probability is nearest one half, ties by the lower code.
    enum class Order { Clearest, MostTelling };
    // The learned weights are young while they rest on fewer decisions than this: on the sets
    // whose recall the learning moves, most of what 400 examples gain is there at 200
    // (docs/queue.md).
    static constexpr int kYoungExamples = 200;
    // The order to offer in: MostTelling only when sampling is switched on and the weights in
    // use rest on fewer than kYoungExamples decisions.
    static Order orderFor(bool sampling, int examples);

    // The seeds of the records of the side followed (BestCandidateFinder::find).
    static std::vector<Seed> seedsOf(const std::vector<BestCandidates>& best);

    // Starts again with these records, every one open; a code given twice is kept once (the first).
    void reset(const std::vector<Seed>& records);
    // The open records offered in this order from now on (the order is kept by reset).
    void setOrder(Order order);
    Order order() const { return order_; }

    // The record to offer next; none when every record is decided or skipped.
    std::optional<int> next(const Refresh& refresh = {}, const Skip& skip = {});

    // Decisions on a record of the side followed (made here or in another window or session).
    void paired(int code, int counterpart);
    void noCounterpart(int code);
    void later(int code);
    // The record's decision taken back: it is open again with its score, and the counterpart
    // of its pair free again.
    void takeBack(int code);

    // A candidate answered "nem pár" for the record, or such an answer taken back: the record is
    // ranked again (Refresh) before it is offered when the refused candidate was its best; on an
    // answer taken back (the candidate back may be its best again, its score higher) at the next
    // step, wherever its place.
    void refused(int code, int candidate);
    void refusalTakenBack(int code);

    // A record of the other side paired or unpaired with a record this queue does not hold.
    void counterpartTaken(int counterpart);
    void counterpartFreed(int counterpart);
    bool isTaken(int counterpart) const;

    State state(int code) const;
    // Open or put off: still to decide ("később" counts as left).
    bool isUndecided(int code) const;
    std::size_t size() const { return records_.size(); }
    std::size_t openCount() const { return open_; }
    std::size_t laterCount() const { return later_; }
    // Paired or "nincs párja".
    std::size_t decidedCount() const { return records_.size() - open_ - later_; }

private:
    struct Record {
        int best{0};
        double score{0.0};
        State state{State::Open};
        int counterpart{0};
        std::uint32_t version{0};
        std::uint64_t laterTurn{0};
        bool rankAgain{false}; // its candidates changed by a "nem pár"
    };
    struct Entry {
        double key{0.0}; // the higher first
        int code{0};
        std::uint32_t version{0};
    };
    struct LaterEntry {
        int code{0};
        std::uint64_t turn{0};
    };
    static bool offeredAfter(const Entry& x, const Entry& y);

    Record* find(int code);
    const Record* find(int code) const;
    void leave(Record& r, State to);
    void reopen(int code, Record& r);
    void push(int code, const Record& r);
    double keyOf(double score) const;
    // Whether an entry still stands for its record: not left behind by a later move of it.
    bool current(const Entry& e) const;
    bool current(const LaterEntry& e) const;
    void rankAgain(int code, Record& r, const Refresh& refresh);
    std::optional<int> nextOpen(const Refresh& refresh, const Skip& skip);
    std::optional<int> nextLater(const Skip& skip);

    std::vector<int> codes_; // sorted; records_[i] is the record of codes_[i]
    std::vector<Record> records_;
    std::vector<Entry> heap_; // open records, the next one in front; stale entries skipped
    std::deque<LaterEntry> laterQueue_;
    std::vector<int> rankSoon_;          // records whose score may have risen: ranked again at the next step
    std::unordered_map<int, int> taken_; // counterparts in a pair: how many pairs
    std::uint64_t laterTurns_{0};
    std::size_t open_{0};
    std::size_t later_{0};
    Order order_{Order::Clearest};
};
