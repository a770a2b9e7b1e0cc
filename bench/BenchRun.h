#pragma once

#include "BenchData.h"
#include "BenchReport.h"
#include "BenchServer.h"

#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class TForm1;

// All figures for one size: the real main window on the size's database,
// measured side by side with raw libpq (and psql) running the same statements.
class BenchRun {
public:
    // figures: the names to measure; empty: all of them (allFigures()).
    BenchRun(const BenchServer& server, const BenchData& data, int reps, BenchReport& report, QStringList figures = {});
    ~BenchRun();
    BenchRun(const BenchRun&) = delete;
    BenchRun& operator=(const BenchRun&) = delete;

    void run();
    // In the order they run: the searches are measured without the search indexes, then
    // the indexes are made (tools/prepare-database.sh), the searches measured again and the
    // stalls measured.
    static QStringList allFigures();
    static int figureCount(const QStringList& figures);

private:
    Figure listOpen();
    Figure memory();
    Figure refresh();
    Figure pairing();
    Figure search(int letters);
    Figure autoFilter();
    Figure stall(bool pairing);
    Figure cancel();
    void makeIndexes();
    void openWindow();
    double paintPartnerList();
    // One timed run of an action that reloads the billing partner list, with its first paint.
    std::function<void(bool keep)> timedPartnerList(std::function<void()> action, std::vector<double>& app,
                                                    std::vector<double>& paint);
    void throwOnWindowFailure();
    void waitForBackground();

    const BenchServer& server_;
    const BenchData& data_;
    int reps_;
    BenchReport& report_;
    std::unique_ptr<TForm1> form_;
    QStringList failures_; // messages the window reported instead of showing them
    QStringList figures_;
    bool indexed_ = false; // the search indexes exist
    QString sampleName_;   // a billing partner name the searches take their prefixes from
};
