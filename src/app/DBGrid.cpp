/*
 * A table view that sets up its columns again whenever its model is set or reset. With a column
 * list it shows just those fields in that order; without one it shows all fields, with given or
 * computed widths. Moves and resizes by the operator are written back into the list, and a flag
 * keeps the grid's own changes out of it. The option set decides between selecting whole rows
 * read-only and editing single cells.
 */
#include "app/DBGrid.h"

#include "app/GridRowIndicator.h"

#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScopedValueRollback>

namespace {

constexpr int kCellPadding = 4;

} // namespace

DBGrid::DBGrid(GridOptionSet options, QWidget* parent) : QTableView(parent)
{
    setVerticalHeader(new GridRowIndicator(this));
    horizontalHeader()->setSectionsMovable(true);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    horizontalHeader()->setHighlightSections(false);
    setShowGrid(true);
    setTabKeyNavigation(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    // Both signals also come from changes made in code, which is why applyColumns raises applying_
    // while it works.
    connect(horizontalHeader(), &QHeaderView::sectionMoved, this, &DBGrid::rememberUserColumns);
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, &DBGrid::rememberUserColumns);
    applyRowHeight();
    setOptionSet(options);
}

void DBGrid::setOptionSet(GridOptionSet options)
{
    options_ = options;
    if (options == GridOptionSet::Source) {
        setSelectionBehavior(QAbstractItemView::SelectRows);
        setEditTriggers(QAbstractItemView::NoEditTriggers);
        // The selection stays visible when the grid has no focus.
        QPalette pal = palette();
        pal.setColor(QPalette::Inactive, QPalette::Highlight, pal.color(QPalette::Active, QPalette::Highlight));
        pal.setColor(QPalette::Inactive, QPalette::HighlightedText,
                     pal.color(QPalette::Active, QPalette::HighlightedText));
        setPalette(pal);
    } else {
        setSelectionBehavior(QAbstractItemView::SelectItems);
        setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked |
                        QAbstractItemView::EditKeyPressed);
        // A default palette drops the inactive colours set for Source, so a grid that changes its
        // option set does not keep them.
        setPalette(QPalette());
    }
}

void DBGrid::setColumns(const QVector<GridColumn>& columns)
{
    columns_ = columns;
    applyColumns();
}

void DBGrid::setColumnWidths(const QVector<int>& widths)
{
    // Without a column list the widths go by model section and are kept for later resets. With one
    // they go by position in the list: surplus widths are ignored, and columns without a width
    // keep theirs.
    if (columns_.isEmpty()) {
        widths_ = widths;
    } else {
        for (int i = 0; i < columns_.size() && i < widths.size(); ++i) columns_[i].width = widths[i];
    }
    applyColumns();
}

int DBGrid::rowHeight() const
{
    const QFontMetrics fm(font());
    return fm.height() + 6;
}

// Takes the larger of data width and title width. With 10 characters from the model, below the
// cap, an average of 6 pixels and 4 of padding, the data needs 64; a title 70 pixels wide needs 74
// and wins.
int DBGrid::defaultColumnWidth(int section) const
{
    const QAbstractItemModel* m = model();
    if (!m) return kFallbackColumnWidth;
    const QFontMetrics fm(font());
    int width = kFallbackColumnWidth;
    bool ok = false;
    const int chars = m->headerData(section, Qt::Horizontal, Qt::UserRole).toInt(&ok);
    if (ok && chars > 0) width = qMin(chars, kMaxDefaultChars) * fm.averageCharWidth() + kCellPadding;
    const QString title = m->headerData(section, Qt::Horizontal, Qt::DisplayRole).toString();
    return qMax(width, fm.horizontalAdvance(title) + kCellPadding);
}

