#include "matching/RankingWeights.h"

// Estimated by `velta_match_eval --estimate` from the public sets and the generated Hungarian
// sets (see the README's name matching section); printed by the program, pasted here.
RankingWeights RankingWeights::defaults()
{
    RankingWeights w;
    w.weights = {
        -2.335356, // bias
        0.217923,  // gram_cos
        0.043891,  // word_cos
        0.366761,  // first_covered
        -0.068944, // second_covered
        0.263453,  // numbers_shared
        -0.019154, // numbers_clash
        -0.019597, // numbers_one_side
        0.139571,  // form_agrees
        0.032761,  // words_swapped
        -0.133776, // length_ratio
        0.305808,  // accents_agree
        0.055092,  // first_word
        0.271091,  // index_cos
        0.180417,  // codes_found
        -0.302091, // first_unexplained
        -0.072386, // second_unexplained
        -0.204478, // codes_clash
        0.044070,  // codes_near
        0.126233,  // both_covered
        0.167917,  // gram_squared
        -0.093259, // family_differs
        -0.062602, // data_words_unexplained
        -0.016359, // words_unexplained
    };
    w.lead = 11.066117;
    return w;
}
