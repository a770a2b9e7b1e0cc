#include "matching/RankingWeights.h"

// Estimated by `velta_match_eval --estimate` from the public sets and the generated Hungarian
// sets (see the README's name matching section); printed by the program, pasted here.
RankingWeights RankingWeights::defaults()
{
    RankingWeights w;
    w.weights = {
        -2.180409, // bias
        0.198666,  // gram_cos
        0.043898,  // word_cos
        0.294872,  // query_covered
        0.047099,  // other_covered
        0.184957,  // numbers_shared
        -0.046456, // numbers_clash
        -0.013046, // numbers_one_side
        0.102055,  // form_agrees
        0.041616,  // words_swapped
        -0.090820, // length_ratio
        0.276989,  // accents_agree
        0.040850,  // first_word
        0.247754,  // index_cos
        0.273982,  // codes_found
        -0.233022, // query_unexplained
        -0.095225, // other_unexplained
    };
    w.lead = 16.273617;
    return w;
}
