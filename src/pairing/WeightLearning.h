#pragma once

#include "matching/RankingWeights.h"
#include "pairing/WeightLearner.h"
#include "pairing/WorkspaceKind.h"

#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class SuggestionIndexes;
struct WorkspaceSpec;

// The suggestion weights learned from the operator's pairs, per workspace, kept for the
// session only. The first estimate of a workspace runs when its suggestions are first
// wanted; another when enough new pairs have come: until the first kMinimumPairs examples,
// as soon as there may be that many, afterwards every kEvery new pairs or "nem pár"s.
// Learned weights go to the workspace's suggestion indexes.
class WeightLearning : public QObject {
    Q_OBJECT
public:
    using SourceSettings = std::function<SuggestionSource()>;
    static constexpr int kEvery = 25;

    WeightLearning(SourceSettings settings, SuggestionIndexes& indexes, QObject* parent = nullptr);
    ~WeightLearning() override;

    // The workspace's suggestions are on screen: its first estimate starts.
    void wanted(const WorkspaceSpec& design);
    // A pair stored in the workspace (by anyone).
    void paired(WorkspaceKind workspace);
    // "nem pár": a negative example for the next estimate.
    void rejected(const WorkspaceSpec& design, const RejectedCandidate& candidate);

    // Examples found by the last estimate; -1 before the first one ended.
    int examples(WorkspaceKind workspace) const;
    // Pairs and "nem pár"s counted toward the next estimate since the last one started.
    int freshSinceEstimate(WorkspaceKind workspace) const;
    bool running(WorkspaceKind workspace) const;

signals:
    void changed();

private:
    struct State {
        const WorkspaceSpec* design = nullptr;
        int examples = -1;
        int fresh = 0;      // pairs and "nem pár"s since the last estimate started
        bool again = false; // enough came while one ran
        std::vector<RejectedCandidate> rejected;
        std::unique_ptr<WeightLearner> learner;
    };

    void maybeStart(State& state);
    void start(State& state);

    SourceSettings settings_;
    SuggestionIndexes& indexes_;
    std::map<WorkspaceKind, State> states_;
};
