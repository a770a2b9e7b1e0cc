/*
 * Gives each comparison a fixed label, looked up by its position.
 */
#include "matching/PairFeatures.h"

const char* PairFeatures::name(int i)
{
    // The order must follow PairFeatures::Index, since only the position ties a label to its
    // value.
    static const char* const names[kCount] = {
        "bias",          "gram_cos",         "word_cos",    "query_covered",     "other_covered",     "numbers_shared",
        "numbers_clash", "numbers_one_side", "form_agrees", "words_swapped",     "length_ratio",      "accents_agree",
        "first_word",    "index_cos",        "codes_found", "query_unexplained", "other_unexplained", "codes_clash",
        "codes_near",    "both_covered",     "gram_squared"};
    return i >= 0 && i < kCount ? names[i] : "?";
}
