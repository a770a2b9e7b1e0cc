#pragma once

#include "app/GridColumn.h"
#include "app/GridOptionSet.h"

#include <QMetaObject>
#include <QTableView>
#include <QVector>

// A data grid over one query's rows: column titles, a row indicator column,
// user-resizable and movable columns, grid lines, Tab between columns.
// Source grids select whole rows and never edit; mapping grids select cells
// and edit them by typing, double click or F2.
//
// Columns: with no explicit columns the grid shows all fields of the model in
// order; otherwise the listed fields (matched by column title) in the listed
// order, the others hidden. Widths are applied after every model reset.
class DBGrid : public QTableView {
    Q_OBJECT

public:
    explicit DBGrid(GridOptionSet options = GridOptionSet::Source, QWidget* parent = nullptr);

    GridOptionSet optionSet() const { return options_; }
    void setOptionSet(GridOptionSet options);

    // Explicit columns; empty: all fields of the model.
    void setColumns(const QVector<GridColumn>& columns);
    const QVector<GridColumn>& columns() const { return columns_; }

    // Widths of the shown columns in order (-1: default width).
    void setColumnWidths(const QVector<int>& widths);

    // The width of a column that has no width of its own: the field's display
    // width in characters (model header data, Qt::UserRole) in the grid font,
    // at most 25 characters, 64 pixels when the model gives none; never narrower
    // than the title.
    int defaultColumnWidth(int section) const;

    int rowHeight() const;

    // A cell editor is open.
    bool isEditing() const { return state() == QAbstractItemView::EditingState; }

    void setModel(QAbstractItemModel* model) override;

    static constexpr int kFallbackColumnWidth = 64;
    static constexpr int kMaxDefaultChars = 25;

signals:
    // Ctrl+Delete: the operator asks to delete the current row.
    void deleteRequested();
    // The current index moved to another row (-1: none).
    void currentRowChanged(int row);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void changeEvent(QEvent* event) override;

private:
    void applyColumns();
    void applyRowHeight();
    void rememberUserColumns();

    GridOptionSet options_ = GridOptionSet::Source;
    QVector<GridColumn> columns_;
    QVector<int> widths_; // all-fields mode
    QVector<QMetaObject::Connection> modelConnections_;
    bool applying_ = false;
};
