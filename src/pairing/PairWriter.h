#pragma once

#include "pairing/MappingChange.h"
#include "pairing/PairingEvent.h"
#include "pairing/PairingStep.h"
#include "pairing/SourceRecord.h"

#include <QString>
#include <QUuid>
#include <vector>

class DecisionStore;
class PairingJournal;
class TZConnection;
struct WorkspaceSpec;

// Every pair of this window is written here: one for a key press or a suggestion, many for the
// sure and likely pairs, always by the same steps. Inside the caller's transaction: the codes
// locked in the one global order (billing keys ascending, then logistics keys ascending), the
// old rows of every code locked, each pair checked again under the locks, the old rows of its
// codes deleted, the pair inserted, everything journaled and announced to the other sessions,
// which hear of it when the transaction commits. No statement checks the server first: the
// caller checks it once before. A single pairing is a batch of one pair, sent as the
// deletions and the INSERT of one pair; more pairs go in statements over arrays.
class PairWriter {
public:
    // Pairs per transaction of a batch: their locks fit the server's default lock table.
    static constexpr int kBatchSize = 200;

    // What a pair must still be under the locks.
    enum class Check {
        // The operator's own choice (the button, the suggestion window): both records still in
        // their lists. Otherwise nothing is written and EPairingConflict says why.
        Listed,
        // The sure and likely pairs: both records still listed, stored as they were read, and in
        // no complete pair. A pair that is not is skipped with its reason.
        Unchanged,
    };

    // Why a sure or likely pair was not written (Check::Unchanged).
    enum class Skip {
        Deleted,                // a record is gone from its table
        Rewritten,              // a record's name (or another pair field) is no longer as read
        Paired,                 // a record is paired now, or its list no longer shows it
        BillingNoCounterpart,   // the billing record was decided "nincs párja"
        LogisticsNoCounterpart, // the logistics record was decided "nincs párja"
    };
    // How the operator reads it, e.g. "azóta párosították".
    static QString skipReason(Skip why);

    struct Skipped {
        RecordPair pair;
        QString reason; // skipReason()
    };
    struct Outcome {
        PairingStep step; // step.pairs == 0: nothing written
        std::vector<Skipped> skipped;
        std::vector<PairingEvent> events; // announced in the transaction; `own` is set
        // One pair written from its lists: the new row as stored, in the pair fields' order.
        std::vector<SqlParam> stored;
        // The decisions of its records taken away (a paired record is decided by its pair).
        std::vector<DecisionEvent> decisionEvents;
    };

    // Without a journal no write writes a journal row; the undo record is filled in all the same.
    // The writes of one writer are one operation: a single Ctrl+Z takes them all back.
    PairWriter(const WorkspaceSpec& design, PairingJournal* journal) : design_(design), journal_(journal) {}

    // Every pairing takes the decisions of its records away in its transaction, each kept in the
    // step for undo: the operator's own (Check::Listed) after the question about a "nincs
    // párja", the sure and likely pairs their "később" (a pair whose record is decided "nincs
    // párja" is skipped). Without a store, or without its table, none is looked at.
    void setDecisions(DecisionStore* decisions) { decisions_ = decisions; }

    const WorkspaceSpec& design() const { return design_; }
    PairingJournal* journal() const { return journal_; }

    // Writes the pairs inside the connection's open transaction. A record known by its code only
    // is read from its table under the locks (one that is gone raises: nothing is paired).
    Outcome write(TZConnection& connection, std::vector<RecordPair> pairs, Check check);

    // Which of these records of one side the side's list shows now: its own statement,
    // narrowed to the codes instead of the name filter.
    static std::vector<bool> listed(TZConnection& connection, const WorkspaceSpec& design, Side side,
                                    const std::vector<int>& codes);

private:
    struct Batch;
    void readKnownByCode(Batch& b) const;
    void requireListed(Batch& b) const;
    void skipChanged(Batch& b) const;
    void replace(Batch& b) const;
    void record(Batch& b) const;
    void undecide(Batch& b) const;

    const WorkspaceSpec& design_;
    PairingJournal* journal_ = nullptr;
    DecisionStore* decisions_ = nullptr;
    QUuid operation_ = QUuid::createUuid();
};

// Pairs written as one change of MappingWrite: a pairing (one pair, Check::Listed) or a batch.
class PairWrite : public MappingChange {
public:
    PairWrite(PairWriter& writer, std::vector<RecordPair> pairs, PairWriter::Check check, Kind kind)
        : writer_(writer), pairs_(std::move(pairs)), check_(check), kind_(kind)
    {
    }

    Kind kind() const override { return kind_; }
    void write(TZConnection& connection) override;
    commitcheck::Verdict lookUp(TZConnection& connection) const override;
    void remember(PairingHistory& history, bool certain) const override;
    std::vector<PairingEvent> events() const override { return outcome_.events; }
    std::vector<DecisionEvent> decisionEvents() const override { return outcome_.decisionEvents; }
    std::vector<std::pair<QString, SqlParam>> rowOnTop() const override;

    const PairWriter::Outcome& outcome() const { return outcome_; }

private:
    PairWriter& writer_;
    std::vector<RecordPair> pairs_;
    PairWriter::Check check_;
    Kind kind_;
    PairWriter::Outcome outcome_;
};
