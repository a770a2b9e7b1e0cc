#include "matching/RankingWeights.h"

// Estimated by `velta_match_eval --estimate` from the public sets and the generated Hungarian
// sets (see the README's name matching section); printed by the program, pasted here.
RankingWeights RankingWeights::defaults()
{
    RankingWeights w;
    w.weights = {
        -2.025536, // bias
        0.181929,  // gram_cos
        0.011167,  // word_cos
        0.319709,  // query_covered
        0.084004,  // other_covered
        0.122923,  // numbers_shared
        -0.044308, // numbers_clash
        -0.020780, // numbers_one_side
        0.074465,  // form_agrees
        0.023475,  // words_swapped
        -0.037072, // length_ratio
        0.179753,  // accents_agree
        0.039927,  // first_word
        0.209661,  // index_cos
        0.210847,  // codes_found
    };
    w.lead = 23.349415;
    return w;
}
