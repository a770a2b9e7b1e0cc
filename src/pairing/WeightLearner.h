#pragma once

#include "matching/MatchIndex.h"
#include "matching/RankingWeights.h"
#include "matching/StoredPairExample.h"
#include "pairing/LearnedWeightsStore.h"
#include "pairing/Side.h"
#include "pairing/SuggestionLoader.h"
#include "pairing/WorkerThread.h"

#include <QMetaType>
#include <QObject>
#include <QString>

#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>
struct WorkspaceSpec;

// A candidate the operator took off a record's suggestion list ("nem pár").
struct RejectedCandidate {
    Side side = Side::Billing; // the record's side; the candidate is of the other one
    QString name;              // the record's name
    int candidate = 0;
};

// What one estimate of a workspace leaves for the next one in the session: the index over the
// logistics side (searched for every pair and billing record) as the first estimate read it,
// the one over the billing side once a logistics record had to be searched (a "nincs párja" or
// "nem pár" of that side; until then only the billing records of the pairs and decisions are
// read), the codes hidden in them as paired, and every example already compared, so that a
// later estimate reads only codes and compares only what is new. Records added or renamed
// since an index was built are not seen in it until the memory is dropped (a new one reads the
// sides again). The billing index is never there without the logistics one. Used by one
// estimate at a time.
struct LearningMemory {
    std::unique_ptr<MatchIndex> billing, logistics;
    std::set<int> hiddenBilling, hiddenLogistics;
    std::map<std::pair<int, int>, QueryExample> pairs;      // by billing and logistics code
    std::map<std::pair<Side, int>, QueryExample> unmatched; // "nincs párja" records, by side and code
};

// What an estimate found and did.
struct LearningReport {
    int pairs = 0;            // complete pairs counted as examples
    int noCounterpart = 0;    // records decided "nincs párja" whose candidates counted as negatives
    int rejected = 0;         // "nem pár"s counted
    int compared = 0;         // examples compared now; the others came from the memory
    bool kept = false;        // the weights went to the table and survive a restart
    QString keepFailure;      // why they did not, when the table is there but the write failed
    QString keepFailureState; // its SQLSTATE, when the server gave one
    // Milliseconds of each part: reading, the indexes, the examples, the estimate, the write.
    qint64 readMs = 0, indexMs = 0, examplesMs = 0, estimateMs = 0, keepMs = 0;
};

Q_DECLARE_METATYPE(RankingWeights)
Q_DECLARE_METATYPE(KeptWeights)
Q_DECLARE_METATYPE(LearningReport)

// One estimate of a workspace's ranking weights from the operator's work, in a background
// thread, read on a background session of its own that closes once the codes and names are
// read. Every complete pair stored in the mapping table is an example against the candidates
// an index over the other side (paired records hidden) ranks for the billing record's name,
// except the pairs that teach only equality: those of batches (the journal's batches of more
// than one row) when the database keeps the journal, those whose sure-pair keys are equal when
// it does not. A record decided "nincs párja" (the decisions table, when there is one) adds its
// candidates as negatives (StoredPairExample::ofUnmatched), a "nem pár" its one candidate: those
// of the "nem pár" table, when there is one, and those the session kept without it. With
// fewer than kMinimumPairs pairs the defaults stay.
//
// With the learned weights table (LearnedWeightsStore) the estimate first reads the weights
// kept there and reports them (loaded), when asked to, and writes its result there at the end,
// on the same session opened once more for that one short transaction; without the table it
// does neither and says nothing about it.
class WeightLearner : public QObject {
    Q_OBJECT
public:
    static constexpr int kMinimumPairs = 50;

    // source: the connection settings (its statement and kind are not used). memory: what the
    // estimates before left (an empty one when none); readKept: report the kept weights first.
    WeightLearner(SuggestionSource source, const WorkspaceSpec& design, std::vector<RejectedCandidate> rejected,
                  std::shared_ptr<LearningMemory> memory = {}, bool readKept = false, QObject* parent = nullptr);
    ~WeightLearner() override; // stops an estimate under way (its statement cancelled) and waits for its thread

    void start();

signals:
    // The weights the table kept for the workspace and this version of the comparisons.
    void loaded(KeptWeights kept);
    // weights: learned ones when report.pairs >= kMinimumPairs, the defaults otherwise.
    void finished(RankingWeights weights, LearningReport report);
    void failed(const QString& message);

private:
    void work();

    SuggestionSource source_;
    const WorkspaceSpec& design_;
    std::vector<RejectedCandidate> rejected_;
    std::shared_ptr<LearningMemory> memory_;
    bool readKept_;
    WorkerThread worker_;
    BackgroundSession& session_; // the worker's
};
