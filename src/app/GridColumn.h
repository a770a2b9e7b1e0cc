#pragma once

#include <QString>

// One column of a grid with explicit columns: the field it shows (the model's
// column title) and its width in pixels (-1: the default width for the field).
struct GridColumn {
    QString field;
    int width = -1;

    friend bool operator==(const GridColumn&, const GridColumn&) = default;
};
