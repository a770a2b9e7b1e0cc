#pragma once

#include "app/CheckableRowsModel.h"
#include "pairing/LikelyPairSearch.h"

#include <vector>

// The likely pairs of the "biztos párok" window, most doubtful first, each with a check box
// (none checked at first) and the names with the words the other name lacks marked.
class LikelyPairsModel : public CheckableRowsModel {
    Q_OBJECT
public:
    enum Column { Code3, Name3, Code4, Name4, Score, ColumnCount };
    // The name as rich text, the words that the other name lacks in bold.
    static constexpr int MarkedRole = Qt::UserRole + 1;

    using CheckableRowsModel::CheckableRowsModel;

    void setPairs(ScoredPairs pairs);
    const ScoredPairs& pairs() const { return pairs_; }
    std::vector<RecordPair> checkedPairs() const;
    // Takes these pairs (by billing code) out of the list.
    void removeCodes(const std::vector<int>& codes3);

    // name as rich text with its words that other lacks (case and accents aside) in bold.
    static QString markDiffering(const QString& name, const QString& other);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    ScoredPairs pairs_;
};
