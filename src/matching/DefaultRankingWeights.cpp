#include "matching/RankingWeights.h"

// Estimated by `velta_match_eval --estimate` from the public sets and the generated Hungarian
// sets (see the README's name matching section); printed by the program, pasted here.
RankingWeights RankingWeights::defaults()
{
    RankingWeights w;
    w.weights = {
        -2.287721, // bias
        0.180440,  // gram_cos
        0.028248,  // word_cos
        0.311323,  // query_covered
        -0.007075, // other_covered
        0.225599,  // numbers_shared
        -0.022178, // numbers_clash
        -0.028856, // numbers_one_side
        0.107116,  // form_agrees
        0.054513,  // words_swapped
        -0.127272, // length_ratio
        0.308799,  // accents_agree
        0.048807,  // first_word
        0.238762,  // index_cos
        0.210119,  // codes_found
        -0.218181, // query_unexplained
        -0.058562, // other_unexplained
        -0.182173, // codes_clash
        0.029709,  // codes_near
        0.151624,  // both_covered
        0.129629,  // gram_squared
    };
    w.lead = 13.636463;
    return w;
}
