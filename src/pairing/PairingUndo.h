#pragma once

#include "pairing/PairingEvent.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>
#include <vector>

class PairingJournal;
class TZConnection;
struct PairingStep;
struct WorkspaceSpec;

// Takes one pairing step back in one transaction, with the locks of a pairing:
// its inserted rows go, the rows it deleted come back byte for byte. When any
// row of its codes changed since, nothing is undone (EUndoRefused, naming the change).
namespace PairingUndo {
// The pairs taken away and the pairs put back, announced to the other sessions in the
// undo's transaction; `own` is set. When the session goes before the COMMIT is answered:
// EUnansweredCommit<std::vector<PairingEvent>> with those events.
std::vector<PairingEvent> run(TZConnection& connection, const WorkspaceSpec& design, const PairingStep& step,
                              PairingJournal& journal);
// The operator's reading of what changed: rows gone and rows new since the step, each
// shown by `readable`.
QString describeChange(const QList<QByteArray>& then, const QList<QByteArray>& now,
                       const std::function<QString(const QByteArray&)>& readable);
} // namespace PairingUndo
