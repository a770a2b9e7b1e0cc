#include "app/SurePairsModel.h"

#include <QSet>

namespace {
// The order here is the order on screen. ColumnCount stays last, so that its value, 4, is the
// number of columns.
enum Column { Code3, Name3, Code4, Name4, ColumnCount };
}

void SurePairsModel::setPairs(std::vector<RecordPair> pairs)
{
    beginResetModel();
    pairs_ = std::move(pairs);
    resetChecks(pairs_.size(), true);
    endResetModel();
    announceCount();
}

std::vector<RecordPair> SurePairsModel::checkedPairs() const
{
    std::vector<RecordPair> out;
    for (size_t i = 0; i < pairs_.size(); ++i)
        if (isChecked(int(i))) out.push_back(pairs_[i]);
    return out;
}

void SurePairsModel::removeCodes(const std::vector<int>& codes3)
{
    removeRowsOf(pairs_, codes3, [](const RecordPair& p) { return p.code3(); });
}

int SurePairsModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent is a cell, and cells of a flat table have no children.
    return parent.isValid() ? 0 : int(pairs_.size());
}
int SurePairsModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant SurePairsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid()) return {};
    if (role == Qt::CheckStateRole) return checkState(index, role);
    if (role != Qt::DisplayRole) return {};
    const RecordPair& p = pairs_[size_t(index.row())];
    switch (index.column()) {
    case Code3: return p.code3();
    case Name3: return p.billing.name;
    case Code4: return p.code4();
    case Name4: return p.logistics.name;
    default: return {};
    }
}

QVariant SurePairsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    return columnTitle(section);
}

QString SurePairsModel::columnTitle(int section)
{
    switch (section) {
    case Code3: return QStringLiteral("számlázó kód");
    case Name3: return QStringLiteral("számlázó név");
    case Code4: return QStringLiteral("logisztika kód");
    case Name4: return QStringLiteral("logisztika név");
    default: return {};
    }
}
