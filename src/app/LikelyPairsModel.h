#pragma once

#include "pairing/LikelyPairSearch.h"

#include <QAbstractTableModel>
#include <vector>

// The likely pairs of the "biztos párok" window, most doubtful first, each with a check box
// (none checked at first) and the names with the words the other name lacks marked.
class LikelyPairsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Code3, Name3, Code4, Name4, Score, ColumnCount };
    // The name as rich text, the words that the other name lacks in bold.
    static constexpr int MarkedRole = Qt::UserRole + 1;

    using QAbstractTableModel::QAbstractTableModel;

    void setPairs(ScoredPairs pairs);
    const ScoredPairs& pairs() const { return pairs_; }
    bool isChecked(int row) const { return checked_[size_t(row)]; }
    int checkedCount() const { return checkedCount_; }
    std::vector<SurePair> checkedPairs() const;
    // Takes these pairs (by billing code) out of the list.
    void removeCodes(const std::vector<int>& codes3);

    // name as rich text with its words that other lacks (case and accents aside) in bold.
    static QString markDiffering(const QString& name, const QString& other);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

signals:
    void checkedCountChanged(int count);

private:
    ScoredPairs pairs_;
    std::vector<bool> checked_;
    int checkedCount_ = 0;
};
