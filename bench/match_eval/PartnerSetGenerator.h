#pragma once

#include "EvalSet.h"
#include "Spelling.h"

#include <QStringList>

// A Hungarian partner set: firms and sole traders with legal forms, accents, trades, places and
// made-up brands; many look-alikes (the same name with another form, given name, trade or
// number). Side b holds every firm once; side a holds three in four of them as another system
// writes them (see Spelling, plus forms written out or dropped, "és Társa" shortened, words
// moved) and some firms of its own, which have no counterpart.
class PartnerSetGenerator {
public:
    explicit PartnerSetGenerator(unsigned seed = 7301U) : s_(seed) {}
    EvalSet make(std::size_t firms);

private:
    struct Firm {
        QStringList words; // without the form
        QString form;      // canonical: "Kft.", "Bt.", ...; empty for none
        QString text() const;
    };
    Firm oneFirm();
    Firm lookAlike(const Firm& firm);
    QString variant(const Firm& firm);

    Spelling s_;
};
