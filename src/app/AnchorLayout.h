#pragma once

#include "app/Anchors.h"

#include <QHash>
#include <QMargins>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QVector>

class QWidget;

// Keeps anchored controls at fixed distances from the edges of their parent.
// anchor() records the child's present distances to its parent's edges; on
// every resize of the parent the distances of the anchored edges are kept:
// left and right (top and bottom) anchored stretch the child, right (bottom)
// alone moves it. Unanchored edges keep the left (top) distance.
class AnchorLayout : public QObject {
    Q_OBJECT

public:
    explicit AnchorLayout(QObject* parent = nullptr);

    // Call with the child at its designed place inside a parent of designed size.
    void anchor(QWidget* child, Anchors anchors);

    // Places the anchored children of parent for a client area of the given size.
    void arrange(QWidget* parent, QSize size) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Entry {
        QPointer<QWidget> child;
        Anchors anchors;
        QMargins distances; // to the parent's left, top, right and bottom edges
        QSize size;         // designed size
    };

    QHash<QObject*, QVector<Entry>> entries_; // by parent
};
