/*
 * Serves a ranked candidate list to a table view, one row per candidate in the order given;
 * setCandidates() replaces the whole list at once.
 */
#include "app/SuggestionModel.h"

SuggestionModel::SuggestionModel(QObject* parent) : QAbstractTableModel(parent) {}

void SuggestionModel::setCandidates(std::vector<MatchCandidate> candidates, bool withType)
{
    // The number of columns can change along with the rows, so the whole model is reset; attached
    // views drop their selection and the caller has to select again.
    beginResetModel();
    candidates_ = std::move(candidates);
    withType_ = withType;
    endResetModel();
}

int SuggestionModel::rowCount(const QModelIndex& parent) const
{
    // The table is flat: a valid parent is a cell, and cells have no children.
    return parent.isValid() ? 0 : int(candidates_.size());
}

int SuggestionModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : (withType_ ? 4 : 3);
}

QVariant SuggestionModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(candidates_.size())) return {};
    const MatchCandidate& c = candidates_[size_t(index.row())];
    if (role == Qt::TextAlignmentRole && index.column() < 2)
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole) return {};
    switch (index.column()) {
    case 0: return c.score;
    case 1: return c.code;
    case 2: return c.name;
    case 3: return c.detail;
    default: return {};
    }
}

QVariant SuggestionModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    // Same order as the columns in data(); the last title is used when withType_ gives a fourth
    // column.
    static const char* const titles[] = {"pont", "kod", "nev", "tipus"};
    return section >= 0 && section < 4 ? QString::fromLatin1(titles[section]) : QVariant();
}
