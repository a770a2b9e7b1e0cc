/*
 * Draws a narrow vertical header that marks the current row and shows whether it holds unwritten
 * changes. The two size methods answer from the fixed width and the default section height,
 * without looking at any row. paintSection() draws an empty section for each row and adds a mark
 * only at the selection model's current row. The kind of mark is asked from the model at each
 * painting, so no row state is kept here.
 */
#include "app/GridRowIndicator.h"

#include "db/QueryModel.h"
#include "db/TZQuery.h" // complete for the sanitizer's checked casts

#include <QItemSelectionModel>
#include <QPainter>
#include <QPolygon>
#include <QStyleOptionHeader>

GridRowIndicator::GridRowIndicator(QWidget* parent) : QHeaderView(Qt::Vertical, parent)
{
    setSectionResizeMode(QHeaderView::Fixed);
    setSectionsClickable(false);
    setHighlightSections(false);
}

QSize GridRowIndicator::sizeHint() const
{
    return {kWidth, defaultSectionSize()};
}

QSize GridRowIndicator::sectionSizeFromContents(int) const
{
    return {kWidth, defaultSectionSize()};
}

void GridRowIndicator::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    if (!rect.isValid()) return;
    QStyleOptionHeader opt;
    initStyleOption(&opt);
    opt.rect = rect;
    opt.section = logicalIndex;
    // This element is the section's background and frame without its label, so no row number
    // appears.
    style()->drawControl(QStyle::CE_HeaderSection, &opt, painter, this);

    const QItemSelectionModel* selection = selectionModel();
    // With no current index row() is -1, which equals no section, and nothing is marked.
    if (!selection || selection->currentIndex().row() != logicalIndex) return;
    const QPoint c = rect.center();
    const auto mark = QueryModel::RowMark(
        model() ? model()->headerData(logicalIndex, Qt::Vertical, QueryModel::RowMarkRole).toInt() : 0);
    // The painter is shared with the sections drawn after this one, so the changed pen and brush
    // have to be put back.
    painter->save();
    painter->setPen(palette().color(QPalette::WindowText));
    switch (mark) {
    case QueryModel::RowMark::Edited:
        // An I-beam: the row holds a change not yet written.
        painter->drawLine(c.x(), c.y() - 4, c.x(), c.y() + 4);
        painter->drawLine(c.x() - 2, c.y() - 4, c.x() + 2, c.y() - 4);
        painter->drawLine(c.x() - 2, c.y() + 4, c.x() + 2, c.y() + 4);
        break;
    case QueryModel::RowMark::Inserted:
        // An asterisk: a new row not yet written.
        painter->drawLine(c.x(), c.y() - 3, c.x(), c.y() + 3);
        painter->drawLine(c.x() - 3, c.y() - 2, c.x() + 3, c.y() + 2);
        painter->drawLine(c.x() - 3, c.y() + 2, c.x() + 3, c.y() - 2);
        break;
    case QueryModel::RowMark::None:
        // The triangle of the current row.
        painter->setPen(Qt::NoPen);
        painter->setBrush(palette().color(QPalette::WindowText));
        // The tip points right, towards the cells: around a centre of (5, 9) the corners are (3,
        // 5), (7, 9) and (3, 13).
        painter->drawPolygon(
            QPolygon({QPoint(c.x() - 2, c.y() - 4), QPoint(c.x() + 2, c.y()), QPoint(c.x() - 2, c.y() + 4)}));
        break;
    }
    painter->restore();
}
