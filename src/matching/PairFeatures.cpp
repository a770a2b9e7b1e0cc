#include "matching/PairFeatures.h"

const char* PairFeatures::name(int i)
{
    static const char* const names[kCount] = {"bias",          "gram_cos",      "word_cos",      "query_covered",
                                              "other_covered", "numbers_shared", "numbers_clash", "numbers_one_side",
                                              "form_agrees",   "word_order",     "length_ratio",  "accents_agree",
                                              "first_word"};
    return i >= 0 && i < kCount ? names[i] : "?";
}
