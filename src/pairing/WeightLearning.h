#pragma once

#include "matching/RankingWeights.h"
#include "pairing/WeightLearner.h"
#include "pairing/WorkspaceKind.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class SuggestionIndexes;
struct WorkspaceSpec;

// The suggestion weights learned from the operator's work, per workspace. The first estimate of
// a workspace runs when its suggestions are first wanted; another when enough new work has come:
// until the first kMinimumPairs examples, as soon as there may be that many, afterwards every
// kEvery new pairs, "nincs párja"s or "nem pár"s. Learned weights go to the workspace's
// suggestion indexes.
//
// Where the database keeps the learned weights table, the first estimate begins by reading the
// weights it kept (for this version of the comparisons), which rank the suggestions until the
// estimate ends, and every estimate writes its weights there: they survive a restart. Without
// the table the weights live for the session only. The estimates of a session share one
// LearningMemory per workspace, so that only the first one reads the sides and builds indexes.
class WeightLearning : public QObject {
    Q_OBJECT
public:
    using SourceSettings = std::function<SuggestionSource()>;
    static constexpr int kEvery = 25;

    // What the weights in use rest on, for whoever asks how young they are (the work queue).
    struct WeightsInUse {
        RankingWeights::Origin origin = RankingWeights::Origin::Default;
        int examples = 0;    // labelled pairs they were estimated from (0 for the defaults)
        QDateTime estimated; // when, by the server's clock; invalid for the defaults and in-session ones not yet kept
        bool kept = false;   // read back from the table or written there: they survive a restart
    };

    WeightLearning(SourceSettings settings, SuggestionIndexes& indexes, QObject* parent = nullptr);
    ~WeightLearning() override;

    // The workspace's suggestions are on screen: its first estimate starts.
    void wanted(const WorkspaceSpec& design);
    // A pair stored in the workspace (by anyone).
    void paired(WorkspaceKind workspace);
    // A record of the workspace decided "nincs párja" (by anyone): negative examples for the next estimate.
    void decidedNoCounterpart(WorkspaceKind workspace);
    // "nem pár" said without the "nem pár" table: a negative example for the next estimates of
    // the session.
    void rejected(const WorkspaceSpec& design, const RejectedCandidate& candidate);
    // A "nem pár" of the workspace stored in the table (by anyone): every estimate reads the
    // stored ones from there, this one counts toward the next.
    void storedRejection(WorkspaceKind workspace);
    // The lists were read again: the next estimate reads the sides anew.
    void refreshed();

    // Pairs counted by the last estimate; -1 before the first one ended.
    int examples(WorkspaceKind workspace) const;
    // Pairs, "nincs párja"s and "nem pár"s counted toward the next estimate since the last one started.
    int freshSinceEstimate(WorkspaceKind workspace) const;
    bool running(WorkspaceKind workspace) const;
    WeightsInUse inUse(WorkspaceKind workspace) const;
    // The last estimate's account (zeros before the first one ended).
    LearningReport lastReport(WorkspaceKind workspace) const;

signals:
    void changed();

private:
    struct State {
        const WorkspaceSpec* design = nullptr;
        int examples = -1;
        int fresh = 0;      // pairs, decisions and "nem pár"s since the last estimate started
        bool again = false; // enough came while one ran
        std::vector<RejectedCandidate> rejected;
        std::unique_ptr<WeightLearner> learner;
        std::shared_ptr<LearningMemory> memory = std::make_shared<LearningMemory>();
        WeightsInUse inUse;
        LearningReport report;
    };

    void fresh(WorkspaceKind workspace);
    void maybeStart(State& state);
    void start(State& state);

    SourceSettings settings_;
    SuggestionIndexes& indexes_;
    std::map<WorkspaceKind, State> states_;
};
