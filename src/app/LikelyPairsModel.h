#pragma once

#include "app/CheckableRowsModel.h"
#include "pairing/LikelyPairSearch.h"

#include <vector>

// A group of scored pairs of the "biztos párok" window, most doubtful first, each with a check
// box (none checked at first): the likely pairs or the pairs to review, each name with the words
// the judgement of the pair left unexplained marked (ScoredPair::unexplained3, unexplained4;
// none in a likely pair). It holds every pair the search found and shows those scoring at least
// the threshold.
class LikelyPairsModel : public CheckableRowsModel {
    Q_OBJECT
public:
    enum Column { Code3, Name3, Code4, Name4, Score, ColumnCount };
    // The name as rich text, the marked words in bold.
    static constexpr int MarkedRole = Qt::UserRole + 1;

    explicit LikelyPairsModel(QObject* parent = nullptr);

    // Every pair found; those at or above the threshold are shown, none ticked.
    void setPairs(ScoredPairs pairs);
    // Shows the pairs scoring at least threshold (the exact score), none ticked.
    void setThreshold(double threshold);
    double threshold() const { return threshold_; }
    // The pairs shown.
    const ScoredPairs& pairs() const { return pairs_; }
    std::vector<RecordPair> checkedPairs() const;
    // Takes these pairs (by billing code) out of the group, shown or not.
    void removeCodes(const std::vector<int>& codes3);

    // name as rich text with the words at spans in bold.
    static QString markSpans(const QString& name, const std::vector<TextSpan>& spans);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    void show();

    double threshold_ = 0.0;
    ScoredPairs all_;
    ScoredPairs pairs_;
};
