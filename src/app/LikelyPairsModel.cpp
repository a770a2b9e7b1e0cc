#include "app/LikelyPairsModel.h"

#include "app/SurePairsModel.h"
#include "matching/AccentFolder.h"

#include <QSet>

namespace {

bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c.category() == QChar::Mark_NonSpacing;
}

// The words of text (runs of letters and digits) as spans.
std::vector<std::pair<qsizetype, qsizetype>> wordSpans(const QString& text)
{
    std::vector<std::pair<qsizetype, qsizetype>> out;
    qsizetype i = 0;
    while (i < text.size()) {
        if (!isWordChar(text[i])) {
            ++i;
            continue;
        }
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
    for (const auto& [start, length] : wordSpans(other))
        others.insert(folder.fold(QStringView(other).mid(start, length)));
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
        if (index.column() == Name3) return markDiffering(p.billing.name, p.logistics.name);
        if (index.column() == Name4) return markDiffering(p.logistics.name, p.billing.name);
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
    return section == Score ? QStringLiteral("pont") : SurePairsModel::columnTitle(section);
}
