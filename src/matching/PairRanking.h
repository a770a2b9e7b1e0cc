#pragma once

#include "matching/MatchCandidate.h"

#include <QString>

#include <functional>
#include <vector>

class MatchIndex;

// What the work queue and the accept guard read of the ranking: a record's candidates on the
// other side, and the records of its own side that a candidate ranks best (its rivals), each
// best first with the pair's score (0-100). The records already paired are not among them.
class PairRanking {
public:
    virtual ~PairRanking() = default;
    // The best k candidates on the other side for the record code of the side followed.
    virtual std::vector<MatchCandidate> candidates(int code, int k) const = 0;
    // The best k records of the side followed for the record otherCode of the other side.
    virtual std::vector<MatchCandidate> rivals(int otherCode, int k) const = 0;
};

// The ranking of two name indexes, one over each side, as the suggestion window holds them
// (paired records hidden by their owner, each index the other's query side: setQuerySide): every
// pair in either list judged on both sides (MatchIndex::judged: the lower of the two sides'
// scores), the number the window shows, so that a record's candidates and a candidate's rivals
// are scored alike. Without query sides set both are each index's own scores. The names of the
// records queried come from the caller, by code.
class IndexPairRanking : public PairRanking {
public:
    using NameOf = std::function<QString(int code)>;

    // own: the index over the side followed; other: the index over the other side.
    IndexPairRanking(const MatchIndex& own, const MatchIndex& other, NameOf ownName, NameOf otherName);

    std::vector<MatchCandidate> candidates(int code, int k) const override;
    std::vector<MatchCandidate> rivals(int otherCode, int k) const override;

private:
    const MatchIndex& own_;
    const MatchIndex& other_;
    NameOf ownName_;
    NameOf otherName_;
};
