#pragma once

#include "BenchData.h"
#include "BenchReport.h"
#include "BenchServer.h"

#include <QStringList>
#include <memory>

class TForm1;

// All figures for one size: the real main window on the size's database,
// measured side by side with raw libpq (and psql) running the same statements.
class BenchRun {
public:
    BenchRun(const BenchServer& server, const BenchData& data, int reps, BenchReport& report);
    ~BenchRun();
    BenchRun(const BenchRun&) = delete;
    BenchRun& operator=(const BenchRun&) = delete;

    void run();

private:
    Figure listOpen();
    Figure memory();
    Figure refresh();
    Figure pairing();
    void openWindow();
    double paintPartnerList();
    void throwOnWindowFailure();

    const BenchServer& server_;
    const BenchData& data_;
    int reps_;
    BenchReport& report_;
    std::unique_ptr<TForm1> form_;
    QStringList failures_;      // messages the window reported instead of showing them
};
