/*
 * Wraps a newly created style of the same name as the application's and replaces one answer, the
 * contents area of a tab widget with its tabs on top.
 */
#include "app/PageControlStyle.h"

#include <QApplication>
#include <QPointer>
#include <QStyleFactory>
#include <QStyleOptionTabWidgetFrame>

PageControlStyle::PageControlStyle() : QProxyStyle(QStyleFactory::create(QApplication::style()->name())) {}

QRect PageControlStyle::subElementRect(SubElement element, const QStyleOption* option, const QWidget* widget) const
{
    if (element == SE_TabWidgetTabContents) {
        const auto* frame = qstyleoption_cast<const QStyleOptionTabWidgetFrame*>(option);
        // A 400 by 300 widget leaves its pages 392 by 272, starting at (4, 24).
        if (frame && frame->shape == QTabBar::RoundedNorth) return option->rect.marginsRemoved(kPageMargins);
    }
    return QProxyStyle::subElementRect(element, option, widget);
}

PageControlStyle* PageControlStyle::instance()
{
    // The pointer clears itself when the application object deletes the style, so a later call
    // builds a new one.
    static QPointer<PageControlStyle> style;
    if (!style) {
        style = new PageControlStyle;
        style->setParent(qApp);
    }
    return style;
}
