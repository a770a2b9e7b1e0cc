#pragma once

#include <QString>

#include <cstdint>
#include <random>
#include <vector>

// Hungarian partner names, all different, and for each a variant as another system might
// hold it: another case, accents lost or mistyped, the company form spelled out or cut,
// "és Társa" abbreviated, words abbreviated, typing errors, words swapped, punctuation changed.
// Many names share their surname, given name, trade or place, so look-alikes are common.
class SyntheticNames {
public:
    explicit SyntheticNames(unsigned seed = 20261216U);

    // count different names (fewer only when the word lists run out).
    std::vector<QString> names(std::size_t count);
    // A variant of name with one to three changes.
    QString variant(const QString& name);
    // A variant of each of the first count names (all of them by default), in their order.
    std::vector<QString> variants(const std::vector<QString>& names, std::size_t count = SIZE_MAX);

    // Two sides of n records each: the first another system's spelling of n names, the second
    // nine in ten of those names as they are and a tenth of names of its own.
    struct Sides {
        std::vector<QString> first;
        std::vector<QString> second;
    };
    Sides sides(std::size_t n);

private:
    QString oneName();
    QString pick(const std::vector<QString>& words);
    QString withTypo(const QString& word);
    int below(int n);

    std::mt19937 random_;
};
