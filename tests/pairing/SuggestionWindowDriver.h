/*
 * Every call copies the candidates' codes afresh from the window's model, in its order, so a
 * result does not follow later changes.
 */
#pragma once

// Reads what the suggestion window lists.

#include "app/SuggestionModel.h"
#include "app/SuggestionWindow.h"

#include <algorithm>
#include <vector>

namespace pairingtest {

inline std::vector<int> shownCodes(SuggestionWindow* window)
{
    std::vector<int> codes;
    for (const MatchCandidate& c : window->model()->candidates()) codes.push_back(c.code);
    return codes;
}

inline int firstCode(SuggestionWindow* window)
{
    const auto codes = shownCodes(window);
    // An empty list gives 0, which looks the same as a first candidate with code 0.
    return codes.empty() ? 0 : codes.front();
}

inline bool shows(SuggestionWindow* window, int code)
{
    const auto codes = shownCodes(window);
    return std::find(codes.begin(), codes.end(), code) != codes.end();
}

} // namespace pairingtest
