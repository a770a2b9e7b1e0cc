#include "matching/AcceptGuard.h"

#include "matching/PairRanking.h"

std::optional<AcceptGuard::Question> AcceptGuard::check(int code, const MatchCandidate& chosen,
                                                        const std::vector<MatchCandidate>& rivals,
                                                        const Undecided& undecided) const
{
    Question q;
    q.code = code;
    q.chosen = chosen;
    // The pair's own score is the one shown: the rivals' list may judge it apart.
    q.ownScore = chosen.score;
    const MatchCandidate* better = nullptr;
    for (const MatchCandidate& r : rivals) {
        if (r.code != code && (!undecided || undecided(r.code))) {
            better = &r;
            break;
        }
    }
    if (better != nullptr && better->score >= q.ownScore + kBetterBy) {
        q.reason = Question::Reason::BetterMatch;
        q.rival = *better;
        return q;
    }
    if (chosen.score < threshold_) {
        q.reason = Question::Reason::LowScore;
        return q;
    }
    return std::nullopt;
}

std::optional<AcceptGuard::Question> AcceptGuard::check(int code, const MatchCandidate& chosen,
                                                        const PairRanking& ranking, const Undecided& undecided) const
{
    return check(code, chosen, ranking.rivals(chosen.code, kRivals), undecided);
}
