#pragma once

#include <QString>

// One record offered to the index: its code, the name it is found by, and a text shown
// beside it (the item type; empty for partners).
struct MatchRecord {
    int code{0};
    QString name;
    QString detail;
};
