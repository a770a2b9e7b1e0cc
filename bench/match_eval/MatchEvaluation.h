#pragma once

#include "matching/MatchIndex.h"

#include <QString>

#include <vector>

// One query of an evaluation: a name and the code of its true counterpart in the index.
struct EvalQuery {
    QString name;
    int expectedCode{0};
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

    // "match n=... recall@1=... recall@10=... p50_ms=... p99_ms=... build_ms=... bytes_per_record=..."
    QString line() const;
    // "cpu p50_ms=... p99_ms=... build_ms=..."
    QString cpuLine() const;
};

// Builds an index over records, runs every query and measures what it found and how fast.
class MatchEvaluation {
public:
    static EvalFigures run(NameKind kind, const std::vector<MatchRecord>& records,
                           const std::vector<EvalQuery>& queries, bool showMisses = false);
};
