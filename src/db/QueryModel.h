#pragma once

#include <QAbstractTableModel>
#include <QPointer>
#include <QStringList>
#include <exception>
#include <functional>

class TZQuery;

// Shows an open query in a grid: the listed fields (or all of them), NULL as an
// empty value, nothing while the query is closed. Values are converted only
// when the grid asks for them, so a large result shows at once.
class QueryModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // columns empty: every field of the query, in select order.
    explicit QueryModel(TZQuery* query, QStringList columns = {}, QObject* parent = nullptr);

    void setEditable(bool editable) { editable_ = editable; }
    // The row indicator's mark, asked of the vertical header: the row being changed
    // or added and not yet written.
    enum class RowMark { None, Edited, Inserted };
    static constexpr int RowMarkRole = Qt::UserRole + 1;
    // Looks of whole rows beyond their values (colours, tool tips): asked for every
    // role other than the display and edit roles. rowStylesChanged repaints them.
    using RowStyle = std::function<QVariant(int row, int role)>;
    void setRowStyle(RowStyle style) { rowStyle_ = std::move(style); }
    void rowStylesChanged();
    TZQuery* query() const { return query_; }
    int fieldOfColumn(int column) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // An edit the query refuses is not written: editFailed says why, for the grid's owner to report.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

signals:
    void editFailed(std::exception_ptr failure);

private:
    void rebuildColumns();

    QPointer<TZQuery> query_;
    QStringList wanted_;
    std::vector<int> fields_; // column -> field of the query
    QStringList titles_;
    bool editable_ = false;
    RowStyle rowStyle_;
};
