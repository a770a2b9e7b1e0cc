#include "app/LikelyPairsModel.h"

#include "app/SurePairsModel.h"

#include <QSet>

#include <algorithm>

LikelyPairsModel::LikelyPairsModel(QObject* parent) : CheckableRowsModel(parent) {}

QString LikelyPairsModel::markSpans(const QString& name, const std::vector<TextSpan>& spans)
{
    std::vector<TextSpan> sorted = spans;
    std::sort(sorted.begin(), sorted.end(), [](const TextSpan& a, const TextSpan& b) { return a.start < b.start; });
    QString html;
    qsizetype at = 0;
    for (const TextSpan& s : sorted) {
        if (s.start < at || s.length <= 0 || s.start + s.length > name.size()) continue;
        html += name.mid(at, s.start - at).toHtmlEscaped();
        html += QStringLiteral("<b>%1</b>").arg(name.mid(s.start, s.length).toHtmlEscaped());
        at = s.start + s.length;
    }
    return html + name.mid(at).toHtmlEscaped();
}

void LikelyPairsModel::setPairs(ScoredPairs pairs)
{
    all_ = std::move(pairs);
    show();
}

void LikelyPairsModel::setThreshold(double threshold)
{
    threshold_ = threshold;
    show();
}

void LikelyPairsModel::show()
{
    beginResetModel();
    pairs_.clear();
    for (const ScoredPair& p : all_)
        if (p.exactScore >= threshold_) pairs_.push_back(p);
    resetChecks(pairs_.size(), false);
    endResetModel();
    announceCount();
}

std::vector<RecordPair> LikelyPairsModel::checkedPairs() const
{
    std::vector<RecordPair> out;
    for (size_t i = 0; i < pairs_.size(); ++i)
        if (isChecked(int(i))) out.push_back(pairs_[i].pair);
    return out;
}

void LikelyPairsModel::removeCodes(const std::vector<int>& codes3)
{
    const QSet<int> gone(codes3.begin(), codes3.end());
    std::erase_if(all_, [&gone](const ScoredPair& p) { return gone.contains(p.pair.code3()); });
    removeRowsOf(pairs_, codes3, [](const ScoredPair& p) { return p.pair.code3(); });
}

int LikelyPairsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(pairs_.size());
}
int LikelyPairsModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant LikelyPairsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid()) return {};
    if (role == Qt::CheckStateRole) return checkState(index, role);
    const ScoredPair& s = pairs_[size_t(index.row())];
    const RecordPair& p = s.pair;
    if (role == MarkedRole) {
        if (index.column() == Name3) return markSpans(p.billing.name, s.unexplained3);
        if (index.column() == Name4) return markSpans(p.logistics.name, s.unexplained4);
        return {};
    }
    if (role == Qt::TextAlignmentRole && index.column() == Score)
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole) return {};
    switch (index.column()) {
    case Code3: return p.code3();
    case Name3: return p.billing.name;
    case Code4: return p.code4();
    case Name4: return p.logistics.name;
    case Score: return s.score;
    default: return {};
    }
}

QVariant LikelyPairsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    // The section number is passed on as it is, so the columns before Score must keep the same
    // order as those of SurePairsModel.
    return section == Score ? QStringLiteral("pont") : SurePairsModel::columnTitle(section);
}
