#pragma once

#include "matching/MatchCandidate.h"

#include <functional>
#include <optional>

class PairRanking;

// Whether the one-key accept of a candidate asks first instead of writing: when the candidate's
// score is below the threshold ([matching] guardThreshold), or when another record of the same
// side, still undecided, scores at least kBetterBy points higher with that candidate than the
// record does. Every score is a pair's one judged score (MatchIndex::judged, the number the
// suggestion window shows): the chosen pair's as shown, the other records' as the candidate's
// list of the side judges them (PairRanking::rivals), never one side's raw score.
class AcceptGuard {
public:
    static constexpr int kDefaultThreshold = 60;
    static constexpr int kBetterBy = 20;
    // Records of the side followed that the candidate's rivals are looked for among.
    static constexpr int kRivals = 10;

    // A record of the side followed that is still to decide ("később" counts as such).
    using Undecided = std::function<bool(int code)>;

    struct Question {
        enum class Reason { LowScore, BetterMatch };
        Reason reason{Reason::LowScore};
        int code{0};           // the record
        MatchCandidate chosen; // the candidate it would be paired with, its score as shown
        int ownScore{0};       // the pair's score, as chosen shows it
        MatchCandidate rival;  // the better match (BetterMatch only)
    };

    explicit AcceptGuard(int threshold = kDefaultThreshold) : threshold_(threshold) {}
    int threshold() const { return threshold_; }

    // chosen: the candidate with the pair's judged score. rivals: the records of the side
    // followed as chosen's list judges them, best first (the record itself among them or not).
    // None when the accept may write at once.
    std::optional<Question> check(int code, const MatchCandidate& chosen, const std::vector<MatchCandidate>& rivals,
                                  const Undecided& undecided) const;
    // The same with the rivals asked of the ranking.
    std::optional<Question> check(int code, const MatchCandidate& chosen, const PairRanking& ranking,
                                  const Undecided& undecided) const;

private:
    int threshold_;
};
