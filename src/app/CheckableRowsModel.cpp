#include "app/CheckableRowsModel.h"

#include <algorithm>

QVariant CheckableRowsModel::checkState(const QModelIndex& index, int role) const
{
    if (role != Qt::CheckStateRole || index.column() != 0) return {};
    return int(checked_[size_t(index.row())] ? Qt::Checked : Qt::Unchecked);
}

void CheckableRowsModel::resetChecks(size_t rows, bool on)
{
    checked_.assign(rows, on);
    checkedCount_ = on ? int(rows) : 0;
}

void CheckableRowsModel::keepChecks(const std::vector<bool>& keep)
{
    std::vector<bool> kept;
    // Marks 1,0,1 with keep 1,1,0 leave 1,0 and a count of 1; keep needs an entry for each mark.
    for (size_t i = 0; i < checked_.size(); ++i)
        if (keep[i]) kept.push_back(checked_[i]);
    checked_ = std::move(kept);
    checkedCount_ = int(std::count(checked_.begin(), checked_.end(), true));
}

void CheckableRowsModel::uncheckAll()
{
    if (checkedCount_ == 0) return;
    checked_.assign(checked_.size(), false);
    checkedCount_ = 0;
    if (!checked_.empty()) emit dataChanged(index(0, 0), index(int(checked_.size()) - 1, 0), {Qt::CheckStateRole});
    announceCount();
}

bool CheckableRowsModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::CheckStateRole || index.column() != 0) return false;
    const bool on = value.toInt() == Qt::Checked;
    // Counts as success, but must not move the count or emit anything.
    if (checked_[size_t(index.row())] == on) return true;
    checked_[size_t(index.row())] = on;
    checkedCount_ += on ? 1 : -1;
    emit dataChanged(index, index, {Qt::CheckStateRole});
    emit checkedCountChanged(checkedCount_);
    return true;
}

Qt::ItemFlags CheckableRowsModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == 0) f |= Qt::ItemIsUserCheckable;
    return f;
}
