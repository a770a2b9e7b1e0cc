#include "pairing/WeightLearning.h"

#include "pairing/SuggestionIndexes.h"
#include "pairing/WorkspaceSpec.h"

#include <algorithm>

WeightLearning::WeightLearning(SourceSettings settings, SuggestionIndexes& indexes, QObject* parent)
    : QObject(parent), settings_(std::move(settings)), indexes_(indexes)
{
}

WeightLearning::~WeightLearning() = default;

void WeightLearning::wanted(const WorkspaceSpec& design)
{
    State& state = states_[design.kind];
    state.design = &design;
    if (state.examples < 0 && !state.learner) start(state);
}

void WeightLearning::paired(WorkspaceKind workspace)
{
    const auto it = states_.find(workspace);
    if (it == states_.end()) return; // its first estimate counts every pair anyway
    ++it->second.fresh;
    maybeStart(it->second);
}

void WeightLearning::decidedNoCounterpart(WorkspaceKind workspace)
{
    const auto it = states_.find(workspace);
    if (it == states_.end()) return; // its first estimate counts every decision anyway
    ++it->second.fresh;
    maybeStart(it->second);
}

void WeightLearning::storedRejection(WorkspaceKind workspace)
{
    const auto it = states_.find(workspace);
    if (it == states_.end()) return; // its first estimate reads every stored one anyway
    ++it->second.fresh;
    maybeStart(it->second);
}

void WeightLearning::refreshed()
{
    // An estimate under way keeps the memory it was given.
    for (auto& [kind, state] : states_) state.memory = std::make_shared<LearningMemory>();
}

void WeightLearning::rejected(const WorkspaceSpec& design, const RejectedCandidate& candidate)
{
    State& state = states_[design.kind];
    state.design = &design;
    state.rejected.push_back(candidate);
    ++state.fresh;
    maybeStart(state);
}

int WeightLearning::examples(WorkspaceKind workspace) const
{
    const auto it = states_.find(workspace);
    return it == states_.end() ? -1 : it->second.examples;
}

int WeightLearning::freshSinceEstimate(WorkspaceKind workspace) const
{
    const auto it = states_.find(workspace);
    return it == states_.end() ? 0 : it->second.fresh;
}

WeightLearning::WeightsInUse WeightLearning::inUse(WorkspaceKind workspace) const
{
    const auto it = states_.find(workspace);
    return it == states_.end() ? WeightsInUse{} : it->second.inUse;
}

LearningReport WeightLearning::lastReport(WorkspaceKind workspace) const
{
    const auto it = states_.find(workspace);
    return it == states_.end() ? LearningReport{} : it->second.report;
}

bool WeightLearning::running(WorkspaceKind workspace) const
{
    const auto it = states_.find(workspace);
    return it != states_.end() && it->second.learner;
}

void WeightLearning::maybeStart(State& state)
{
    if (state.examples < 0 && !state.learner) return; // not wanted yet
    const int known = std::max(state.examples, 0);
    // With 30 examples known, 20 new ones are needed to reach 50; from 50 on, 25 are. During the
    // first estimate known is 0, so 50 must come.
    const int needed = known < WeightLearner::kMinimumPairs ? WeightLearner::kMinimumPairs - known : kEvery;
    if (state.fresh < needed) return;
    if (state.learner)
        state.again = true;
    else
        start(state);
}

void WeightLearning::start(State& state)
{
    state.fresh = 0;
    state.again = false;
    // Until an estimate has ended in this session, the weights the table kept are read first.
    const bool readKept = state.examples < 0;
    state.learner = std::make_unique<WeightLearner>(settings_(), *state.design, state.rejected, state.memory, readKept);
    WeightLearner* learner = state.learner.get();
    const WorkspaceKind key = state.design->kind;
    connect(learner, &WeightLearner::loaded, this, [this, key, learner](const KeptWeights& kept) {
        State& s = states_[key];
        if (s.learner.get() != learner || s.examples >= 0) return;
        indexes_.setWeights(key, kept.weights);
        s.inUse = {RankingWeights::Origin::Learned, kept.weights.examples,
                   QDateTime::fromMSecsSinceEpoch(kept.estimatedMsSinceEpoch, Qt::UTC), true};
        emit changed();
    });
    connect(learner, &WeightLearner::finished, this,
            [this, key, learner](const RankingWeights& weights, const LearningReport& report) {
                State& s = states_[key];
                if (s.learner.get() != learner) return;
                s.examples = report.pairs;
                s.report = report;
                const bool learned = weights.origin == RankingWeights::Origin::Learned;
                s.inUse = {weights.origin, learned ? weights.examples : 0,
                           learned ? QDateTime::currentDateTimeUtc() : QDateTime(), learned && report.kept};
                s.learner.release()->deleteLater();
                indexes_.setWeights(key, weights);
                if (s.again)
                    start(s);
                else
                    maybeStart(s);
                emit changed();
            });
    connect(learner, &WeightLearner::failed, this, [this, key, learner](const QString&) {
        // The weights in use stay; the next pairs try again.
        State& s = states_[key];
        if (s.learner.get() != learner) return;
        s.examples = std::max(s.examples, 0);
        s.learner.release()->deleteLater();
        emit changed();
    });
    learner->start();
    emit changed();
}
