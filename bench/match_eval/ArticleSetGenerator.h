#pragma once

#include "EvalSet.h"
#include "Spelling.h"

#include <QStringList>

#include <utility>
#include <vector>

// A Hungarian article set with manufacturer part numbers: power tools, switches and circuit
// breakers, anchors, sealants and grouts, taps and flush plates, bulbs and hand tools. Side b is a
// wholesaler's price list (brand, series and model, product words, sizes, the part number:
// "Bosch GSR 12V-15 akkus fúró-csavarozó 0601868101"); every product comes in a family whose
// members differ by a code suffix and a colour, size, current, voltage or pack, so look-alikes
// abound. Side a is a shop's inventory program holding three in four of them typed again (the code
// with other hyphens, spaces or dots, cut or without its suffix, the brand in capitals or lost,
// words cut short with a dot, accents lost, words moved, another word for the type, colour or pack
// words added or dropped) and about one in ten articles of its own, which have no counterpart.
class ArticleSetGenerator {
public:
    explicit ArticleSetGenerator(unsigned seed = 7703U) : s_(seed) {}
    EvalSet make(std::size_t articles);

private:
    struct Piece {
        enum Kind { Brand, Model, Type, Word, Colour, Amount, Code };
        Piece(Kind k, QString t, QStringList o = {}) : kind(k), text(std::move(t)), others(std::move(o)) {}
        Kind kind;
        // Empty when the price list leaves it out (a type word a shop may add).
        QString text;
        // Other words for the same thing (types, colours), as another program may call it.
        QStringList others;
    };
    struct Article {
        std::vector<Piece> pieces;
        // A word the price list leaves out but a shop may add (a tool's colour).
        QString extra;
    };
    using Family = std::vector<Article>;

    Family oneFamily();
    Family powerTools();
    Family wiringDevices();
    Family breakers();
    Family fixings();
    Family sealants();
    Family taps();
    Family flushing();
    Family bulbs();
    Family handTools();

    // Random characters after a pattern: 9 a digit, A a capital letter, anything else as it is.
    QString code(const QString& pattern);
    // k different members of a family of n (k at least 2 when n allows).
    std::vector<int> members(int n, int most);
    static QString text(const Article& article);
    QString variant(const Article& article);
    QString codeSeparatedOtherwise(const QString& code);
    QString codeShortened(const QString& code);
    QString shortened(const QString& words);
    QString amountWritten(const QString& amount);

    Spelling s_;
};
