#pragma once

#include "pairing/SurePair.h"

#include <QAbstractTableModel>
#include <vector>

// The sure pairs of the dialog, each with a check box (all checked at first).
class SurePairsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    void setPairs(std::vector<SurePair> pairs);
    const std::vector<SurePair>& pairs() const { return pairs_; }
    bool isChecked(int row) const { return checked_[size_t(row)]; }
    int checkedCount() const { return checkedCount_; }
    std::vector<SurePair> checkedPairs() const;
    // Takes these pairs (by billing code) out of the list.
    void removeCodes(const std::vector<int>& codes3);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

signals:
    void checkedCountChanged(int count);

private:
    std::vector<SurePair> pairs_;
    std::vector<bool> checked_;
    int checkedCount_ = 0;
};
