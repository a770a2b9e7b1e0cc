#pragma once

#include "db/TZConnection.h"
#include "pairing/PairingEvent.h"
#include "pairing/Side.h"

#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

class Exception;
class PairingHistory;
class QVariant;
class ResultSet;
class TZQuery;
struct SourceListSpec;
struct WorkspaceSpec;

// Stores the pair of the current billing row and the current logistics row:
// older mapping rows of either code go, the new pair is inserted, and both
// source lists are reloaded. The deletions and the insert take effect together
// or not at all, and pairings that touch the same codes wait for each other.
// A record that has left its list since the list was loaded (another operator
// paired it) is not paired: nothing changes and EPairingConflict says why.
class PairingAction {
public:
    // The longest wait for a lock held by another session (SQLSTATE 55P03 after it):
    // the session's own limit, set again inside the pairing's transaction.
    static constexpr int kLockTimeoutMs = TZConnection::kLockTimeoutMs;

    // The deletions run on the mapping query's connection, each through the statement
    // executor's short-lived query, owned by the mapping query while it runs.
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
    struct Counterpart {
        Side side = Side::Billing;
        int code = 0;
    };
    std::vector<PairingEvent> perform(const Counterpart* counterpart);
    void requireCurrentRows() const;
    void requireCurrentRow(Side side) const;
    // The counterpart's values in pairFields order (only its side's entries are set).
    void readCounterpart(TZConnection& connection, const Counterpart& counterpart, std::vector<QVariant>& codes,
                         std::vector<std::optional<QByteArray>>& texts) const;
    // After a failure: the mapping view reloaded as the database holds it, or closed.
    void showStoredRows(const Exception& failure);
    QString codeColumn(Side side) const; // the mapping table's code column of one side
    QString nameColumn(Side side) const; // the mapping table's name column of one side
    // Raises EPairingConflict when either record is no longer listed by its source list's rule.
    void requireStillListed(TZConnection& connection, int code3, const QString& name3, int code4,
                            const QString& name4) const;
    std::vector<PairingEvent> removedPairs(const ResultSet& oldRows, int code3, int code4) const;
    void deleteRows(TZConnection& connection, const QString& text);
    static bool stillListed(TZConnection& connection, const SourceListSpec& list, int code);

    const WorkspaceSpec& design_;
    TZQuery& billing_;
    TZQuery& logistics_;
    TZQuery& mapping_;
    PairingHistory* history_ = nullptr;
};
