#pragma once

#include "EvalSet.h"

#include <QString>
#include <QStringList>

#include <random>

// A second Hungarian partner set, written on its own so that a partner set left out of the
// estimation still leaves one to learn from: firms as a company register lists them (holdings,
// cooperatives, family firms "és Fiai", foundations, sole traders, "&" partnerships) and
// siblings that differ by their form, a place, a Roman numeral or one word. Side b is the
// register; side a is an invoicing program's copy of two in three of them, typed again: capitals,
// accents lost or "ő"/"ű" turned into "ö"/"ü", swapped or lost letters, its own abbreviations,
// forms in brackets or spelled out, quotes, "&" for "és"; and some siblings of register firms
// that the register does not hold, which have no counterpart.
class FirmRegisterGenerator {
public:
    explicit FirmRegisterGenerator(unsigned seed = 40117U) : random_(seed) {}
    EvalSet make(std::size_t firms);

private:
    struct Firm {
        QStringList words; // the name without its form
        int form{0};       // index into the form table
    };
    Firm oneFirm();
    Firm sibling(const Firm& firm);
    QString registered(const Firm& firm) const;
    QString typedAgain(const Firm& firm);
    QString mistype(const QString& word);

    bool chance(double p);
    int below(int n);
    const QString& pick(const QStringList& list);

    std::mt19937 random_;
};
