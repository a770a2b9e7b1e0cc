#pragma once

#include <QAbstractTableModel>
#include <QSet>
#include <vector>

// A table whose rows each have a check box in column 0: the marks, their count and the
// signal when it changes. The derived model keeps its rows in step (resetChecks, keepRows).
class CheckableRowsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    bool isChecked(int row) const { return checked_[size_t(row)]; }
    int checkedCount() const { return checkedCount_; }

    // Takes every mark off.
    void uncheckAll();

    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

signals:
    void checkedCountChanged(int count);

protected:
    // The check box of a row for data(); an invalid value for other cells and roles.
    QVariant checkState(const QModelIndex& index, int role) const;
    // Inside a model reset: `rows` rows, all checked or none.
    void resetChecks(size_t rows, bool on);
    // Inside a model reset: keeps the marks of the rows kept (keep[i]).
    void keepChecks(const std::vector<bool>& keep);
    void announceCount() { emit checkedCountChanged(checkedCount_); }
    // Takes the rows whose billing code (codeOf(row)) is one of codes out, with their marks.
    template <typename Row, typename CodeOf>
    void removeRowsOf(std::vector<Row>& rows, const std::vector<int>& codes, CodeOf codeOf)
    {
        const QSet<int> gone(codes.begin(), codes.end());
        std::vector<bool> keep;
        std::vector<Row> kept;
        for (const Row& row : rows) {
            keep.push_back(!gone.contains(codeOf(row)));
            if (keep.back()) kept.push_back(row);
        }
        beginResetModel();
        keepChecks(keep);
        rows = std::move(kept);
        endResetModel();
        announceCount();
    }

private:
    std::vector<bool> checked_;
    int checkedCount_ = 0;
};
