#pragma once

#include <QString>
#include <QStringList>

#include <random>

// How people and other systems write a name differently, with no knowledge of how the
// project's normaliser reads names: case, lost or Latin-1 damaged accents, typing errors on
// a Hungarian keyboard, words cut short with a dot, punctuation. Deterministic for a seed.
class Spelling {
public:
    explicit Spelling(unsigned seed) : random_(seed) {}

    int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }
    bool chance(int percent) { return below(100) < percent; }
    template <typename List>
    const auto& pick(const List& list)
    {
        return list[static_cast<std::size_t>(below(static_cast<int>(list.size())))];
    }
    std::mt19937& random() { return random_; }

    static QString withoutAccents(const QString& text);
    // ő and ű as a Latin-1 system stores them (õ, û), or with the wrong accent (ö, ü).
    QString latin1Damage(const QString& text);
    // One accented letter loses its accent.
    QString oneAccentLost(const QString& text);
    // One typing error in a word of at least five letters: a letter dropped, doubled, two swapped,
    // or a neighbour key struck.
    QString typo(const QString& word);
    // A word of at least seven letters cut to its first three to five letters and a dot.
    QString cut(const QString& word);
    // Upper case, lower case, or as it was.
    QString anotherCase(const QString& text);

private:
    std::mt19937 random_;
};
