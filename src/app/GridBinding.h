#pragma once

#include <QObject>

class DBGrid;
class QueryModel;
class TZQuery;
class QWheelEvent;

// Keeps a grid and its query in step: the grid's current row is the query's
// current row, Ctrl+Delete deletes the current row after "Delete record?",
// and in a mapping grid Insert adds a row, Escape drops unsaved changes and
// leaving a changed row writes it. In a source grid the mouse wheel moves the
// current row, one row per notch, like the arrow keys.
class GridBinding : public QObject {
    Q_OBJECT
public:
    GridBinding(DBGrid* grid, QueryModel* model, bool editable);

    // Asks "Delete record?" (OK / Cancel); true on OK.
    static bool confirmDelete(QWidget* parent);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void gridRowChanged(int row);
    void queryRowChanged(int row);
    void deleteCurrent();
    bool wheelMovesRow(const QWheelEvent& event);

    DBGrid* grid_;
    QWidget* viewport_ = nullptr; // watched for the wheel in a source grid
    QueryModel* model_;
    TZQuery* query_;
    bool editable_;
    bool syncing_ = false;
    int wheelRemainder_ = 0; // angle delta of a wheel turn not yet worth a row
};
