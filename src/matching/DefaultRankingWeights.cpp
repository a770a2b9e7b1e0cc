#include "matching/RankingWeights.h"

// Estimated by `velta_match_eval --estimate` from the public sets and the generated Hungarian
// sets (see the README's name matching section); printed by the program, pasted here.
RankingWeights RankingWeights::defaults()
{
    RankingWeights w;
    w.weights = {
        -1.704205, // bias
        0.115867, // gram_cos
        0.005974, // word_cos
        0.196969, // query_covered
        0.047116, // other_covered
        0.082208, // numbers_shared
        -0.017595, // numbers_clash
        0.010826, // numbers_one_side
        0.040903, // form_agrees
        0.018772, // words_swapped
        -0.031397, // length_ratio
        0.106295, // accents_agree
        0.018260, // first_word
        0.131607, // index_cos
        0.130521, // codes_found
    };
    w.lead = 40.279424;
    return w;
}
