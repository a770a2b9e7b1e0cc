#pragma once

#include "pairing/MappingChange.h"
#include "pairing/NotPair.h"

#include <QString>
#include <vector>

// A "nem pár" as a change of MappingWrite: stored in the "nem pár" table (a pair stored already,
// by anyone, changes nothing) and announced on the decisions' channel. The history keeps it as a
// step of its own, so that Ctrl+Z takes it back like a pairing. The lists' rows do not change.
class NotPairWrite : public MappingChange {
public:
    explicit NotPairWrite(const NotPair& pair) : pair_(pair) {}

    Kind kind() const override { return Kind::NotPair; }
    void write(TZConnection& connection) override;
    commitcheck::Verdict lookUp(TZConnection& connection) const override;
    void remember(PairingHistory& history, bool certain) const override;
    std::vector<PairingEvent> events() const override { return {}; }
    std::vector<NotPairEvent> notPairEvents() const override;
    bool changesLists() const override { return false; }

    // Whether the write stored it (false: it was stored already).
    bool added() const { return added_; }

    // What the operator reads when the database has no "nem pár" table, and how to get one.
    static QString noTableText();

private:
    NotPair pair_;
    bool added_ = false;
};
