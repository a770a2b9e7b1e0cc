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

// Called inside a handler of a failed pairing or undo (rolled back by then): raises what the
// operator should read. A reconnect in the middle that was stopped on the operator's word took
// the work with the session; a lock held past the limit means another operator is working on
// the same record (or a copy whose computer died left it; the server frees it within about a
// minute); anything else goes on as it is. `work` names what did not happen ("párosítás").
[[noreturn]] void rethrowForOperator(const Exception& failure, const QString& work);

class TZQuery;
// After a failed pairing, undo or batch (rolled back by then): once the operator has read the
// failure, a closed list is read again as stored when its session still works outside a
// transaction; otherwise, or when that fails too, it stays closed until the next pairing or
// refresh fills it. An open list is left as it is.
void reopenAfterFailure(TZQuery& list);
