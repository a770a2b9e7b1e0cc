#pragma once

#include "db/Errors.h"
#include "pairing/Side.h"

#include <QStringList>

#include <vector>

// A pairing refused because one of its records left its source list after the
// list was loaded: another operator paired it (or removed it) meanwhile. Nothing
// was changed; the operator should reload the lists.
class EPairingConflict : public Exception {
public:
    struct Record {
        Side side = Side::Billing;
        int code = 0;
        QString name;
        std::vector<int> pairedWith; // the other side's codes it is paired with now; empty: gone
        QStringList pairedNames;
    };

    explicit EPairingConflict(std::vector<Record> records);
    const std::vector<Record>& records() const { return records_; }

private:
    static QString describe(const std::vector<Record>& records);
    std::vector<Record> records_;
};
