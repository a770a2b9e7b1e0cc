#pragma once

#include <array>

// The comparisons of two names that the ranking weighs, each a number from about -1 to 1.
// Feature 0 is a constant 1 (the weight of no evidence). The first name is the one of the first
// side (billing, table A), the second the other side's, whichever side asked
// (NameComparison::compare): a pair compares alike from both sides.
struct PairFeatures {
    // Raised by hand whenever a comparison keeps its name and place but computes something else
    // (here, in NameComparison or in the normalisation behind it): weights learned for the old
    // comparisons are then no longer used (RankingWeights::comparisonsVersion, which also
    // changes by itself when a comparison is added, removed, renamed or moved).
    static constexpr int kRevision = 2;

    enum Index {
        Bias,
        GramCosine,    // tf/idf cosine over character trigrams of the words
        WordCosine,    // tf/idf cosine over whole words (and glued code pieces)
        FirstCovered,  // idf share of the first name's words found in the second, typing errors forgiven
        SecondCovered, // the same the other way round
        NumbersShared, // share of the numbers (Roman numerals too) in either name found in both (0 when neither has one)
        NumbersClash,  // 1 when each name holds a number the other lacks (not the same digits grouped otherwise)
        NumbersOneSide,       // 1 when only one of the names holds a number
        FormAgrees,           // 1 same company form, -1 different forms, 0 one or both without
        WordsSwapped,         // share of pairs of shared words whose order is swapped (0 with fewer than two)
        LengthRatio,          // shorter folded name's length over the longer one's
        AccentsAgree,         // share of words spelled with the same accents
        FirstWordAgrees,      // the first words are the same, typing errors forgiven
        IndexCosine,          // the index's own tf/idf cosine: trigrams and a share of words, codes counted more
        CodesFound,           // share of the code words (a digit, four characters or more) of either name found
                              // in the other written together (0 when neither has one)
        FirstUnexplained,     // how rare the rarest word of the first name left unexplained by the second is: its
                              // idf over the largest idf of its side (0 when every word is explained; company
                              // forms left out)
        SecondUnexplained,    // the same for the second name's words
        CodesClash,           // 1 when both names hold code words and none of them is found in the other
        CodesNear,            // share of the code words of either name not found in the other but one typing
                              // error or a cut end away from one of its code words
        BothCovered,          // first_covered times second_covered
        GramSquared,          // gram_cos squared
        FamilyDiffers,        // 1 when the two names' family words ("és Társa", "és Fiai", "Testvérek") differ
        DataWordsUnexplained, // words of the data (a surname, a trade, a place: common on the sides compared)
                              // that either name leaves unexplained by the other, up to two, halved
        WordsUnexplained,     // 1 when the pair is to be reviewed word by word: for partners a word of either
                              // name left unexplained, for items a rare word more on one side while the other
                              // name's words are nearly all found (LikelyPairRule::judge)
        Count
    };
    static constexpr int kCount = Count;

    std::array<double, kCount> values{};

    double operator[](int i) const { return values[static_cast<std::size_t>(i)]; }
    double& operator[](int i) { return values[static_cast<std::size_t>(i)]; }
    // Short names of the features, for tables and reports ("gram_cos", ...).
    static const char* name(int i);

    // How far the comparisons let the two names be one thing at all: Clear, Doubtful (to be
    // reviewed: WordsUnexplained) or Apart (numbers that clash or stand on one side only, or
    // different company forms).
    enum class Standing { Clear = 0, Doubtful = 1, Apart = 2 };
    Standing standing() const;
};
