#include "pairing/SuggestionIndexes.h"

#include "pairing/WorkspaceSpec.h"

#include <QPointer>

SuggestionIndexes::SuggestionIndexes(SourceSettings settings, QObject* parent)
    : QObject(parent), settings_(std::move(settings))
{
}

SuggestionIndexes::~SuggestionIndexes() = default;

const MatchIndex* SuggestionIndexes::index(const WorkspaceSpec& design, Side side)
{
    Entry& entry = entries_[{design.kind, side}];
    // The entry keeps this pointer for later rebuilds, so the spec has to outlive this object.
    entry.design = &design;
    // A recorded failure blocks a new start; otherwise each later call would launch another
    // failing build. rebuildAll clears it.
    if (!entry.index && !entry.loader && entry.failure.isEmpty()) startBuild(entry, side);
    return entry.index.get(); // during a rebuild the last index keeps serving
}

std::shared_ptr<const MatchIndex> SuggestionIndexes::shared(const WorkspaceSpec& design, Side side)
{
    index(design, side);
    return entries_[{design.kind, side}].index;
}

std::shared_ptr<void> SuggestionIndexes::hold(WorkspaceKind workspace)
{
    ++holds_[workspace];
    QPointer<SuggestionIndexes> self(this);
    return std::shared_ptr<void>(nullptr, [self, workspace](void*) {
        if (self) self->release(workspace);
    });
}

bool SuggestionIndexes::held(WorkspaceKind workspace) const
{
    const auto it = holds_.find(workspace);
    return it != holds_.end() && it->second > 0;
}

void SuggestionIndexes::release(WorkspaceKind workspace)
{
    if (--holds_[workspace] > 0) return;
    for (auto& [key, entry] : entries_) {
        if (key.first != workspace) continue;
        if (entry.waiting)
            install(key, std::move(entry.waiting));
        else if (const auto w = weights_.find(workspace); w != weights_.end() && entry.index)
            entry.index->setWeights(w->second);
    }
    link(workspace);
    emit changed();
}

int SuggestionIndexes::progress(const WorkspaceSpec& design, Side side) const
{
    const auto it = entries_.find({design.kind, side});
    return it == entries_.end() || !it->second.loader ? -1 : it->second.progress;
}

QString SuggestionIndexes::failure(const WorkspaceSpec& design, Side side) const
{
    const auto it = entries_.find({design.kind, side});
    return it == entries_.end() ? QString() : it->second.failure;
}

void SuggestionIndexes::startBuild(Entry& entry, Side side)
{
    SuggestionSource source = settings_();
    const SourceListSpec& list = entry.design->list(side);
    source.statement = list.makeTemplate().join(u'\n');
    source.kind = entry.design->kind == WorkspaceKind::Item ? NameKind::Item : NameKind::Partner;
    entry.failure.clear();
    entry.progress = 0;
    entry.loader = std::make_unique<SuggestionLoader>(source);
    SuggestionLoader* loader = entry.loader.get();
    const Key key{entry.design->kind, side};
    connect(loader, &SuggestionLoader::progress, this, [this, key, loader](int percent) {
        Entry& e = entries_[key];
        if (e.loader.get() != loader) return;
        e.progress = percent;
        emit changed();
    });
    connect(loader, &SuggestionLoader::finished, this, [this, key, loader](std::shared_ptr<MatchIndex> index) {
        Entry& e = entries_[key];
        if (e.loader.get() != loader) return;
        e.progress = -1;
        e.loader.reset();
        if (held(key.first))
            e.waiting = std::move(index);
        else
            install(key, std::move(index));
        emit changed();
    });
    connect(loader, &SuggestionLoader::failed, this, [this, key, loader](const QString& message) {
        Entry& e = entries_[key];
        if (e.loader.get() != loader) return;
        e.failure = message;
        e.progress = -1;
        e.loader.reset();
        emit changed();
    });
    loader->start();
    emit changed();
}

void SuggestionIndexes::install(const Key& key, std::shared_ptr<MatchIndex> index)
{
    Entry& e = entries_[key];
    e.index = std::move(index);
    if (const auto w = weights_.find(key.first); w != weights_.end()) e.index->setWeights(w->second);
    // The index replaced is gone: the other side's index is told of this one at once.
    link(key.first);
}

void SuggestionIndexes::link(WorkspaceKind workspace)
{
    const auto billing = entries_.find({workspace, Side::Billing});
    const auto logistics = entries_.find({workspace, Side::Logistics});
    MatchIndex* first = billing == entries_.end() ? nullptr : billing->second.index.get();
    MatchIndex* second = logistics == entries_.end() ? nullptr : logistics->second.index.get();
    if (first) {
        first->setSide(PairSide::First);
        first->setQuerySide(second);
    }
    if (second) {
        second->setSide(PairSide::Second);
        second->setQuerySide(first);
    }
}

void SuggestionIndexes::paired(WorkspaceKind workspace, int billingCode, int logisticsCode)
{
    for (auto& [key, entry] : entries_) {
        if (key.first != workspace) continue;
        const int code = key.second == Side::Billing ? billingCode : logisticsCode;
        for (MatchIndex* index : {entry.index.get(), entry.waiting.get()})
            if (index) index->hide(code);
    }
    emit changed();
}

void SuggestionIndexes::unpaired(WorkspaceKind workspace, int billingCode, int logisticsCode)
{
    for (auto& [key, entry] : entries_) {
        if (key.first != workspace || !entry.index) continue;
        const int code = key.second == Side::Billing ? billingCode : logisticsCode;
        if (entry.waiting) entry.waiting->show(code);
        // A record paired before the index was built is not in it: read the side again.
        if (code != 0 && !entry.index->show(code) && !entry.loader) startBuild(entry, key.second);
    }
    emit changed();
}

void SuggestionIndexes::rebuildAll()
{
    for (auto& [key, entry] : entries_) {
        entry.loader.reset(); // stops a build under way
        entry.failure.clear();
        startBuild(entry, key.second);
    }
}

void SuggestionIndexes::setWeights(WorkspaceKind workspace, const RankingWeights& weights)
{
    weights_[workspace] = weights;
    if (held(workspace)) return; // given when the hold ends
    for (auto& [key, entry] : entries_)
        if (key.first == workspace && entry.index) entry.index->setWeights(weights);
    emit changed();
}
