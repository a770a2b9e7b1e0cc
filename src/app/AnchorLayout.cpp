/*
 * Moves and stretches child widgets when their parent is resized. anchor() stores a child's
 * margins and size under its parent and puts an event filter on that parent once. The filter hands
 * each resize to arrange(), which works from the stored values rather than the present geometry,
 * so a child squeezed to nothing gets its width back when the parent grows again.
 */
#include "app/AnchorLayout.h"

#include <QEvent>
#include <QResizeEvent>
#include <QWidget>

namespace {

// Position and length along one axis for a parent of the given length.
std::pair<int, int> place(bool nearAnchored, bool farAnchored, int nearDistance, int farDistance, int length,
                          int parentLength)
{
    // With distances 10 and 20, a parent 200 wide gives a length of 170; one 25 wide would give
    // -5, which is held at 0.
    if (nearAnchored && farAnchored) return {nearDistance, qMax(0, parentLength - nearDistance - farDistance)};
    if (farAnchored) return {parentLength - farDistance - length, length};
    return {nearDistance, length};
}

} // namespace

AnchorLayout::AnchorLayout(QObject* parent) : QObject(parent) {}

void AnchorLayout::anchor(QWidget* child, Anchors anchors)
{
    QWidget* parent = child->parentWidget();
    Q_ASSERT(parent);
    const QRect r = child->geometry();
    const QSize p = parent->size();
    // Left plus width is used because QRect::right() is one pixel less.
    Entry entry{child, anchors,
                QMargins(r.left(), r.top(), p.width() - r.left() - r.width(), p.height() - r.top() - r.height()),
                r.size()};
    auto it = entries_.find(parent);
    if (it == entries_.end()) {
        it = entries_.insert(parent, {});
        parent->installEventFilter(this);
        connect(parent, &QObject::destroyed, this, [this](QObject* gone) { entries_.remove(gone); });
    }
    // Anchoring a child again replaces its entry, so it is placed once per resize.
    for (Entry& existing : *it) {
        if (existing.child == child) {
            existing = entry;
            return;
        }
    }
    it->append(entry);
}

void AnchorLayout::arrange(QWidget* parent, QSize size) const
{
    const auto it = entries_.constFind(parent);
    if (it == entries_.cend()) return;
    for (const Entry& e : *it) {
        // The QPointer is null once the child is deleted; its entry stays until the parent goes.
        if (!e.child) continue;
        const auto [x, w] = place(e.anchors.testFlag(Anchor::Left), e.anchors.testFlag(Anchor::Right),
                                  e.distances.left(), e.distances.right(), e.size.width(), size.width());
        const auto [y, h] = place(e.anchors.testFlag(Anchor::Top), e.anchors.testFlag(Anchor::Bottom),
                                  e.distances.top(), e.distances.bottom(), e.size.height(), size.height());
        e.child->setGeometry(x, y, w, h);
    }
}

bool AnchorLayout::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize && watched->isWidgetType())
        arrange(static_cast<QWidget*>(watched), static_cast<QResizeEvent*>(event)->size());
    return QObject::eventFilter(watched, event);
}
