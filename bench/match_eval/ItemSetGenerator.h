#pragma once

#include "EvalSet.h"
#include "Spelling.h"

#include <QStringList>

// A Hungarian item set: screws, paints, building materials, cables, pipes, bulbs and drinks with
// sizes, amounts and units; every product comes in several sizes, so look-alikes differ in a
// number only. Side b holds every item once; side a three in four of them as another system
// writes them (units spelled out, glued or in another case, decimal point for comma, sizes
// spaced, words cut or moved, accents lost, typing errors) and some items of its own.
class ItemSetGenerator {
public:
    explicit ItemSetGenerator(unsigned seed = 5501U) : s_(seed) {}
    EvalSet make(std::size_t items);

private:
    // A name in pieces: words, and amounts with their units ("2,5" "l"), and sizes ("M8x40").
    struct Piece {
        enum Kind { Word, Amount, Size } kind{Word};
        QString text;
        QString unit;
    };
    using Item = std::vector<Piece>;
    Item oneItem();
    static QString text(const Item& item);
    QString variant(const Item& item);
    QString unitSpelling(const QString& unit);

    Spelling s_;
};
