#pragma once

#include <QMargins>
#include <QProxyStyle>

// The look of the page control: the application's style, except that the
// pages take a fixed area below the tabs, so that a page's client area keeps
// the designed size (4 pixels in from the sides and the bottom, 24 from the top).
class PageControlStyle : public QProxyStyle {
    Q_OBJECT

public:
    PageControlStyle();

    QRect subElementRect(SubElement element, const QStyleOption* option, const QWidget* widget) const override;

    static constexpr QMargins kPageMargins{4, 24, 4, 4};

    // One instance for the application's life, owned by the application object.
    static PageControlStyle* instance();
};
