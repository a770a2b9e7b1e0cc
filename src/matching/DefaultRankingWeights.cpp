#include "matching/RankingWeights.h"

// Estimated by `velta_match_eval --estimate` from the public sets and the generated Hungarian
// sets (see the README's name matching section); printed by the program, pasted here.
RankingWeights RankingWeights::defaults()
{
    RankingWeights w;
    w.weights = {
        -1.759544, // bias
        0.125643,  // gram_cos
        0.024415,  // word_cos
        0.186258,  // query_covered
        0.024798,  // other_covered
        0.113592,  // numbers_shared
        -0.034180, // numbers_clash
        -0.010856, // numbers_one_side
        0.069134,  // form_agrees
        0.026825,  // words_swapped
        -0.056284, // length_ratio
        0.178802,  // accents_agree
        0.028869,  // first_word
        0.153653,  // index_cos
        0.172898,  // codes_found
        -0.161089, // query_unexplained
        -0.066832, // other_unexplained
    };
    w.lead = 24.527871;
    return w;
}
