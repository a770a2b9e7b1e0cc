/*
 * Draws a cell in two layers: the style paints the item with its text emptied, then a
 * QTextDocument draws the rich text in the rectangle that the style reserves for text. A cell
 * whose model gives nothing for the role goes to the base class unchanged.
 */
#include "app/MarkedTextDelegate.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QPainter>
#include <QTextDocument>

void MarkedTextDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QVariant marked = index.data(role_);
    if (!marked.isValid()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    // Left in, the plain text would be painted underneath the rich text.
    opt.text.clear();
    const QStyle* style = opt.widget ? opt.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);

    QTextDocument doc;
    doc.setDefaultFont(opt.font);
    doc.setDocumentMargin(0);
    doc.setHtml(marked.toString());
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette = opt.palette;
    const bool selected = opt.state & QStyle::State_Selected;
    context.palette.setColor(QPalette::Text, opt.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    const QRect text = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, opt.widget);
    // The painter is shared with the cells drawn next, so the clip and the shift must be undone.
    painter->save();
    painter->setClipRect(text);
    // Centres the text vertically: a document 16 high in a rectangle 30 high starts 7 pixels down.
    painter->translate(text.left(), text.top() + (text.height() - doc.size().height()) / 2);
    doc.documentLayout()->draw(painter, context);
    painter->restore();
}
