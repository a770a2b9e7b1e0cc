#pragma once

#include "pairing/Side.h"
#include "pairing/SourceRecord.h"

#include <optional>

class DecisionEvents;
class DecisionMarks;
class PairingEvents;
class PairingHistory;
class TZQuery;
struct WorkspaceSpec;

// Pairs the current billing row with the current logistics row of a workspace's lists: older
// mapping rows of either code go, the new pair is inserted, and both source lists are reloaded.
// It is written as every change of the mapping table is (MappingWrite): the server is checked
// once before the transaction, and the mapping view is read again after COMMIT, with the new
// pair on top as the operator has always seen it, and its count label without it.
class PairingAction {
public:
    PairingAction(const WorkspaceSpec& design, TZQuery& billing, TZQuery& logistics, TZQuery& mapping);
    void run();
    // The same pairing for the current row of one list and the record of the other side
    // (counterpartSide) with counterpartCode, whose values are read from its table by code.
    void runWithCounterpart(Side counterpartSide, int counterpartCode);
    // Where the committed pairing is kept for undo and journaled; none: neither.
    void setHistory(PairingHistory* history) { history_ = history; }
    // Where this window hears of the pairs stored and removed; none: nowhere.
    void setEvents(PairingEvents* events) { events_ = events; }
    // The decisions known to this window: a record decided "nincs párja" is paired only after a
    // question, and its pairing takes the decision away. None: no record is asked about, and the
    // pairing still takes the decisions away.
    // `events` hears of the decisions taken away.
    void setDecisions(DecisionMarks* decisions, DecisionEvents* events)
    {
        decisions_ = decisions;
        decisionEvents_ = events;
    }

private:
    void perform(std::optional<Side> counterpart, int counterpartCode);
    void requireCurrentRows() const;
    void requireCurrentRow(Side side) const;
    // The pair from the current rows, read once.
    RecordPair currentPair(std::optional<Side> counterpart, int counterpartCode) const;
    // Asks about the records of the pair decided "nincs párja"; false: nothing is paired.
    bool confirmDecided(const RecordPair& pair) const;

    const WorkspaceSpec& design_;
    TZQuery& billing_;
    TZQuery& logistics_;
    TZQuery& mapping_;
    PairingHistory* history_ = nullptr;
    PairingEvents* events_ = nullptr;
    DecisionMarks* decisions_ = nullptr;
    DecisionEvents* decisionEvents_ = nullptr;
};
