#pragma once

#include "matching/MatchIndex.h"

#include <functional>
#include <vector>

// The candidates an operator answered "nem pár" for a record: left out of the record's
// candidates wherever they are ranked (the suggestion window's list, the work queue's fill and
// its refresh), so that none of them rests on a pair already refused. Asked of the side whose
// records are ranked; both functions must be safe on the threads that rank (a fill's snapshot
// is read by several).
class RefusedCandidates {
public:
    // Whether the record and the candidate of the other side are a "nem pár".
    using Refused = std::function<bool(int code, int candidate)>;
    // How many candidates the record has refused.
    using Count = std::function<int(int code)>;

    RefusedCandidates() = default; // none refused
    RefusedCandidates(Refused refused, Count count) : refused_(std::move(refused)), count_(std::move(count)) {}

    bool refused(int code, int candidate) const { return refused_ && refused_(code, candidate); }
    // How many candidates to rank so that k are left once the refused are out.
    int toRank(int code, int k) const { return count_ ? k + count_(code) : k; }
    // The record's candidates without the refused ones, the first k of them at most.
    void leaveOut(int code, std::vector<RankedCandidate>& ranked, int k) const
    {
        if (refused_) std::erase_if(ranked, [&](const RankedCandidate& r) { return refused_(code, r.candidate.code); });
        if (ranked.size() > std::size_t(k)) ranked.resize(std::size_t(k));
    }

private:
    Refused refused_;
    Count count_;
};
