#include "app/SurePairsModel.h"

#include <QSet>
#include <algorithm>

namespace {
enum Column { Code3, Name3, Code4, Name4, ColumnCount };
}

void SurePairsModel::setPairs(std::vector<SurePair> pairs)
{
    beginResetModel();
    pairs_ = std::move(pairs);
    checked_.assign(pairs_.size(), true);
    checkedCount_ = int(pairs_.size());
    endResetModel();
    emit checkedCountChanged(checkedCount_);
}

std::vector<SurePair> SurePairsModel::checkedPairs() const
{
    std::vector<SurePair> out;
    for (size_t i = 0; i < pairs_.size(); ++i)
        if (checked_[i]) out.push_back(pairs_[i]);
    return out;
}

void SurePairsModel::removeCodes(const std::vector<int>& codes3)
{
    const QSet<int> gone(codes3.begin(), codes3.end());
    std::vector<SurePair> kept;
    std::vector<bool> keptChecked;
    for (size_t i = 0; i < pairs_.size(); ++i) {
        if (gone.contains(pairs_[i].code3)) continue;
        kept.push_back(pairs_[i]);
        keptChecked.push_back(checked_[i]);
    }
    beginResetModel();
    pairs_ = std::move(kept);
    checked_ = std::move(keptChecked);
    checkedCount_ = int(std::count(checked_.begin(), checked_.end(), true));
    endResetModel();
    emit checkedCountChanged(checkedCount_);
}

int SurePairsModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(pairs_.size()); }
int SurePairsModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant SurePairsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid()) return {};
    const SurePair& p = pairs_[size_t(index.row())];
    if (role == Qt::CheckStateRole && index.column() == Code3)
        return int(checked_[size_t(index.row())] ? Qt::Checked : Qt::Unchecked);
    if (role != Qt::DisplayRole) return {};
    switch (index.column()) {
    case Code3: return p.code3;
    case Name3: return p.name3;
    case Code4: return p.code4;
    case Name4: return p.name4;
    default: return {};
    }
}

bool SurePairsModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::CheckStateRole || index.column() != Code3) return false;
    const bool on = value.toInt() == Qt::Checked;
    if (checked_[size_t(index.row())] == on) return true;
    checked_[size_t(index.row())] = on;
    checkedCount_ += on ? 1 : -1;
    emit dataChanged(index, index, {Qt::CheckStateRole});
    emit checkedCountChanged(checkedCount_);
    return true;
}

Qt::ItemFlags SurePairsModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == Code3) f |= Qt::ItemIsUserCheckable;
    return f;
}

QVariant SurePairsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case Code3: return QStringLiteral("számlázó kód");
    case Name3: return QStringLiteral("számlázó név");
    case Code4: return QStringLiteral("logisztika kód");
    case Name4: return QStringLiteral("logisztika név");
    default: return {};
    }
}
