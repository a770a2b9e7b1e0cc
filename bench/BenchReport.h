#pragma once

#include "Figure.h"

#include <vector>

// Collects the figures: one machine-readable line per figure as soon as it is
// known, and the table of all of them at the end.
class BenchReport {
public:
    // verbose: every run's value as well, on standard error.
    explicit BenchReport(bool verbose = false) : verbose_(verbose) {}
    void add(const Figure& figure);
    void printTable() const;
    bool allProduced() const;
    const std::vector<Figure>& figures() const { return figures_; }

    // "bench list_open n=... app_ms=... libpq_ms=... psql_ms=... ratio=..." and so on.
    static QString machineLine(const Figure& figure);

private:
    bool verbose_ = false;
    std::vector<Figure> figures_;
};
