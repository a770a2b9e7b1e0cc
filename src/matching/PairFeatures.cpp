#include "matching/PairFeatures.h"

const char* PairFeatures::name(int i)
{
    static const char* const names[kCount] = {"bias",
                                              "gram_cos",
                                              "word_cos",
                                              "first_covered",
                                              "second_covered",
                                              "numbers_shared",
                                              "numbers_clash",
                                              "numbers_one_side",
                                              "form_agrees",
                                              "words_swapped",
                                              "length_ratio",
                                              "accents_agree",
                                              "first_word",
                                              "index_cos",
                                              "codes_found",
                                              "first_unexplained",
                                              "second_unexplained",
                                              "codes_clash",
                                              "codes_near",
                                              "both_covered",
                                              "gram_squared",
                                              "family_differs",
                                              "data_words_unexplained",
                                              "words_unexplained"};
    return i >= 0 && i < kCount ? names[i] : "?";
}

PairFeatures::Standing PairFeatures::standing() const
{
    const PairFeatures& f = *this;
    if (f[NumbersClash] > 0.0 || f[NumbersOneSide] > 0.0 || f[FormAgrees] < 0.0) return Standing::Apart;
    return f[WordsUnexplained] > 0.0 ? Standing::Doubtful : Standing::Clear;
}
