#pragma once

#include "matching/MatchIndex.h"
#include "pairing/Side.h"
#include "pairing/SuggestionLoader.h"
#include "pairing/WorkspaceKind.h"

#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <utility>

struct WorkspaceSpec;

// The suggestion indexes of the window: one per workspace and side, each over that side's
// unpaired records. An index is built in the background the first time it is asked for;
// pairings take their codes out at once and undone pairings bring them back; a refresh
// rebuilds the indexes that exist. The two indexes of a workspace, once both are built, weigh
// each other's queries (MatchIndex::setQuerySide; the billing index is the pair's first side),
// so that a pair scores the same whichever side asks, as the likely pairs' search scores it.
class SuggestionIndexes : public QObject {
    Q_OBJECT
public:
    // Gives the connection settings of the window's connection as they are now.
    using SourceSettings = std::function<SuggestionSource()>;

    explicit SuggestionIndexes(SourceSettings settings, QObject* parent = nullptr);
    ~SuggestionIndexes() override;

    // The index over side's records of the workspace; nullptr until its first build is done
    // (the build starts on the first call). While a rebuild runs the last index serves.
    const MatchIndex* index(const WorkspaceSpec& design, Side side);
    // The same, shared: it stays alive while the caller holds it, also after a rebuild replaced it.
    std::shared_ptr<const MatchIndex> shared(const WorkspaceSpec& design, Side side);
    // While work on another thread queries the workspace's indexes (the work queue's fill), they
    // are not replaced, linked anew or given other weights: a rebuild that ends meanwhile and new
    // weights wait until the last hold is released (the returned handle gone), then take effect.
    // Pairings go on hiding and showing records at once (MatchIndex allows it beside queries).
    std::shared_ptr<void> hold(WorkspaceKind workspace);
    bool held(WorkspaceKind workspace) const;

    // 0-100 while a build runs, -1 otherwise.
    int progress(const WorkspaceSpec& design, Side side) const;
    // The last build's failure, empty when it worked.
    QString failure(const WorkspaceSpec& design, Side side) const;

    // A pair stored or removed (by this window or another session).
    void paired(WorkspaceKind workspace, int billingCode, int logisticsCode);
    void unpaired(WorkspaceKind workspace, int billingCode, int logisticsCode);
    // Rebuilds every index that exists or is being built.
    void rebuildAll();
    // The weights the workspace's indexes rank by from now on, rebuilt ones too (the defaults until set).
    void setWeights(WorkspaceKind workspace, const RankingWeights& weights);

signals:
    void changed();

private:
    struct Entry {
        const WorkspaceSpec* design = nullptr;
        std::shared_ptr<MatchIndex> index;
        std::shared_ptr<MatchIndex> waiting; // built while the workspace was held
        std::unique_ptr<SuggestionLoader> loader;
        int progress = -1;
        QString failure;
    };
    using Key = std::pair<WorkspaceKind, Side>;

    void startBuild(Entry& entry, Side side);
    // The built index serves from now on.
    void install(const Key& key, std::shared_ptr<MatchIndex> index);
    void release(WorkspaceKind workspace);
    // Tells the workspace's two indexes of each other (of the one built so far, nothing).
    void link(WorkspaceKind workspace);

    SourceSettings settings_;
    std::map<Key, Entry> entries_;
    std::map<WorkspaceKind, RankingWeights> weights_;
    std::map<WorkspaceKind, int> holds_;
};
