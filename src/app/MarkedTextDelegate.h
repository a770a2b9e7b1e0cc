#pragma once

#include <QStyledItemDelegate>

// Paints a cell from the rich text its model gives in `role` (words in bold), over the
// usual background and selection; cells without that role are painted as usual.
class MarkedTextDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    MarkedTextDelegate(int role, QObject* parent = nullptr) : QStyledItemDelegate(parent), role_(role) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    int role_;
};
