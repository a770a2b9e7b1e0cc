#pragma once

#include "pairing/DecisionKind.h"
#include "pairing/DecisionStore.h"
#include "pairing/MappingChange.h"
#include "pairing/PairingStep.h"
#include "pairing/Side.h"

#include <QString>
#include <vector>

struct WorkspaceSpec;

// A decision about one record ("nincs párja" or "később") as a change of MappingWrite: the
// record must still be in its list; its decision is stored (replacing the one it had) with its
// name as stored, under the record's pairing lock, and announced on the decisions' channel. The
// history keeps it as a step of its own, so that Ctrl+Z takes it back like a pairing (the
// decision it replaced comes back as it was). The lists' rows do not change: only the view is
// read again.
class DecisionWrite : public MappingChange {
public:
    DecisionWrite(const WorkspaceSpec& design, Side side, int code, DecisionKind kind)
        : design_(design), side_(side), code_(code), kind_(kind)
    {
    }

    Kind kind() const override { return Kind::Decision; }
    void write(TZConnection& connection) override;
    commitcheck::Verdict lookUp(TZConnection& connection) const override;
    void remember(PairingHistory& history, bool certain) const override;
    std::vector<PairingEvent> events() const override { return {}; }
    std::vector<DecisionEvent> decisionEvents() const override { return DecisionStore::events(change_); }
    bool changesLists() const override { return false; }

    const DecisionStore::Change& change() const { return change_; }

    // What the operator reads when the database has no decisions table, and how to get one.
    static QString noTableText();

private:
    const WorkspaceSpec& design_;
    Side side_;
    int code_;
    DecisionKind kind_;
    DecisionStore::Change change_;
};
