#pragma once

#include "EvalSet.h"

#include "matching/AcceptGuard.h"
#include "matching/LikelyPairRule.h"
#include "matching/RankingWeights.h"

#include <QString>

// What a simulated operator who knows the true pairs spends on a set: Ctrl+B with the sure and
// likely groups taken as offered, then the work queue over the billing records left.
struct OperatorFigures {
    std::size_t records{0};     // billing records (side a)
    std::size_t bulk{0};        // pairs written by Ctrl+B
    std::size_t bulkWrong{0};   // of them not true pairs
    std::size_t keys{0};        // inputs spent in the queue
    std::size_t wrong{0};       // pairs written from the queue that are not true pairs
    std::size_t guardAsked{0};  // questions of the accept guard
    std::size_t left{0};        // billing records the bulk left: the queue's records
    std::size_t digits{0};      // pairs made by a candidate's digit
    std::size_t searches{0};    // pairs made by a search by hand
    std::size_t none{0};        // "nincs párja" decisions
    std::size_t askedLow{0};    // guard questions for a score below the threshold
    std::size_t askedBetter{0}; // guard questions for another record's better match
    std::size_t firstDigit{0};  // pairs made with key 1
    // An operator pressing 1 on every record offered (the blind accept): how often the first
    // candidate is no counterpart, and how often the guard would have asked then.
    std::size_t blindWrong{0};
    std::size_t blindWrongAsked{0};
    // Records offered in the uncertainty sampling's order (--sampling), the young weights' part.
    std::size_t sampled{0};

    double keysPerLeftRecord() const { return left == 0 ? 0.0 : static_cast<double>(keys) / static_cast<double>(left); }
    // "operator n=... bulk=... bulk_wrong=... keys=... keys_per_left_record=... wrong=... guard_asked=... left=..."
    QString line() const;
    // "queue digits=... first=... searches=... none=... asked_low=... asked_better=... blind_wrong=... blind_wrong_asked=...
    // sampled=..."
    QString detailLine() const;
};

// The order the simulated operator's queue is seeded in: the queue's own (the clearest first),
// or for comparison the most doubtful first or the records' order in the table.
enum class QueueOrder { Clearest, MostDoubtful, TableOrder };

class OperatorSimulation {
public:
    // The cost of finding a counterpart by hand when it is not among the first nine candidates:
    // 17 keys and 3 mouse moves in the main window's search.
    static constexpr std::size_t kSearchByHand = 20;
    // Candidates that a digit key pairs with (1 to 9).
    static constexpr int kDigits = 9;

    // Plays the operator through the classes the window uses: BulkGroupFinder, the suggestion
    // indexes' ranking (IndexPairRanking over MatchIndex), WorkQueue and AcceptGuard. showSteps
    // lists every record offered and what was pressed on the error output. sampling: the queue
    // offers in WorkQueue::orderFor(true, decisions) with the queue's decisions so far counted as
    // the examples the weights rest on (the bulk's batches teach nothing), as the window does
    // with uncertainty sampling switched on; the weights themselves stay as given.
    static OperatorFigures run(const EvalSet& set, const RankingWeights& weights, const LikelyPairRule& rule,
                               const AcceptGuard& guard, QueueOrder order = QueueOrder::Clearest,
                               bool showSteps = false, bool sampling = false);
};
