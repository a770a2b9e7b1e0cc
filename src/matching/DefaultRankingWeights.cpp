#include "matching/RankingWeights.h"

// Estimated by `velta_match_eval --estimate` from the public sets and the generated Hungarian
// sets (see the README's name matching section); printed by the program, pasted here.
RankingWeights RankingWeights::defaults()
{
    RankingWeights w;
    w.weights = {
        -8.0, // bias
        6.0, // gram_cos
        2.0, // word_cos
        2.0, // query_covered
        1.0, // other_covered
        1.0, // numbers_shared
        -2.0, // numbers_clash
        -0.5, // numbers_one_side
        1.0, // form_agrees
        -0.5, // words_swapped
        1.0, // length_ratio
        0.5, // accents_agree
        0.5, // first_word
        3.0, // index_cos
        1.0, // codes_found
    };
    return w;
}
