#pragma once

#include <QString>

#include <QHash>
#include <cstdint>
#include <vector>

// The plain yardstick the ranking is measured against, and nothing more: a name lower-cased,
// accents removed (Unicode decomposition, combining marks dropped), every run of other than
// letters and digits made one space, padded with a space at each end and cut into character
// trigrams; a trigram weighs (1 + ln tf) x (ln(N / (1 + df)) + 1) with N and df counted over
// the indexed side; names compared by cosine. No rule of the project's own normalisation enters it.
class ReferenceRanker {
public:
    // The indexed side's names; a record is known by its position in names.
    explicit ReferenceRanker(const std::vector<QString>& names);

    // Positions of the best k records for name, best first (ties by position).
    std::vector<std::size_t> top(const QString& name, std::size_t k) const;

    // " abc def " for "Abc, DÉF!".
    static QString plain(const QString& name);
    // The trigrams of plain(name) with their counts.
    static QHash<QString, int> trigrams(const QString& name);

private:
    struct Entry {
        std::uint32_t record{0};
        float weight{0.0F};
    };
    double idf(std::size_t df) const;

    std::size_t count_{0};
    QHash<QString, std::uint32_t> termOf_;
    std::vector<std::size_t> df_;
    std::vector<std::vector<Entry>> postings_;
    std::vector<double> norms_;
};
