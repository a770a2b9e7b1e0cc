#pragma once

#include <array>

// The comparisons of two names that the ranking weighs, each a number from about -1 to 1.
// Feature 0 is a constant 1 (the weight of no evidence).
struct PairFeatures {
    // Raised by hand whenever a comparison keeps its name and place but computes something else
    // (here, in NameComparison or in the normalisation behind it): weights learned for the old
    // comparisons are then no longer used (RankingWeights::comparisonsVersion, which also
    // changes by itself when a comparison is added, removed, renamed or moved).
    static constexpr int kRevision = 1;

    enum Index {
        Bias,
        GramCosine,    // tf/idf cosine over character trigrams of the words
        WordCosine,    // tf/idf cosine over whole words (and glued code pieces)
        QueryCovered,  // idf share of the query's words found in the other name, typing errors forgiven
        OtherCovered,  // the same the other way round
        NumbersShared, // share of the numbers (Roman numerals too) in either name found in both (0 when neither has one)
        NumbersClash,  // 1 when both names hold numbers and none of them agree
        NumbersOneSide,   // 1 when only one of the names holds a number
        FormAgrees,       // 1 same company form, -1 different forms, 0 one or both without
        WordsSwapped,     // share of pairs of shared words whose order is swapped (0 with fewer than two)
        LengthRatio,      // shorter folded name's length over the longer one's
        AccentsAgree,     // share of words spelled with the same accents
        FirstWordAgrees,  // the first words are the same, typing errors forgiven
        IndexCosine,      // the index's own tf/idf cosine: trigrams and a share of words, codes counted more
        CodesFound,       // share of the code words (a digit, four characters or more) of either name found
                          // in the other written together (0 when neither has one)
        QueryUnexplained, // how rare the rarest query word without a partner in the other name is: its idf
                          // over the largest idf of the side searched (0 when every word has a partner;
                          // company forms left out)
        OtherUnexplained, // the same for the other name's words
        CodesClash,       // 1 when both names hold code words and none of them is found in the other
        CodesNear,        // share of the code words of either name not found in the other but one typing
                          // error or a cut end away from one of its code words
        BothCovered,      // query_covered times other_covered
        GramSquared,      // gram_cos squared
        Count
    };
    static constexpr int kCount = Count;

    std::array<double, kCount> values{};

    double operator[](int i) const { return values[static_cast<std::size_t>(i)]; }
    double& operator[](int i) { return values[static_cast<std::size_t>(i)]; }
    // Short names of the features, for tables and reports ("gram_cos", ...).
    static const char* name(int i);
};
