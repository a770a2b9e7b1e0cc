#pragma once

#include "BenchServer.h"

#include <QString>

// A database of its own for one size N, cloned from the server's template and
// filled with N records per side on both workspaces (see fill() for the shape),
// with the indexes of a real installation, vacuumed and analysed. Dropped again
// by the destructor.
class BenchData {
public:
    BenchData(const BenchServer& server, int n);
    ~BenchData();
    BenchData(const BenchData&) = delete;
    BenchData& operator=(const BenchData&) = delete;

    const QString& database() const { return database_; }
    int n() const { return n_; }

    // One line about the generated data: name lengths, accented names, mapping rows.
    QString describe() const;

    static QString databaseName(int n) { return QStringLiteral("velta_bench_%1").arg(n); }

private:
    void fill();

    const BenchServer& server_;
    int n_;
    QString database_;
};
