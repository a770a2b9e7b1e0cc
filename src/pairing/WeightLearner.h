#pragma once

#include "matching/RankingWeights.h"
#include "pairing/Side.h"
#include "pairing/SuggestionLoader.h"
#include "pairing/WorkerThread.h"

#include <QMetaType>
#include <QObject>
#include <QString>

#include <vector>
struct WorkspaceSpec;

// A candidate the operator took off a record's suggestion list ("nem pár").
struct RejectedCandidate {
    Side side = Side::Billing; // the record's side; the candidate is of the other one
    QString name;              // the record's name
    int candidate = 0;
};

Q_DECLARE_METATYPE(RankingWeights)

// One estimate of a workspace's ranking weights from the operator's pairs, in a background
// thread, read on a background session of its own that closes once the pairs and names are
// read. Every complete pair stored in the mapping table is an example against the candidates
// an index over the other side (paired records hidden) ranks for the billing record's name now,
// except the pairs that teach only equality: those of batches (the journal's batches of more than one row) when the database keeps the
// journal, those whose sure-pair keys are equal when it does not. The "nem pár" candidates are
// negative examples. With fewer than kMinimumPairs examples the defaults stay.
class WeightLearner : public QObject {
    Q_OBJECT
public:
    static constexpr int kMinimumPairs = 50;

    // source: the connection settings (its statement and kind are not used).
    WeightLearner(SuggestionSource source, const WorkspaceSpec& design, std::vector<RejectedCandidate> rejected,
                  QObject* parent = nullptr);
    ~WeightLearner() override; // stops an estimate under way (its statement cancelled) and waits for its thread

    void start();

signals:
    // weights: learned ones when examples >= kMinimumPairs, the defaults otherwise.
    void finished(RankingWeights weights, int examples);
    void failed(const QString& message);

private:
    void work();

    SuggestionSource source_;
    const WorkspaceSpec& design_;
    std::vector<RejectedCandidate> rejected_;
    WorkerThread worker_;
    BackgroundSession& session_; // the worker's
};
