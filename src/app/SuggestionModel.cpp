#include "app/SuggestionModel.h"

#include "matching/PairFeatures.h"

#include <QStringList>

QString SuggestionExplanation::clashesOf(const PairFeatures& f)
{
    QStringList out;
    if (f[PairFeatures::FormAgrees] < 0.0) out << QStringLiteral("forma");
    if (f[PairFeatures::NumbersClash] > 0.0 || f[PairFeatures::NumbersOneSide] > 0.0 ||
        f[PairFeatures::CodesClash] > 0.0)
        out << QStringLiteral("szám");
    if (f[PairFeatures::DataWordsUnexplained] > 0.0) out << QStringLiteral("szó");
    return out.join(QStringLiteral(", "));
}

SuggestionModel::SuggestionModel(QObject* parent) : QAbstractTableModel(parent) {}

void SuggestionModel::setCandidates(std::vector<MatchCandidate> candidates, bool withType,
                                    std::vector<SuggestionExplanation> explained)
{
    beginResetModel();
    candidates_ = std::move(candidates);
    explained_ = std::move(explained);
    explained_.resize(candidates_.size());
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
    return parent.isValid() ? 0 : (withType_ ? 5 : 4);
}

QVariant SuggestionModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(candidates_.size())) return {};
    const MatchCandidate& c = candidates_[size_t(index.row())];
    const SuggestionExplanation& e = explained_[size_t(index.row())];
    if (role == MarkedRole) {
        if (index.column() == nameColumn() && !e.markedName.isEmpty()) return e.markedName;
        return {};
    }
    if (role == Qt::TextAlignmentRole && index.column() < 2)
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    if (role == Qt::ToolTipRole && index.column() == clashColumn() && !e.clashes.isEmpty())
        return QStringLiteral("eltér: %1").arg(e.clashes);
    if (role != Qt::DisplayRole) return {};
    if (index.column() == clashColumn()) return e.clashes.isEmpty() ? QString() : QStringLiteral("≠ ") + e.clashes;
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
    if (role != Qt::DisplayRole) return {};
    if (orientation == Qt::Vertical)
        return section >= 0 && section < kNumbered ? QVariant(QString::number(section + 1)) : QVariant(QString());
    if (section == clashColumn()) return QStringLiteral("eltérés");
    static const char* const titles[] = {"pont", "kod", "nev", "tipus"};
    return section >= 0 && section < 4 ? QString::fromLatin1(titles[section]) : QVariant();
}
