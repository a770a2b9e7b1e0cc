#pragma once

#include "app/CheckableRowsModel.h"
#include "pairing/SourceRecord.h"

#include <vector>

// The sure pairs of the dialog, each with a check box (all checked at first).
class SurePairsModel : public CheckableRowsModel {
    Q_OBJECT
public:
    using CheckableRowsModel::CheckableRowsModel;

    void setPairs(std::vector<RecordPair> pairs);
    const std::vector<RecordPair>& pairs() const { return pairs_; }
    std::vector<RecordPair> checkedPairs() const;
    // Takes these pairs (by billing code) out of the list.
    void removeCodes(const std::vector<int>& codes3);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    // The titles of the four columns: billing code and name, logistics code and name.
    static QString columnTitle(int section);

private:
    std::vector<RecordPair> pairs_;
};
