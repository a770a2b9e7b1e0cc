/*
 * Paints progress figures as a stack of panels. setResult copies the figures and raises the
 * minimum height, and paintEvent then picks one of three pictures: a notice before the first
 * result, today's bars when there is no journal, or one panel of daily bars and a share curve for
 * each line. sizeHint and paintEvent use the same panel heights, so a change of layout has to be
 * made in both.
 */
#include "app/ProgressChart.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace {
// Both heights include the gap to the next panel: paintEvent draws 140 of these 150 pixels, and 52
// of the 60 below.
constexpr int kPanelHeight = 150;
constexpr int kTodayHeight = 60;
const QColor kBars(0x4a, 0x7e, 0xbb);
const QColor kShare(0xd0, 0x60, 0x10);
} // namespace

ProgressChart::ProgressChart(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Chart_haladas"));
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
}

void ProgressChart::setResult(const CheckResult& result)
{
    // Nothing sets this back, so the notice of the empty page does not return after the first
    // result.
    known_ = true;
    journal_ = result.journalExists;
    summaries_ = result.summaries;
    lines_ = ProgressSeries::perWorkspace(result);
    std::vector<ProgressLine> operators = ProgressSeries::perOperator(result);
    lines_.insert(lines_.end(), operators.begin(), operators.end());
    // The height follows the number of panels, for instance 10 + 5 * 150 = 760 for five lines, so
    // that they are not cut off in a lower widget.
    setMinimumHeight(sizeHint().height());
    updateGeometry();
    update();
}

QString ProgressChart::noJournalText() const
{
    return QStringLiteral("Az adatbázisban nincs párosítási napló (parositas_naplo), ezért csak a mai állás látszik. "
                          "Naplót az adatbázis gazdája a tools/prepare-database.sh futtatásával hoz létre; "
                          "attól kezdve minden párosítás bekerül.");
}

int ProgressChart::panelCount() const
{
    return int(lines_.size());
}

QSize ProgressChart::sizeHint() const
{
    if (!journal_) return {600, 60 + kTodayHeight * int(summaries_.size())};
    // Room for one panel is kept even when there are no lines.
    return {600, 10 + kPanelHeight * std::max(1, panelCount())};
}

void ProgressChart::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRect all = rect().adjusted(8, 6, -8, -6);
    if (!known_) {
        p.drawText(all, Qt::AlignCenter, QStringLiteral("Még nem futott ellenőrzés."));
        return;
    }
    if (!journal_) {
        QRect text(all.left(), all.top(), all.width(), 50);
        p.drawText(text, Qt::TextWordWrap, noJournalText());
        int y = text.bottom() + 6;
        for (const WorkspaceSummary& s : summaries_) {
            paintToday(p, QRect(all.left(), y, all.width(), kTodayHeight - 8), s);
            y += kTodayHeight;
        }
        return;
    }
    int y = all.top();
    for (const ProgressLine& line : lines_) {
        paintLine(p, QRect(all.left(), y, all.width(), kPanelHeight - 10), line);
        y += kPanelHeight;
    }
}

void ProgressChart::paintToday(QPainter& p, const QRect& area, const WorkspaceSummary& s) const
{
    p.setPen(palette().color(QPalette::Text));
    p.drawText(QRect(area.left(), area.top(), area.width(), 16), Qt::AlignLeft,
               QStringLiteral("%1 ma: %2 / %3 párosítva (%4%)")
                   .arg(workspaceCaption(s.workspace))
                   .arg(s.billingPaired)
                   .arg(s.billingRecords)
                   .arg(s.percent()));
    const QRect bar(area.left(), area.top() + 20, area.width(), 18);
    p.setPen(Qt::gray);
    p.setBrush(Qt::NoBrush);
    p.drawRect(bar);
    // A workspace without records gets an empty bar instead of a division by zero; 30 paired of
    // 120 gives 0.25.
    const double share = s.billingRecords > 0 ? double(s.billingPaired) / double(s.billingRecords) : 0;
    // One pixel in from the frame on each side, so that a full bar does not cover the outline.
    p.fillRect(QRectF(bar.left() + 1, bar.top() + 1, (bar.width() - 2) * share, bar.height() - 2), kBars);
}

