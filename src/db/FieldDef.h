#pragma once

#include <QString>

enum class FieldKind { Integer, String };

// A field of a dataset. Fixed definitions are bound by name to the result's
// columns at every open; fields made from a result take the reported types.
struct FieldDef {
    QString name;
    FieldKind kind = FieldKind::String;
    int size = 0; // characters; 0: no limit
    bool required = false;
};
