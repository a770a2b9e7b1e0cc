#pragma once

#include <QString>

// One ranked counterpart: score from 0 (nothing in common) to 100 (the same name, accents included).
struct MatchCandidate {
    int code{0};
    QString name;
    QString detail;
    int score{0};
    double similarity{0.0}; // the score before rounding, for ordering and evaluation
};
