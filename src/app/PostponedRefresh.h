#pragma once

#include <QObject>
#include <functional>
#include <vector>

class TZConnection;
class TZQuery;

// The refresh cycle meets a typed mapping row first. When the row cannot be written and the
// operator keeps it (or the server is still out of reach), the cycle does not run; it is owed
// and comes due once the row is written or dropped, so that the grids catch up with the
// radio buttons. A held row settled while its list is closed (a reconnect closed it) also
// brings the cycle, which reads the lists again.
class PostponedRefresh : public QObject {
    Q_OBJECT
public:
    PostponedRefresh(TZConnection& connection, const std::vector<TZQuery*>& lists, std::function<void()> arm,
                     QObject* parent);

    // The cycle's first step: every list's unsaved row written, or the failure raised.
    void settleBeforeCycle();
    bool isOwed() const { return owed_; }

private:
    void rowSettled(const TZQuery& list);

    TZConnection& connection_;
    std::function<void()> arm_;
    bool owed_ = false;
    bool settling_ = false;
};
