#include "app/SurePairsDialog.h"

#include "app/InteractionGate.h"
#include "app/LikelyPairsModel.h"
#include "app/MarkedTextDelegate.h"
#include "app/SurePairsModel.h"
#include "pairing/Workspace.h"

#include <QApplication>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMap>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStringList>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <cmath>
#include <tuple>
#include <utility>

SurePairsDialog::SurePairsDialog(Workspace& workspace, PairingHistory& history, QWidget* parent)
    : QDialog(parent), batches_(workspace.design(), *workspace.parts().billing, *workspace.parts().logistics,
                                *workspace.parts().mapping, workspace.parts().events, history)
{
    batches_.setDecisionEvents(workspace.parts().decisionEvents);
    setObjectName(QStringLiteral("Form_biztos_parok"));
    setWindowTitle(QStringLiteral("biztos párok"));
    resize(900, 700);

    model_ = new SurePairsModel(this);
    grid_ = new QTableView(this);
    grid_->setObjectName(QStringLiteral("Grid_biztos_parok"));
    grid_->setModel(model_);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->horizontalHeader()->setStretchLastSection(true);
    grid_->setColumnWidth(1, 260);

    counts_ = new QLabel(this);
    counts_->setObjectName(QStringLiteral("Label_biztos_darab"));
    report_ = new QLabel(this);
    report_->setObjectName(QStringLiteral("Label_biztos_jelentes"));
    report_->setWordWrap(true);
    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("ProgressBar_biztos"));
    progress_->setValue(0);
    writeButton_ = new QPushButton(QStringLiteral("párosítás"), this);
    writeButton_->setObjectName(QStringLiteral("Button_biztos_parositas"));
    cancelButton_ = new QPushButton(QStringLiteral("megszakítás"), this);
    cancelButton_->setObjectName(QStringLiteral("Button_biztos_megszakitas"));
    cancelButton_->setEnabled(false);

    auto* likelyTitle = new QLabel(QStringLiteral("valószínű párok"), this);
    likelyTitle->setObjectName(QStringLiteral("Label_valoszinu_cim"));
    QFont bold = likelyTitle->font();
    bold.setBold(true);
    likelyTitle->setFont(bold);
    likelyModel_ = new LikelyPairsModel(this);
    likelyGrid_ = new QTableView(this);
    likelyGrid_->setObjectName(QStringLiteral("Grid_valoszinu_parok"));
    likelyGrid_->setModel(likelyModel_);
    likelyGrid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    likelyGrid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    likelyGrid_->setItemDelegate(new MarkedTextDelegate(LikelyPairsModel::MarkedRole, likelyGrid_));
    likelyGrid_->setColumnWidth(LikelyPairsModel::Name3, 260);
    likelyGrid_->setColumnWidth(LikelyPairsModel::Name4, 260);
    likelyCounts_ = new QLabel(this);
    likelyCounts_->setObjectName(QStringLiteral("Label_valoszinu_darab"));
    likelyProgress_ = new QProgressBar(this);
    likelyProgress_->setObjectName(QStringLiteral("ProgressBar_valoszinu"));
    likelyProgress_->setValue(0);
    likelyProgress_->hide();
    likelyCancel_ = new QPushButton(QStringLiteral("keresés megszakítása"), this);
    likelyCancel_->setObjectName(QStringLiteral("Button_valoszinu_megszakitas"));
    likelyCancel_->hide();
    // The threshold for this window only: the settings' value is the lowest it goes.
    auto* thresholdLabel = new QLabel(QStringLiteral("&küszöb:"), this);
    thresholdLabel->setObjectName(QStringLiteral("Label_valoszinu_kuszob"));
    threshold_ = new QDoubleSpinBox(this);
    threshold_->setObjectName(QStringLiteral("Edit_valoszinu_kuszob"));
    threshold_->setDecimals(0);
    threshold_->setRange(LikelyPairRule::kDefaultThreshold, 100.0);
    threshold_->setValue(LikelyPairRule::kDefaultThreshold);
    // A value typed counts once it is complete (Enter, or the keyboard leaving the box), not per digit.
    threshold_->setKeyboardTracking(false);
    threshold_->installEventFilter(this);
    thresholdLabel->setBuddy(threshold_);

    auto* reviewTitle = new QLabel(QStringLiteral("átnézendő"), this);
    reviewTitle->setObjectName(QStringLiteral("Label_atnezendo_cim"));
    reviewTitle->setFont(bold);
    reviewModel_ = new LikelyPairsModel(this);
    reviewGrid_ = new QTableView(this);
    reviewGrid_->setObjectName(QStringLiteral("Grid_atnezendo_parok"));
    reviewGrid_->setModel(reviewModel_);
    reviewGrid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    reviewGrid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    reviewGrid_->setItemDelegate(new MarkedTextDelegate(LikelyPairsModel::MarkedRole, reviewGrid_));
    reviewGrid_->setColumnWidth(LikelyPairsModel::Name3, 260);
    reviewGrid_->setColumnWidth(LikelyPairsModel::Name4, 260);
    reviewCounts_ = new QLabel(this);
    reviewCounts_->setObjectName(QStringLiteral("Label_atnezendo_darab"));

    for (QTableView* view : {grid_, likelyGrid_, reviewGrid_}) {
        // Tab leaves the list for the other group instead of walking its cells.
        view->setTabKeyNavigation(false);
        view->installEventFilter(this);
    }
    // The mouse presses the buttons; the keyboard has Ctrl+Return and Escape for them. A
    // button holding the keyboard would take Space, the tick key, for a press.
    for (QPushButton* button : {writeButton_, cancelButton_, likelyCancel_}) {
        button->setFocusPolicy(Qt::NoFocus);
        button->setAutoDefault(false);
    }

    auto* likelyBar = new QHBoxLayout;
    likelyBar->addWidget(likelyTitle);
    likelyBar->addWidget(likelyCounts_, 1);
    likelyBar->addWidget(likelyProgress_, 1);
    likelyBar->addWidget(likelyCancel_);
    likelyBar->addWidget(thresholdLabel);
    likelyBar->addWidget(threshold_);
    auto* reviewBar = new QHBoxLayout;
    reviewBar->addWidget(reviewTitle);
    reviewBar->addWidget(reviewCounts_, 1);

    // Each group in a frame of its own, drawn in the highlight colour while its list has the keyboard.
    auto groupFrame = [this](const QString& name) {
        auto* frame = new QFrame(this);
        frame->setObjectName(name);
        frame->setFrameStyle(QFrame::Box | QFrame::Plain);
        frame->setLineWidth(2);
        auto* inside = new QVBoxLayout(frame);
        inside->setContentsMargins(1, 1, 1, 1);
        return std::pair(frame, inside);
    };
    QVBoxLayout* inside = nullptr;
    std::tie(sureFrame_, inside) = groupFrame(QStringLiteral("Panel_biztos_csoport"));
    inside->addWidget(grid_);
    std::tie(likelyFrame_, inside) = groupFrame(QStringLiteral("Panel_valoszinu_csoport"));
    inside->addLayout(likelyBar);
    inside->addWidget(likelyGrid_);
    std::tie(reviewFrame_, inside) = groupFrame(QStringLiteral("Panel_atnezendo_csoport"));
    inside->addLayout(reviewBar);
    inside->addWidget(reviewGrid_);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(counts_, 1);
    buttons->addWidget(progress_, 1);
    buttons->addWidget(cancelButton_);
    buttons->addWidget(writeButton_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(sureFrame_, 1);
    layout->addWidget(likelyFrame_, 1);
    layout->addWidget(reviewFrame_, 1);
    layout->addWidget(report_);
    layout->addLayout(buttons);

    keyboardGroup_ = grid_;
    grid_->setFocus();
    markKeyboardGroup();

    connect(model_, &SurePairsModel::checkedCountChanged, this, [this] { showCounts(); });
    connect(likelyModel_, &LikelyPairsModel::checkedCountChanged, this, [this] { showCounts(); });
    connect(reviewModel_, &LikelyPairsModel::checkedCountChanged, this, [this] { showCounts(); });
    connect(threshold_, &QDoubleSpinBox::valueChanged, this, [this](double value) { thresholdChanged(value); });
    connect(likelyCancel_, &QPushButton::clicked, this, [this] {
        if (search_) search_->cancel();
    });
    connect(writeButton_, &QPushButton::clicked, this, [this] { writeChecked(); });
    connect(cancelButton_, &QPushButton::clicked, this, [this] { cancelled_ = true; });
    showCounts();
}