void DBGrid::setModel(QAbstractItemModel* model)
{
    // Only the connections made here are cut; without this a reset of the former model would still
    // rearrange the columns.
    for (const QMetaObject::Connection& c : std::as_const(modelConnections_)) disconnect(c);
    modelConnections_.clear();
    QTableView::setModel(model);
    if (model) {
        // Connected after the base call, so the view's and the headers' own slots run first and
        // the sections are up to date when applyColumns starts.
        modelConnections_ = {
            connect(model, &QAbstractItemModel::modelReset, this, &DBGrid::applyColumns),
            connect(model, &QAbstractItemModel::columnsInserted, this, &DBGrid::applyColumns),
            connect(model, &QAbstractItemModel::columnsRemoved, this, &DBGrid::applyColumns),
        };
    }
    applyColumns();
}

void DBGrid::applyColumns()
{
    const QAbstractItemModel* m = model();
    if (!m) return;
    const QScopedValueRollback<bool> guard(applying_, true);
    QHeaderView* header = horizontalHeader();
    const int count = m->columnCount();
    if (columns_.isEmpty()) {
        for (int s = 0; s < count; ++s) {
            header->setSectionHidden(s, false);
            const int w = s < widths_.size() ? widths_[s] : -1;
            setColumnWidth(s, w >= 0 ? w : defaultColumnWidth(s));
        }
        return;
    }
    QHash<QString, int> byField;
    // Runs backwards so that the first of several equal titles wins: with "kod" in sections 0 and
    // 2, the entry for 2 is replaced by 0.
    for (int s = count - 1; s >= 0; --s)
        byField.insert(m->headerData(s, Qt::Horizontal, Qt::DisplayRole).toString(), s);
    QVector<bool> shown(count, false);
    int visual = 0;
    for (const GridColumn& column : std::as_const(columns_)) {
        const int s = byField.value(column.field, -1);
        // A field the model lacks is passed over, and one listed twice is shown once.
        if (s < 0 || shown[s]) continue;
        shown[s] = true;
        header->setSectionHidden(s, false);
        // Listed columns fill the places from the left. For nev, kod over a model with kod, nev,
        // the section of nev moves from 1 to 0, and kod, pushed to 1, is already in place.
        header->moveSection(header->visualIndex(s), visual++);
        setColumnWidth(s, column.width >= 0 ? column.width : defaultColumnWidth(s));
    }
    for (int s = 0; s < count; ++s) {
        if (!shown[s]) header->setSectionHidden(s, true);
    }
}

// Explicit columns keep what the operator made of them (order and widths)
// across reloads; all-fields grids start afresh at every reset.
void DBGrid::rememberUserColumns()
{
    const QAbstractItemModel* m = model();
    if (applying_ || columns_.isEmpty() || !m) return;
    const QHeaderView* header = horizontalHeader();
    QVector<GridColumn> ordered;
    // Goes by visual position, so the new list has the order seen on screen.
    for (int v = 0; v < header->count(); ++v) {
        const int s = header->logicalIndex(v);
        if (header->isSectionHidden(s)) continue;
        ordered.append({m->headerData(s, Qt::Horizontal, Qt::DisplayRole).toString(), header->sectionSize(s)});
    }
    // Only when every listed field is on show, so that an unrelated model
    // does not wipe the column list.
    if (ordered.size() == columns_.size()) columns_ = ordered;
}

void DBGrid::applyRowHeight()
{
    const int h = rowHeight();
    verticalHeader()->setMinimumSectionSize(h);
    verticalHeader()->setDefaultSectionSize(h);
}

void DBGrid::keyPressEvent(QKeyEvent* event)
{
    // Other modifiers may be held as well. The key is not passed to the base class, so deleting is
    // left to the receiver of the signal.
    if (event->key() == Qt::Key_Delete && event->modifiers().testFlag(Qt::ControlModifier)) {
        event->accept();
        emit deleteRequested();
        return;
    }
    QTableView::keyPressEvent(event);
}

void DBGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTableView::currentChanged(current, previous);
    verticalHeader()->viewport()->update();
    // Moving within a row stays silent. An invalid index has row -1, so losing the current cell is
    // announced as -1.
    if (current.row() != previous.row()) emit currentRowChanged(current.row());
}

void DBGrid::changeEvent(QEvent* event)
{
    QTableView::changeEvent(event);
    // The row height is derived from the font: a font 15 pixels high gives rows of 21.
    if (event->type() == QEvent::FontChange) applyRowHeight();
}
