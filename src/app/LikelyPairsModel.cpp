#include "app/LikelyPairsModel.h"

#include "matching/AccentFolder.h"

#include <QSet>
#include <algorithm>

namespace {

bool isWordChar(QChar c) { return c.isLetterOrNumber() || c.category() == QChar::Mark_NonSpacing; }

// The words of text (runs of letters and digits) as spans.
std::vector<std::pair<qsizetype, qsizetype>> wordSpans(const QString& text)
{
    std::vector<std::pair<qsizetype, qsizetype>> out;
    qsizetype i = 0;
    while (i < text.size()) {
        if (!isWordChar(text[i])) { ++i; continue; }
        const qsizetype start = i;
        while (i < text.size() && isWordChar(text[i])) ++i;
        out.emplace_back(start, i - start);
    }
    return out;
}

} // namespace

QString LikelyPairsModel::markDiffering(const QString& name, const QString& other)
{
    const AccentFolder& folder = AccentFolder::instance();
    QSet<QString> others;
    for (const auto& [start, length] : wordSpans(other)) others.insert(folder.fold(QStringView(other).mid(start, length)));
    QString html;
    qsizetype at = 0;
    for (const auto& [start, length] : wordSpans(name)) {
        html += name.mid(at, start - at).toHtmlEscaped();
        const QString word = name.mid(start, length);
        if (others.contains(folder.fold(word)))
            html += word.toHtmlEscaped();
        else
            html += QStringLiteral("<b>%1</b>").arg(word.toHtmlEscaped());
        at = start + length;
    }
    return html + name.mid(at).toHtmlEscaped();
}

void LikelyPairsModel::setPairs(ScoredPairs pairs)
{
    beginResetModel();
    pairs_ = std::move(pairs);
    checked_.assign(pairs_.size(), false);
    checkedCount_ = 0;
    endResetModel();
    emit checkedCountChanged(checkedCount_);
}

std::vector<SurePair> LikelyPairsModel::checkedPairs() const
{
    std::vector<SurePair> out;
    for (size_t i = 0; i < pairs_.size(); ++i)
        if (checked_[i]) out.push_back(pairs_[i].pair);
    return out;
}

void LikelyPairsModel::removeCodes(const std::vector<int>& codes3)
{
    const QSet<int> gone(codes3.begin(), codes3.end());
    ScoredPairs kept;
    std::vector<bool> keptChecked;
    for (size_t i = 0; i < pairs_.size(); ++i) {
        if (gone.contains(pairs_[i].pair.code3)) continue;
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

int LikelyPairsModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(pairs_.size()); }
int LikelyPairsModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant LikelyPairsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid()) return {};
    const ScoredPair& s = pairs_[size_t(index.row())];
    const SurePair& p = s.pair;
    if (role == Qt::CheckStateRole && index.column() == Code3)
        return int(checked_[size_t(index.row())] ? Qt::Checked : Qt::Unchecked);
    if (role == MarkedRole) {
        if (index.column() == Name3) return markDiffering(p.name3, p.name4);
        if (index.column() == Name4) return markDiffering(p.name4, p.name3);
        return {};
    }
    if (role == Qt::TextAlignmentRole && index.column() == Score) return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole) return {};
    switch (index.column()) {
    case Code3: return p.code3;
    case Name3: return p.name3;
    case Code4: return p.code4;
    case Name4: return p.name4;
    case Score: return s.score;
    default: return {};
    }
}

bool LikelyPairsModel::setData(const QModelIndex& index, const QVariant& value, int role)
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

Qt::ItemFlags LikelyPairsModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == Code3) f |= Qt::ItemIsUserCheckable;
    return f;
}

QVariant LikelyPairsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case Code3: return QStringLiteral("számlázó kód");
    case Name3: return QStringLiteral("számlázó név");
    case Code4: return QStringLiteral("logisztika kód");
    case Name4: return QStringLiteral("logisztika név");
    case Score: return QStringLiteral("pont");
    default: return {};
    }
}
