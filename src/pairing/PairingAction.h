#pragma once

#include "db/TZConnection.h"
#include "pairing/PairWriter.h"
#include "pairing/PairingEvent.h"
#include "pairing/Side.h"

#include <optional>
#include <vector>

class Exception;
class PairingHistory;
class TZQuery;
struct WorkspaceSpec;

// Pairs the current billing row with the current logistics row of a workspace's lists
// through the pair writer: older mapping rows of either code go, the new pair is
// inserted, and both source lists are reloaded. The server is checked once before the
// transaction; the mapping view is read again after COMMIT, with the new pair on top
// as the operator has always seen it, and its count label without it.
class PairingAction {
public:
    PairingAction(const WorkspaceSpec& design, TZQuery& billing, TZQuery& logistics, TZQuery& mapping);
    // The pairs removed and the pair stored, each already announced to the other
    // sessions in the pairing's transaction; `own` is set.
    std::vector<PairingEvent> run();
    // The same pairing for the current row of one list and the record of the other side
    // (counterpartSide) with counterpartCode, whose values are read from its table by code.
    std::vector<PairingEvent> runWithCounterpart(Side counterpartSide, int counterpartCode);
    // Where the committed pairing is kept for undo and journaled; none: neither.
    void setHistory(PairingHistory* history) { history_ = history; }

private:
    std::vector<PairingEvent> perform(std::optional<Side> counterpart, int counterpartCode);
    void requireCurrentRows() const;
    void requireCurrentRow(Side side) const;
    // The pair's values from the current rows, as the server sent them.
    PairWriter::Single currentPair(std::optional<Side> counterpart, int counterpartCode) const;
    // After a failure: the mapping view reloaded as the database holds it, or closed.
    void showStoredRows(const Exception& failure);
    // After COMMIT: the view read again, the stored pair on top.
    void showNewPair(const std::vector<SqlParam>& stored);

    const WorkspaceSpec& design_;
    TZQuery& billing_;
    TZQuery& logistics_;
    TZQuery& mapping_;
    PairingHistory* history_ = nullptr;
};