void ProgressChart::paintLine(QPainter& p, const QRect& area, const ProgressLine& line) const
{
    const QColor text = palette().color(QPalette::Text);
    p.setPen(text);
    p.drawText(QRect(area.left(), area.top(), area.width(), 16), Qt::AlignLeft,
               QStringLiteral("%1: tárolt párok naponta (oszlop) és a kész rész (vonal)").arg(line.label()));
    // The margins hold the axis figures at the sides, the title above and the dates below. A panel
    // of 584 by 140 leaves a plot of 496 by 100.
    const QRect plot = area.adjusted(44, 22, -44, -18);
    p.setPen(Qt::gray);
    p.drawRect(plot);
    // The code below divides by the number of points and reads the last one, so an empty line must
    // end here.
    if (line.points.empty()) {
        p.drawText(plot, Qt::AlignCenter, QStringLiteral("nincs naplózott párosítás"));
        return;
    }
    // Starting at 1 avoids a division by zero when no day has stored pairs. Otherwise the best day
    // sets the scale and its bar fills the plot.
    long long most = 1;
    for (const ProgressPoint& pt : line.points) most = std::max(most, pt.stored);
    const int n = int(line.points.size());
    const double slot = double(plot.width()) / n;
    // In a plot 496 wide, 31 days get slots of 16 and bars of 11.2, while 4 days get slots of 124
    // and bars held at 48.
    const double barWidth = std::min(slot * 0.7, 48.0);
    // Axes: pairs on the left, percent on the right.
    p.setPen(text);
    p.drawText(QRect(area.left(), plot.top() - 6, 40, 14), Qt::AlignRight, QString::number(most));
    p.drawText(QRect(area.left(), plot.bottom() - 8, 40, 14), Qt::AlignRight, QStringLiteral("0"));
    p.drawText(QRect(plot.right() + 4, plot.top() - 6, 40, 14), Qt::AlignLeft, QStringLiteral("100%"));
    p.drawText(QRect(plot.right() + 4, plot.bottom() - 8, 40, 14), Qt::AlignLeft, QStringLiteral("0%"));
    QPainterPath share;
    // Thins out the dates so that they do not run together: below 16 days each one is labelled,
    // with 31 days each third.
    const int labelEvery = std::max(1, n / 8);
    for (int i = 0; i < n; ++i) {
        const ProgressPoint& pt = line.points[size_t(i)];
        // With a best day of 40, a day of 10 gets a quarter of the height. The bar's top is the
        // bottom minus h because y grows downwards.
        const double h = plot.height() * double(pt.stored) / double(most);
        const QRectF bar(plot.left() + (i + 0.5) * slot - barWidth / 2, plot.bottom() - h, barWidth, h);
        p.fillRect(bar, kBars);
        // The share is a percentage with its own fixed scale, independent of the tallest bar; the
        // point sits over the middle of its bar.
        const QPointF dot(plot.left() + (i + 0.5) * slot, plot.bottom() - plot.height() * pt.share / 100.0);
        // The line starts at the plot's left edge with the share before the first day.
        if (i == 0) share.moveTo(QPointF(plot.left(), plot.bottom() - plot.height() * line.startShare / 100.0));
        share.lineTo(dot);
        if (i % labelEvery == 0) {
            p.setPen(text);
            // The box reaches 20 pixels past the slot on both sides, so a date fits even where the
            // slots are narrow.
            p.drawText(QRectF(plot.left() + i * slot - 20, plot.bottom() + 2, slot + 40, 14), Qt::AlignHCenter,
                       pt.day.toString(QStringLiteral("MM.dd.")));
        }
    }
    // The curve is drawn after the loop so that no bar covers it, and with its own pen because the
    // date labels changed the pen.
    p.setPen(QPen(kShare, 2));
    p.setBrush(Qt::NoBrush);
    p.drawPath(share);
    for (int i = 0; i < n; ++i)
        p.drawEllipse(QPointF(plot.left() + (i + 0.5) * slot,
                              plot.bottom() - plot.height() * line.points[size_t(i)].share / 100.0),
                      2.5, 2.5);
    const ProgressPoint& last = line.points.back();
    p.setPen(text);
    // Shares the title's row and ends at the right edge of the plot. The decimal point becomes a
    // comma, so 62.5 reads 62,5.
    p.drawText(QRect(area.left(), area.top(), area.width() - 44, 16), Qt::AlignRight,
               QStringLiteral("%1: %2%").arg(last.day.toString(QStringLiteral("yyyy.MM.dd.")),
                                             QString::number(last.share, 'f', 1).replace(u'.', u',')));
}
