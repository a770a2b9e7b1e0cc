#include "pairing/SuggestionIndexes.h"

#include "pairing/WorkspaceSpec.h"

SuggestionIndexes::SuggestionIndexes(SourceSettings settings, QObject* parent)
    : QObject(parent), settings_(std::move(settings))
{
}

SuggestionIndexes::~SuggestionIndexes() = default;

const MatchIndex* SuggestionIndexes::index(const WorkspaceSpec& design, Side side)
{
    Entry& entry = entries_[{design.kind, side}];
    entry.design = &design;
    if (!entry.index && !entry.loader && entry.failure.isEmpty()) startBuild(entry, side);
    return entry.index.get(); // during a rebuild the last index keeps serving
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
        e.index = std::move(index);
        if (const auto w = weights_.find(key.first); w != weights_.end()) e.index->setWeights(w->second);
        e.progress = -1;
        e.loader.reset();
        // The index replaced is gone: the other side's index is told of this one at once.
        link(key.first);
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
        if (key.first != workspace || !entry.index) continue;
        entry.index->hide(key.second == Side::Billing ? billingCode : logisticsCode);
    }
    emit changed();
}

void SuggestionIndexes::unpaired(WorkspaceKind workspace, int billingCode, int logisticsCode)
{
    for (auto& [key, entry] : entries_) {
        if (key.first != workspace || !entry.index) continue;
        const int code = key.second == Side::Billing ? billingCode : logisticsCode;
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
    for (auto& [key, entry] : entries_)
        if (key.first == workspace && entry.index) entry.index->setWeights(weights);
    emit changed();
}
