#pragma once

#include "matching/NameFeatures.h"
#include "matching/NameNormalizer.h"
#include "matching/PairFeatures.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

// The side of the pairing a name is on: the first (billing, "_3", table A) or the second.
enum class PairSide { First, Second };

// What a name is compared by, worked out once per name: its words, their weights and how often
// they occur, its trigram and word vectors, its numbers, its company form and family words.
// The weights and counts come from the side the name is on (its own) and the side it is compared
// with (the other), so that two names compared either way round weigh alike.
struct NameProfile {
    NameKind kind{NameKind::Partner};
    PairSide side{PairSide::First};
    QStringList folded;
    QStringList accented;
    std::vector<NameFeature> features;     // sorted by hash
    std::vector<float> featureIdf;         // idf of every entry of features
    std::vector<float> wordIdf;            // idf of every folded word, on its own side
    std::vector<std::uint32_t> ownCount;   // records of its own side holding each folded word
    std::vector<std::uint32_t> otherCount; // records of the other side holding it
    // What each folded word is: WordFlag bits, and the family it names (empty for none).
    enum WordFlag : std::uint8_t { CompanyForm = 1, Family = 2, Noise = 4, Digit = 8 };
    std::vector<std::uint8_t> wordFlags;
    std::vector<QStringView> wordFamily;
    double gramNorm{0.0};
    double wordNorm{0.0};
    double indexNorm{0.0};
    // Runs of digits and Roman numerals, sorted; and as they stand in the name, each as (shape,
    // number), the shape that of its word with the digits written '#' ("m#", "#mm", "#x#.#mm#").
    std::vector<QString> numbers;
    std::vector<std::pair<QString, QString>> shapedNumbers;
    QString form;           // the company form, empty when none
    QStringList family;     // the families its family words name ("tarsa", "testverek"), sorted
    QStringList codes;      // words with a digit, four characters or longer
    QString joined;         // the folded words written together
    int length{0};          // characters of the folded words
    double largestIdf{0.0}; // the idf of a word no record of the side searched holds
};

// Which words of the two names compared the other name leaves unexplained: bit i of first is
// word i of the first name (words from the 64th on share the last bit). A word is explained by a
// word of the other name that is the same, the same with a typing error, one of them cut short,
// or its pieces written together; company forms and noise words (wordclass) need no explanation.
struct WordExplanation {
    std::uint64_t first{0};
    std::uint64_t second{0};
    bool complete() const { return first == 0 && second == 0; }
    // The positions of the words a mask marks, below count.
    static std::vector<int> positions(std::uint64_t mask, int count);
    // Where the words a mask marks stand in name (NameNormalizer::spans).
    static std::vector<TextSpan> spansOf(const QString& name, NameKind kind, std::uint64_t mask);
};

// Compares two names feature by feature (see PairFeatures). The idf of a feature hash and the
// count of a word come from the side the name is on; a feature a side does not hold counts as
// held by one record there. Two names give the same features whichever is given first: the one
// of the first side is compared with the other (two of one side in the order of their words).
class NameComparison {
public:
    using Idf = std::function<float(std::uint64_t hash)>;
    using Count = std::function<std::uint32_t(std::uint64_t wordHash)>;

    // largestIdf: the idf of a feature no record of the name's side holds (the rarest possible),
    // the scale of how rare a word is. ownCount and otherCount: the records of the name's side and
    // of the side it is compared with that hold a word (by NameFeatures::wordHashOf); none: 0.
    static NameProfile profile(const NormalizedName& name, const Idf& idf, double largestIdf,
                               const Count& ownCount = {}, const Count& otherCount = {},
                               NameKind kind = NameKind::Partner, PairSide side = PairSide::First);
    // words, when given, receives the words of first and other left unexplained.
    static PairFeatures compare(const NameProfile& first, const NameProfile& other, WordExplanation* words = nullptr);

    // Two different words are both words of the data, and so no typing error or short form of each
    // other however close their letters, when each occurs at least this often on the side the other
    // one comes from and the rarer is at least kDataWordShare of the commoner (see docs/matching.md).
    static constexpr std::uint32_t kDataWordCount = 3;
    static constexpr double kDataWordShare = 0.2;
    // An item pair is to be reviewed when a word this rare (its idf over the largest) is left
    // without a partner while the other name's words are covered this far.
    static constexpr double kRareWord = 0.4;
    static constexpr double kAllCovered = 0.9;

    // Levenshtein distance, or limit + 1 when it is more than limit.
    static int editDistance(QStringView a, QStringView b, int limit);
    // Whether two words are the same with a typing error forgiven (longer words only).
    static bool nearlySame(QStringView a, QStringView b);
    // Whether one word is the other cut short (at least three letters, no digits).
    static bool cutShort(QStringView a, QStringView b);
};
