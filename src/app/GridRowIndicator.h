#pragma once

#include <QHeaderView>

// The narrow row indicator column at the left of a grid: plain sections of a
// fixed height, with a triangle at the current row. Never measures its rows.
class GridRowIndicator : public QHeaderView {
    Q_OBJECT

public:
    explicit GridRowIndicator(QWidget* parent = nullptr);

    QSize sizeHint() const override;

    static constexpr int kWidth = 12;

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    QSize sectionSizeFromContents(int logicalIndex) const override;
};
