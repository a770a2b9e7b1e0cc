#pragma once

#include "app/CheckableRowsModel.h"
#include "pairing/LikelyPairSearch.h"

#include <vector>

// A group of scored pairs of the "biztos párok" window, most doubtful first, each with a check
// box (none checked at first): the likely pairs, with the words the other name lacks marked, or
// the pairs to review, with the words the other name leaves unexplained marked. It holds every
// pair the search found and shows those scoring at least the threshold.
class LikelyPairsModel : public CheckableRowsModel {
    Q_OBJECT
public:
    enum Column { Code3, Name3, Code4, Name4, Score, ColumnCount };
    // The name as rich text, the marked words in bold.
    static constexpr int MarkedRole = Qt::UserRole + 1;
    // Which words of a name are bold: those that the other name lacks (case and accents aside),
    // or those that the matching left unexplained (ScoredPair::unexplained3, unexplained4).
    enum class Marks { Differing, Unexplained };

    explicit LikelyPairsModel(Marks marks = Marks::Differing, QObject* parent = nullptr);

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

    // name as rich text with its words that other lacks (case and accents aside) in bold.
    static QString markDiffering(const QString& name, const QString& other);
    // name as rich text with the words at spans in bold.
    static QString markSpans(const QString& name, const std::vector<TextSpan>& spans);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    void show();

    Marks marks_;
    double threshold_ = 0.0;
    ScoredPairs all_;
    ScoredPairs pairs_;
};
