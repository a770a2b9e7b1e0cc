#pragma once

#include "EvalSet.h"

#include "matching/LikelyPairRule.h"
#include "matching/MatchIndex.h"
#include "matching/WeightEstimator.h"

#include <QString>

#include <optional>
#include <vector>

// One query of an evaluation: a name and the code of its true counterpart in the index.
struct EvalQuery {
    QString name;
    int expectedCode{0};
};

// A query's gathered candidates with their comparisons: enough to rank them again under any
// weights without asking the index (the index ranks exactly these by the weights' probability).
struct QueryExamples {
    NameKind kind{NameKind::Partner};
    std::vector<PairFeatures> features;
    std::vector<int> codes;
    int expectedCode{0};
    int trueIndex() const;
};

struct Recall {
    double at1{0.0};
    double at10{0.0};
};

struct EvalFigures {
    std::size_t queries{0};
    double recallAt1{0.0};
    double recallAt10{0.0};
    double p50Ms{0.0};
    double p99Ms{0.0};
    double buildMs{0.0};
    double bytesPerRecord{0.0};
    // The same timings as CPU time of the measuring thread.
    double cpuP50Ms{0.0};
    double cpuP99Ms{0.0};
    double cpuBuildMs{0.0};
    // The plain reference (ReferenceRanker) on the same queries, when it was run.
    std::optional<Recall> reference;
    // The share of queries whose first candidate in the suggestion window, as the window orders
    // them, is the true counterpart (MatchEvaluation::listedAt1), when it was measured.
    std::optional<double> listedAt1;

    // "match n=... recall@1=... [f3@1=...] recall@10=... p50_ms=... p99_ms=... build_ms=... bytes_per_record=... base@1=... base@10=..."
    QString line() const;
    // "cpu p50_ms=... p99_ms=... build_ms=..."
    QString cpuLine() const;
};

// Sure or likely pairs found in a set against its true pairs.
struct PairFigures {
    std::size_t found{0};
    std::size_t right{0};
    std::size_t truePairs{0};
    double precision() const { return found == 0 ? 1.0 : static_cast<double>(right) / static_cast<double>(found); }
    double coverage() const
    {
        return truePairs == 0 ? 0.0 : static_cast<double>(right) / static_cast<double>(truePairs);
    }
    // "sure n=... precision=... coverage=..." with label for "sure".
    QString line(const QString& label) const;
};

// Builds an index over records, runs every query and measures what it found and how fast.
class MatchEvaluation {
public:
    // examples, when given, receives every query's candidates (the whole gathered pool).
    // querySide: the records of the side the queries come from, which weighs their words as the
    // likely search does (none: the indexed side weighs them); indexSide: the side of the pairing
    // the records are on (a set turned round indexes the first).
    static EvalFigures run(NameKind kind, const std::vector<MatchRecord>& records,
                           const std::vector<EvalQuery>& queries, const RankingWeights& weights,
                           bool showMisses = false, std::vector<QueryExamples>* examples = nullptr,
                           bool withReference = true, const std::vector<MatchRecord>& querySide = {},
                           PairSide indexSide = PairSide::Second);

    // The queries of a set (one per true pair) and its side b as index records (code = position + 1).
    static std::vector<EvalQuery> queriesOf(const EvalSet& set);
    static std::vector<MatchRecord> recordsOf(const std::vector<QString>& names);

    // Recall of queries (all, or those at the given positions) ranked by weights.
    static Recall recall(const std::vector<QueryExamples>& queries, const RankingWeights& weights,
                         const std::vector<std::size_t>* only = nullptr);
    // Adds queries (all, or those at the given positions) to an estimator, each with weight.
    static void addExamples(WeightEstimator& estimator, const std::vector<QueryExamples>& queries, double weight,
                            const std::vector<std::size_t>* only = nullptr);

    // Every record's best candidates on the other side once the sure pairs are taken out, each
    // index the other's query side.
    struct Candidates {
        std::vector<std::pair<int, int>> sure; // codes (a position + 1, b position + 1)
        std::vector<BestCandidates> bestA;
        std::vector<BestCandidates> bestB;
    };
    static Candidates candidates(const EvalSet& set, const RankingWeights& weights);
    static PairFigures score(const EvalSet& set, const std::vector<std::pair<int, int>>& found);

    // The suggestion window's first candidate (MatchIndex::judged) of every query of a set, as
    // the window lists them: both sides indexed with weights, each the other's query side. The
    // share of queries whose first candidate is the true counterpart; with misses, the queries
    // whose first candidate the asking side's ranking had right and the window has not.
    static double listedAt1(const EvalSet& set, const RankingWeights& weights, bool misses = false);
};
