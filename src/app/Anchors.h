#pragma once

#include <QFlags>

// The edges of its parent that a control keeps its distance to. A control
// anchored to two opposite edges stretches with the parent; anchored to one
// edge it moves with that edge.
enum class Anchor : unsigned {
    Left = 0x1,
    Top = 0x2,
    Right = 0x4,
    Bottom = 0x8,
};
Q_DECLARE_FLAGS(Anchors, Anchor)
Q_DECLARE_OPERATORS_FOR_FLAGS(Anchors)

// The default: the control stays where it was put.
inline constexpr Anchors kAnchorsLeftTop = Anchors(Anchor::Left) | Anchor::Top;
