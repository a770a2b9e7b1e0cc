#pragma once

#include "matching/NameFeatures.h"
#include "matching/NameNormalizer.h"
#include "matching/PairFeatures.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

// What a name is compared by, worked out once per name: its words, their weights, its
// trigram and word vectors, its numbers and its company form.
struct NameProfile {
    QStringList folded;
    QStringList accented;
    std::vector<NameFeature> features; // sorted by hash
    std::vector<float> featureIdf;     // idf of every entry of features
    std::vector<float> wordIdf;        // idf of every folded word
    double gramNorm{0.0};
    double wordNorm{0.0};
    double indexNorm{0.0};
    std::vector<QString> numbers; // runs of digits, sorted
    QString form;                 // the company form, empty when none
    QStringList codes;            // words with a digit, four characters or longer
    QString joined;               // the folded words written together
    int length{0};                // characters of the folded words
    double largestIdf{0.0};       // the idf of a word no record of the side searched holds
};

// Compares two names feature by feature (see PairFeatures). The idf of a feature hash comes
// from the side being searched; a feature it does not hold counts as held by one record.
class NameComparison {
public:
    using Idf = std::function<float(std::uint64_t hash)>;

    // largestIdf: the idf of a feature no record holds (the rarest possible), the scale of how
    // rare a word is.
    static NameProfile profile(const NormalizedName& name, const Idf& idf, double largestIdf);
    static PairFeatures compare(const NameProfile& query, const NameProfile& other);

    // Levenshtein distance, or limit + 1 when it is more than limit.
    static int editDistance(QStringView a, QStringView b, int limit);
    // Whether two words are the same with a typing error forgiven (longer words only).
    static bool nearlySame(QStringView a, QStringView b);
    // Whether one word is the other cut short (at least three letters, no digits).
    static bool cutShort(QStringView a, QStringView b);
};