namespace {
// Ctrl+Return, Ctrl+Enter and keypad Ctrl+Enter.
bool isWriteKey(const QKeyEvent* e)
{
    // Tests that Ctrl is among the modifiers, not that it is the sole one, so the keypad modifier
    // does not get in the way.
    return (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && (e->modifiers() & Qt::ControlModifier);
}
} // namespace

bool SurePairsDialog::event(QEvent* e)
{
    // These keys write here; the suggestion window's shortcut for them (one of the whole
    // program) does not see them while this window has the keyboard.
    if (e->type() == QEvent::ShortcutOverride && isWriteKey(static_cast<QKeyEvent*>(e))) {
        // Nothing is written yet: accepting the override makes Qt deliver the key as an ordinary
        // key press, which keyPressEvent() then acts on.
        e->accept();
        return true;
    }
    return QDialog::event(e);
}

void SurePairsDialog::keyPressEvent(QKeyEvent* e)
{
    if (isWriteKey(e)) {
        e->accept();
        writeChecked();
        return;
    }
    if (e->matches(QKeySequence::Undo)) {
        e->accept();
        emit undoRequested();
        return;
    }
    // Escape is among the keys left to QDialog, which calls reject().
    QDialog::keyPressEvent(e);
}

bool SurePairsDialog::eventFilter(QObject* watched, QEvent* e)
{
    // In the threshold's box Tab and Shift+Tab, and Enter once the value is taken, go back to
    // the group that last had the keyboard.
    if (watched == threshold_ && e->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(e);
        const Qt::KeyboardModifiers mods = key->modifiers() & ~(Qt::KeypadModifier | Qt::ControlModifier);
        const bool enter =
            (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !(key->modifiers() & Qt::ControlModifier);
        if (enter) {
            threshold_->interpretText();
            keyboardGroup_->setFocus(Qt::OtherFocusReason);
            return true;
        }
        if (key->key() == Qt::Key_Backtab || (key->key() == Qt::Key_Tab && (mods & ~Qt::ShiftModifier) == 0)) {
            keyboardGroup_->setFocus(key->key() == Qt::Key_Tab && mods == 0 ? Qt::TabFocusReason
                                                                            : Qt::BacktabFocusReason);
            return true;
        }
    }
    // Space ticks or unticks the current row in any column; Ctrl+A ticks the whole group, but
    // never the pairs to review.
    auto* view = qobject_cast<QTableView*>(watched);
    if (view && e->type() == QEvent::FocusIn) {
        keyboardGroup_ = view;
        markKeyboardGroup();
    }
    if (view && e->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(e);
        QAbstractItemModel* m = view->model();
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        const bool tab = key->key() == Qt::Key_Tab && (mods & ~Qt::ControlModifier) == Qt::NoModifier;
        const bool backtab = (key->key() == Qt::Key_Backtab || key->key() == Qt::Key_Tab) &&
                             (mods & ~Qt::ControlModifier) == Qt::ShiftModifier;
        if (tab || backtab) {
            moveToGroup(view, tab);
            return true;
        }
        if (key->key() == Qt::Key_Space && key->modifiers() == Qt::NoModifier) {
            const QModelIndex current = view->currentIndex();
            if (current.isValid()) {
                const QModelIndex box = m->index(current.row(), 0);
                const bool on = box.data(Qt::CheckStateRole).toInt() == Qt::Checked;
                m->setData(box, int(on ? Qt::Unchecked : Qt::Checked), Qt::CheckStateRole);
            }
            return true;
        }
        if (key->matches(QKeySequence::SelectAll)) {
            if (view != reviewGrid_)
                for (int r = 0; r < m->rowCount(); ++r)
                    m->setData(m->index(r, 0), int(Qt::Checked), Qt::CheckStateRole);
            return true;
        }
    }
    return QDialog::eventFilter(watched, e);
}

void SurePairsDialog::moveToGroup(QTableView* from, bool forward)
{
    const std::array<QTableView*, 3> groups{grid_, likelyGrid_, reviewGrid_};
    const auto at = std::find(groups.begin(), groups.end(), from) - groups.begin();
    const qsizetype n = qsizetype(groups.size());
    QTableView* to = groups[size_t((at + (forward ? 1 : n - 1)) % n)];
    // A list entered for the first time starts on its first row, shown selected.
    if (!to->currentIndex().isValid() && to->model()->rowCount() > 0) to->setCurrentIndex(to->model()->index(0, 0));
    to->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
}

void SurePairsDialog::markKeyboardGroup()
{
    for (auto [frame, view] :
         {std::pair(sureFrame_, grid_), std::pair(likelyFrame_, likelyGrid_), std::pair(reviewFrame_, reviewGrid_)}) {
        // The unmarked frame has the window's own colour: the layout stays, the line is not seen.
        frame->setForegroundRole(view == keyboardGroup_ ? QPalette::Highlight : QPalette::Window);
        frame->update();
    }
}

void SurePairsDialog::findLikelyPairs(SurePairFinder::Found found, const LikelyPairRule& rule)
{
    delete search_;
    // The control starts at the search's threshold and never goes below it.
    {
        const QSignalBlocker quiet(threshold_);
        const bool whole = rule.threshold() == std::floor(rule.threshold());
        threshold_->setDecimals(whole ? 0 : 1);
        threshold_->setRange(rule.threshold(), std::max(rule.threshold(), 100.0));
        threshold_->setValue(rule.threshold());
    }
    likelyModel_->setThreshold(rule.threshold());
    reviewModel_->setThreshold(rule.threshold());
    search_ = new LikelyPairSearch(std::move(found), rule, this);
    likelyState_ = QStringLiteral("keresés…");
    likelyProgress_->setRange(0, 0);
    likelyProgress_->show();
    likelyCancel_->show();
    connect(search_, &LikelyPairSearch::progress, this, [this](int done, int total) {
        likelyProgress_->setRange(0, total);
        likelyProgress_->setValue(done);
    });
    connect(search_, &LikelyPairSearch::reviewFound, this, [this](ScoredPairs pairs) {
        reviewModel_->setPairs(std::move(pairs));
        reviewGrid_->resizeColumnToContents(LikelyPairsModel::Code3);
    });
    connect(search_, &LikelyPairSearch::finished, this, [this](ScoredPairs pairs) {
        likelyState_.clear();
        likelyModel_->setPairs(std::move(pairs));
        likelyGrid_->resizeColumnToContents(LikelyPairsModel::Code3);
        searchEnded();
    });
    connect(search_, &LikelyPairSearch::cancelled, this, [this] {
        likelyState_ = QStringLiteral("a keresés megszakítva");
        searchEnded();
    });
    search_->start();
    showCounts();
}

void SurePairsDialog::searchEnded()
{
    likelyProgress_->hide();
    likelyCancel_->hide();
    // This runs inside a signal of the search itself, so the object may be deleted only after
    // control returns to the event loop. search_ is cleared at once to keep the cancel button and
    // the next search away from it.
    search_->deleteLater();
    search_ = nullptr;
    showCounts();
}

double SurePairsDialog::threshold() const
{
    return threshold_->value();
}

void SurePairsDialog::setThreshold(double threshold)
{
    threshold_->setValue(threshold); // kept within the control's range
}

void SurePairsDialog::thresholdChanged(double threshold)
{
    // Ticks given at another threshold are not carried over to this one's groups.
    model_->uncheckAll();
    likelyModel_->setThreshold(threshold);
    reviewModel_->setThreshold(threshold);
    showCounts();
}

void SurePairsDialog::setPairs(std::vector<RecordPair> pairs)
{
    model_->setPairs(std::move(pairs));
    grid_->resizeColumnToContents(0);
}

void SurePairsDialog::showCounts()
{
    counts_->setText(
        QStringLiteral("%1 biztos pár, ebből %2 kijelölve").arg(model_->rowCount()).arg(model_->checkedCount()));
    likelyCounts_->setText(!likelyState_.isEmpty() ? likelyState_
                                                   : QStringLiteral("%1 valószínű pár, ebből %2 kijelölve")
                                                         .arg(likelyModel_->rowCount())
                                                         .arg(likelyModel_->checkedCount()));
    reviewCounts_->setText(!likelyState_.isEmpty() ? likelyState_
                                                   : QStringLiteral("%1 átnézendő pár, ebből %2 kijelölve")
                                                         .arg(reviewModel_->rowCount())
                                                         .arg(reviewModel_->checkedCount()));
    writeButton_->setEnabled(!writing_ &&
                             model_->checkedCount() + likelyModel_->checkedCount() + reviewModel_->checkedCount() > 0);
}

// Reached by Escape and by the window's close button. During a write the dialog stays open, and
// the operator has to close it again once the report is there.
void SurePairsDialog::reject()
{
    // Closing while writing stops after the batch in hand, like the cancel button.
    if (writing_) {
        cancelled_ = true;
        return;
    }
    QDialog::reject();
}

QString SurePairsDialog::skippedText(const std::vector<PairWriter::Skipped>& skipped)
{
    // Each skipped pair by its codes and names as the window showed them, so that it can be
    // found and judged again.
    if (skipped.empty()) return {};
    constexpr size_t kShown = 10;
    QStringList lines{QStringLiteral("Kihagyott párok:")};
    for (size_t i = 0; i < std::min(skipped.size(), kShown); ++i) {
        const RecordPair& p = skipped[i].pair;
        lines << QStringLiteral("  %1 \u201E%2\u201D \u2013 %3 \u201E%4\u201D: %5")
                     .arg(QString::number(p.code3()), p.billing.name, QString::number(p.code4()), p.logistics.name,
                          skipped[i].reason);
    }
    if (skipped.size() > kShown) lines << QStringLiteral("  \u2026 és még %1 pár").arg(skipped.size() - kShown);
    return u'\n' + lines.join(u'\n');
}

void SurePairsDialog::writeChecked()
{
    if (writing_) return;
    // Every group in one write: one Ctrl+Z takes it all back.
    std::vector<RecordPair> pairs = model_->checkedPairs();
    for (RecordPair& p : likelyModel_->checkedPairs()) pairs.push_back(std::move(p));
    for (RecordPair& p : reviewModel_->checkedPairs()) pairs.push_back(std::move(p));
    if (pairs.empty()) return;
    writing_ = true;
    cancelled_ = false;
    writeButton_->setEnabled(false);
    cancelButton_->setEnabled(true);
    progress_->setRange(0, int(pairs.size()));
    progress_->setValue(0);
    report_->clear();

    BatchWrite::Report r;
    {
        // No refresh cycle between the batches: it would read the lists again (and reconnect) under the writing.
        const InteractionGate::Hold hold;
        r = batches_.write(std::move(pairs), [this](size_t done, size_t total) {
            progress_->setRange(0, int(total));
            progress_->setValue(int(done));
            // The window repaints and the cancel button answers between batches.
            QApplication::processEvents();
            return !cancelled_;
        });
    }
    if (r.cancelled) cancelled_ = true;

    QString text = QStringLiteral("%1 pár beírva").arg(r.stored);
    if (r.reached < r.total) text += QStringLiteral(", %1 nem került sorra").arg(r.total - r.reached);
    if (!r.skipped.empty()) {
        QMap<QString, int> reasons;
        for (const auto& s : r.skipped) ++reasons[s.reason];
        QStringList parts;
        for (auto it = reasons.cbegin(); it != reasons.cend(); ++it)
            parts << QStringLiteral("%1: %2").arg(it.key()).arg(it.value());
        text += QStringLiteral("; %1 kihagyva (%2)").arg(r.skipped.size()).arg(parts.join(QStringLiteral(", ")));
    }
    if (cancelled_ && r.reached < r.total) text += QStringLiteral("; megszakítva");
    if (!r.failure.isEmpty()) text += QStringLiteral("; hiba: ") + r.failure;
    if (!text.endsWith(u'.')) text += u'.';
    text += skippedText(r.skipped);
    report_->setText(text);

    model_->removeCodes(r.done3);
    likelyModel_->removeCodes(r.done3);
    reviewModel_->removeCodes(r.done3);
    writing_ = false;
    cancelButton_->setEnabled(false);
    showCounts();
    if (r.batches > 0) emit written();
}
