#pragma once

#include "pairing/Decision.h"
#include "pairing/NotPair.h"
#include "pairing/Side.h"
#include "pairing/WorkspaceKind.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUuid>
#include <optional>
#include <utility>
#include <vector>

// One record's decision as a step changed it: taking the step back puts `before` back, provided
// the record's decision is still `after`.
struct DecisionStep {
    Side side = Side::Billing;
    int code = 0;
    std::optional<Decision> before;
    std::optional<Decision> after;
};

// One pairing or decision of this window as it can be taken back: the mapping rows it
// deleted and inserted, each as the row's JSON text (UTF-8) exactly as stored,
// and every row that named one of its codes when it committed.
struct PairingStep {
    WorkspaceKind workspace = WorkspaceKind::Partner;
    QUuid batch;             // the journal's batch id of the step
    QUuid operation;         // the steps of one write (every batch of one sure pairs
                             // write) go back together; null: this step alone
    int pairs = 0;           // 1 for a single pairing, more for a batch
    std::vector<int> codes3; // billing codes whose rows the step touched, ascending
    std::vector<int> codes4; // logistics codes, ascending
    QList<QByteArray> deleted;
    QList<QByteArray> inserted;
    QList<QByteArray> after; // sorted
    // The complete pairs (both codes present) among the deleted and the inserted rows:
    // an undo announces them as put back and as taken away.
    std::vector<std::pair<int, int>> pairsDeleted;
    std::vector<std::pair<int, int>> pairsInserted;
    // The decisions it changed: a decision of its own, or the decisions a pairing took away.
    std::vector<DecisionStep> decisions;
    // The "nem pár"s it stored: taking it back takes them away.
    std::vector<NotPair> notPairs;

    // Whether it wrote into the mapping table (a decision alone does not).
    bool touchesMapping() const
    {
        return pairs > 0 || !deleted.isEmpty() || !inserted.isEmpty() || !codes3.empty() || !codes4.empty();
    }
};
