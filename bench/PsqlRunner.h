#pragma once

#include "BenchServer.h"
#include "PgSession.h"

#include <QByteArray>
#include <QString>
#include <vector>

// Runs one statement through `psql -At` with its output to /dev/null, the way
// an operator would from a shell. psql cannot bind $n parameters with -c, so
// the statement goes in on standard input with each $n replaced by :'pn' and
// the values set with \set first.
class PsqlRunner {
public:
    PsqlRunner(const BenchServer& server, QString database);

    // Milliseconds from start to exit of one psql run, connect included.
    // Throws std::runtime_error when psql fails.
    double run(const QByteArray& statement, const std::vector<PgParam>& params) const;

    // The input psql receives for a statement (for the README and for checks).
    static QByteArray script(const QByteArray& statement, const std::vector<PgParam>& params);

private:
    const BenchServer& server_;
    QString database_;
    QString program_;
};
