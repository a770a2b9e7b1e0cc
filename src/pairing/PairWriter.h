#pragma once

#include "db/TZConnection.h"
#include "pairing/PairingEvent.h"
#include "pairing/PairingStep.h"
#include "pairing/Side.h"
#include "pairing/SurePair.h"

#include <QString>
#include <QUuid>
#include <optional>
#include <vector>

class PairingJournal;
class ResultSet;
struct SourceListSpec;
struct WorkspaceSpec;

// Every pair of this window is written here, one pair for a key press or a suggestion,
// many for the sure and likely pairs, each write in one transaction of its own:
// the codes locked in the one global order (billing keys ascending, then logistics
// keys ascending), each pair checked again under the locks, the old rows of both
// codes deleted, the pair inserted, everything journaled and announced to the other
// sessions, which hear of it when it commits. No statement inside the transaction
// checks the server first: the caller checks it once before.
class PairWriter {
public:
    // The longest wait for a lock held by another session (SQLSTATE 55P03 after it):
    // the session's own limit, set again inside every pairing's transaction.
    static constexpr int kLockTimeoutMs = TZConnection::kLockTimeoutMs;
    // Pairs per transaction of a batch: their locks fit the server's default lock table.
    static constexpr int kBatchSize = 200;

    // One pair from the lists: its values in the order of the workspace's pair fields,
    // as the server sent them (codes as decimal digits), NULL as nullopt.
    struct Single {
        int code3 = 0;
        int code4 = 0;
        std::vector<SqlParam> values;
        // The record of this side is read from its table by its code under the locks;
        // its entries of `values` are ignored.
        std::optional<Side> counterpart;
        QString name3, name4; // as the lists show them, for a refusal's message
    };
    struct Written {
        PairingStep step;                 // the undo record
        std::vector<PairingEvent> events; // the pairs removed and the pair stored; `own` is set
        std::vector<SqlParam> stored;     // the new row as stored, in the pair fields' order
    };

    struct Skipped {
        SurePair pair;
        QString reason;
    };
    struct Outcome {
        PairingStep step; // step.pairs == 0: nothing written
        std::vector<Skipped> skipped;
        std::vector<PairingEvent> events; // announced in the transaction; `own` is set
    };

    // Without a journal no write writes a journal row; the undo record is filled in all the same.
    PairWriter(TZConnection& connection, const WorkspaceSpec& design, PairingJournal* journal)
        : connection_(connection), design_(design), journal_(journal)
    {
    }

    // A single pairing. A record that has left its source list since the list was loaded
    // (another operator paired it) is not paired: nothing changes and EPairingConflict says why.
    // When the session goes before the COMMIT is answered: EUnansweredCommit<Written>.
    Written write(Single pair);
    // A batch of sure or likely pairs; raises (and writes nothing of this batch) on failure.
    // A pair whose record was renamed, removed or paired since is skipped with its reason.
    // The batches of one writer are one write: a single Ctrl+Z takes them all back.
    // When the session goes before the COMMIT of a batch that wrote pairs is answered:
    // EUnansweredCommit<Outcome>.
    Outcome write(const std::vector<SurePair>& pairs);

private:
    struct OldRows {
        std::vector<int> codes3, codes4; // of the pair and of every row found
        QList<QByteArray> rows;          // as stored, sorted
        std::vector<std::pair<int, int>> pairs;
    };
    // Opens the transaction's settings: isolation, lock_timeout.
    void beginSettings(bool ownTransaction);
    // The two advisory locks and the old rows of either code, locked, as one pair takes them.
    OldRows lockOne(int code3, int code4);
    // The deletions and the insert of one pair; the row as stored.
    std::vector<SqlParam> replaceOne(int code3, int code4, const std::vector<SqlParam>& values);
    // The journal row and the undo record of one pair, after its insert.
    void recordOne(PairingStep& step, const OldRows& old, int code3, int code4);
    void readCounterpart(Single& pair) const;
    void requireStillListed(const Single& pair) const;
    bool stillListed(const SourceListSpec& list, int code) const;
    QString codeColumn(Side side) const;
    QString nameColumn(Side side) const;
    std::vector<bool> listed(Side side, const std::vector<int>& codes) const;
    std::vector<SqlParam> valuesOf(const SurePair& pair) const;
    Outcome writeMany(const std::vector<SurePair>& pairs, const std::vector<size_t>& good, Outcome outcome);

    TZConnection& connection_;
    const WorkspaceSpec& design_;
    PairingJournal* journal_ = nullptr;
    QUuid operation_ = QUuid::createUuid();
};
