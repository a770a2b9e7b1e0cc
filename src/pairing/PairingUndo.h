#pragma once

#include "pairing/MappingChange.h"
#include "pairing/PairingEvent.h"
#include "pairing/PairingStep.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>
#include <vector>

class PairingJournal;
class TZConnection;
struct WorkspaceSpec;

// Takes one pairing step back, with the locks of a pairing: its inserted rows go, the rows it
// deleted come back byte for byte. When any row of its codes changed since, nothing is undone
// (EUndoRefused, naming the change).
namespace PairingUndo {
// Inside the connection's open transaction. The pairs taken away and the pairs put back,
// announced to the other sessions in the transaction; `own` is set.
std::vector<PairingEvent> write(TZConnection& connection, const WorkspaceSpec& design, const PairingStep& step,
                                PairingJournal& journal);
// The operator's reading of what changed: rows gone and rows new since the step, each
// shown by `readable`.
QString describeChange(const QList<QByteArray>& then, const QList<QByteArray>& now,
                       const std::function<QString(const QByteArray&)>& readable);
} // namespace PairingUndo

// An undo as a change of MappingWrite: the step's mapping rows as above, then its decisions put
// back as they were (when a record's decision changed since, nothing is undone: EUndoRefused),
// and the "nem pár"s it stored taken away.
// Once it is stored, its step leaves the history.
class UndoWrite : public MappingChange {
public:
    UndoWrite(const WorkspaceSpec& design, PairingStep step, PairingJournal& journal)
        : design_(design), step_(std::move(step)), journal_(journal)
    {
    }

    Kind kind() const override { return Kind::Undo; }
    void write(TZConnection& connection) override;
    commitcheck::Verdict lookUp(TZConnection& connection) const override;
    void remember(PairingHistory& history, bool certain) const override;
    std::vector<PairingEvent> events() const override { return events_; }
    std::vector<DecisionEvent> decisionEvents() const override { return decisionEvents_; }
    std::vector<NotPairEvent> notPairEvents() const override { return notPairEvents_; }
    bool changesLists() const override { return step_.touchesMapping(); }

private:
    void restoreDecisions(TZConnection& connection);
    void removeNotPairs(TZConnection& connection);

    const WorkspaceSpec& design_;
    PairingStep step_;
    PairingJournal& journal_;
    std::vector<PairingEvent> events_;
    std::vector<DecisionEvent> decisionEvents_;
    std::vector<NotPairEvent> notPairEvents_;
};
