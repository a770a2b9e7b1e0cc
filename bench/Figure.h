#pragma once

#include <QString>
#include <cmath>
#include <vector>

// One measured figure for one size: the application's value, raw libpq's value
// (and psql's, for the list open), each the median of its runs.
struct Figure {
    QString name;         // list_open, refresh, pairing, memory, search3, search8, auto_filter,
                          // stall_refresh, stall_pairing, cancel
    bool indexed = false; // measured with the search indexes of tools/prepare-database.sh
    int n = 0;
    int rows = 0;     // rows of the measured source list (list_open, memory)
    double app = NAN; // ms, or bytes per row for memory
    double libpq = NAN;
    double psql = NAN;                                // list_open only
    double paint = NAN;                               // list_open, searches: the grid's first paint, ms
    double total = NAN;                               // stall figures: the whole operation in the window, ms
    double lockMs = NAN;                              // pairing: BEGIN sent to COMMIT answered, ms
    int roundTrips = 0;                               // pairing: statements and pings of one pairing
    QString error;                                    // empty when the figure was produced
    std::vector<double> appRuns, libpqRuns, psqlRuns; // every run, in order

    bool produced() const { return error.isEmpty() && std::isfinite(app) && std::isfinite(libpq); }
    double ratio() const { return app / libpq; }

    static double median(std::vector<double> values);
};
