#pragma once

#include "check/CheckResult.h"
#include "check/ProgressSeries.h"

#include <QWidget>
#include <vector>

class QPainter;

// The "haladás" page: for each workspace, and then for each operator on a workspace, the
// pairs stored per day as bars and the cumulative share done as a line (0 to 100%), drawn
// with QPainter from ProgressSeries. Without the journal: how to get one, and today's figures.
class ProgressChart : public QWidget {
    Q_OBJECT
public:
    explicit ProgressChart(QWidget* parent = nullptr);

    void setResult(const CheckResult& result);
    QString noJournalText() const; // what the page says when the database has no journal
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void paintLine(QPainter& p, const QRect& area, const ProgressLine& line) const;
    void paintToday(QPainter& p, const QRect& area, const WorkspaceSummary& s) const;
    int panelCount() const;

    bool known_ = false;
    bool journal_ = false;
    std::vector<WorkspaceSummary> summaries_;
    std::vector<ProgressLine> lines_; // workspaces first, then operators
};
