#pragma once

#include "pairing/PairingJournal.h"
#include "pairing/PairingStep.h"

#include <vector>

// What this window paired, newest last, for undo; and the journal that every
// pairing and undo of this window writes to when the database has one.
class PairingHistory {
public:
    void record(PairingStep step) { steps_.push_back(std::move(step)); }
    bool empty() const { return steps_.empty(); }
    size_t size() const { return steps_.size(); }
    const PairingStep& last() const { return steps_.back(); }
    // The newest step with the steps of the same write before it, newest first.
    std::vector<PairingStep> lastOperation() const
    {
        std::vector<PairingStep> out;
        for (auto it = steps_.rbegin(); it != steps_.rend(); ++it) {
            if (!out.empty() && (it->operation.isNull() || it->operation != out.front().operation)) break;
            out.push_back(*it);
        }
        return out;
    }
    // The step of this batch id, wherever it is now.
    void drop(const QUuid& batch)
    {
        std::erase_if(steps_, [&batch](const PairingStep& s) { return s.batch == batch; });
    }
    PairingJournal& journal() { return journal_; }

private:
    std::vector<PairingStep> steps_;
    PairingJournal journal_;
};
