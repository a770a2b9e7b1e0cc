#include "app/SuggestionController.h"

#include "app/ControlSpec.h"
#include "app/DBGrid.h"
#include "app/FailureReport.h"
#include "app/SuggestionWindow.h"
#include "app/WorkspaceWindow.h"
#include "db/Errors.h"
#include "db/TZQuery.h"
#include "pairing/DecisionEvents.h"
#include "pairing/PairingEvents.h"
#include "pairing/SuggestionIndexes.h"
#include "pairing/WeightLearning.h"
#include "pairing/Workspace.h"

#include <QEvent>
#include <QHeaderView>
#include <QKeySequence>
#include <QPushButton>
#include <QShortcut>
#include <QTableView>
#include <QTimer>

#include <iterator>
#include <limits>
#include <utility>

namespace {

QString sideCaption(Side side)
{
    return side == Side::Billing ? QStringLiteral("számlázó") : QStringLiteral("logisztika");
}

int codeAt(const TZQuery& q, int row)
{
    const int field = q.fieldIndex(QStringLiteral("kod"));
    return field < 0 ? 0 : q.integer(row, field);
}

} // namespace

SuggestionController::SuggestionController(WorkspaceWindow& form) : QObject(&form.widget()), form_(form)
{
    const auto source = [this] {
        SuggestionSource s;
        static_cast<ServerAddress&>(s) = form_.serverAddress();
        return s;
    };
    indexes_ = new SuggestionIndexes(source, this);
    connect(indexes_, &SuggestionIndexes::changed, this, &SuggestionController::scheduleUpdate);
    learning_ = new WeightLearning(source, *indexes_, this);
    connect(learning_, &WeightLearning::changed, this, &SuggestionController::scheduleUpdate);

    // At the left end of the top panel's free part; nothing else moves.
    button_ = new QPushButton(QStringLiteral("javaslatok (F3)"), &form_.toolPanel());
    button_->setObjectName(QStringLiteral("Button_javaslatok"));
    button_->setGeometry(8, 7, 110, 25);
    button_->setFocusPolicy(Qt::NoFocus);
    connect(button_, &QPushButton::clicked, this, [this] { toggle(); });

    // Both windows: F3 opens and closes; Ctrl+Return and keypad Ctrl+Enter pair while it is open.
    auto* f3 = new QShortcut(QKeySequence(Qt::Key_F3), &form_.widget(), nullptr, nullptr, Qt::ApplicationShortcut);
    connect(f3, &QShortcut::activated, this, [this] { toggle(); });
    for (const QKeyCombination keys :
         {QKeyCombination(Qt::ControlModifier, Qt::Key_Return), QKeyCombination(Qt::ControlModifier, Qt::Key_Enter),
          QKeyCombination(Qt::ControlModifier | Qt::KeypadModifier, Qt::Key_Enter)}) {
        auto* pair = new QShortcut(QKeySequence(keys), &form_.widget(), nullptr, nullptr, Qt::ApplicationShortcut);
        connect(pair, &QShortcut::activated, this, [this] {
            if (window_ && window_->isVisible()) pairSelected();
        });
    }

    // Pairs stored or taken back leave or rejoin the indexes as they are heard of, each once:
    // those of other operators, and this window's own (a pairing, a batch, an undo).
    connect(form_.pairingEvents(), &PairingEvents::happened, this, [this](const PairingEvent& e) {
        pairingChanged(e.action == PairingEvent::Action::Pair, e.workspace, e.billingCode, e.logisticsCode);
    });

    // A record decided "nincs párja" (here or by another operator) is negative examples for the
    // next estimate, as a pair is a positive one.
    if (DecisionEvents* decisions = form_.decisionEvents()) {
        connect(decisions, &DecisionEvents::happened, this, [this](const DecisionEvent& e) {
            if (e.action == DecisionEvent::Action::Decide && e.kind == DecisionKind::NoCounterpart)
                learning_->decidedNoCounterpart(e.workspace);
        });
    }

    // The list the operator last moved in, and every change of its current row.
    for (const WorkspaceKind kind : {WorkspaceKind::Partner, WorkspaceKind::Item}) {
        Workspace* ws = &form_.workspace(kind);
        for (Side side : kBothSides) {
            DBGrid* grid = &form_.grid(kind, side);
            for (QObject* part : {static_cast<QObject*>(grid), static_cast<QObject*>(grid->viewport()),
                                  static_cast<QObject*>(grid->verticalHeader()->viewport())})
                part->installEventFilter(this);
            TZQuery& q = listOf(*ws, side);
            connect(&q, &TZQuery::currentRowChanged, this, &SuggestionController::scheduleUpdate);
            connect(&q, &TZQuery::datasetReset, this, &SuggestionController::scheduleUpdate);
        }
    }
    form_.whenVisibleWorkspaceChanged(this, [this] { scheduleUpdate(); });
    // After every refresh cycle the indexes that exist are read again.
    form_.whenRefreshed(this, [this] {
        indexes_->rebuildAll();
        learning_->refreshed();
    });
}

SuggestionController::~SuggestionController() = default;

TZQuery& SuggestionController::listOf(Workspace& ws, Side side) const
{
    return side == Side::Billing ? *ws.parts().billing : *ws.parts().logistics;
}

Side SuggestionController::followedSide() const
{
    return followed_.at(form_.visibleWorkspace().design().kind);
}

bool SuggestionController::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::KeyPress || type == QEvent::MouseButtonPress || type == QEvent::FocusIn ||
        type == QEvent::Wheel) {
        for (auto& [kind, followed] : followed_) {
            for (Side side : kBothSides) {
                DBGrid* grid = &form_.grid(kind, side);
                if (watched == grid || watched == grid->viewport() || watched == grid->verticalHeader()->viewport()) {
                    if (followed != side) {
                        followed = side;
                        scheduleUpdate();
                    }
                }
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

void SuggestionController::toggle()
{
    if (!window_) {
        window_ = new SuggestionWindow(&form_.widget());
        connect(window_, &SuggestionWindow::pairRequested, this, [this] { pairSelected(); });
        connect(window_, &SuggestionWindow::rejectRequested, this, [this] { rejectSelected(); });
        connect(window_, &SuggestionWindow::undoRequested, this,
                [this] { FailureReport::guarded([this] { form_.undoLastPairing(); }); });
    }
    if (window_->isVisible()) {
        window_->hide();
        return;
    }
    window_->show();
    update();
}

void SuggestionController::scheduleUpdate()
{
    if (updatePending_ || !window_ || !window_->isVisible()) return;
    updatePending_ = true;
    QTimer::singleShot(0, this, [this] { update(); });
}

void SuggestionController::update()
{
    updatePending_ = false;
    if (!window_ || !window_->isVisible()) return;
    const int select = std::exchange(selectNext_, 0);
    Workspace& ws = form_.visibleWorkspace();
    learning_->wanted(ws.design());
    const Side side = followed_.at(ws.design().kind);
    const Side other = otherSide(side);
    const bool items = ws.design().kind == WorkspaceKind::Item;
    TZQuery& list = listOf(ws, side);
    if (!list.Active() || list.RecNo() < 0) {
        window_->showRecord(QStringLiteral("%1: nincs kiválasztott sor").arg(sideCaption(side)));
        window_->showCandidates({}, items);
        window_->showStatus(QString());
        return;
    }
    const QString name = list.FieldAsString(QStringLiteral("nev"));
    window_->showRecord(
        QStringLiteral("%1 %2: %3").arg(sideCaption(side)).arg(list.FieldAsInteger(QStringLiteral("kod"))).arg(name));
    const MatchIndex* index = indexes_->index(ws.design(), other);
    const int progress = indexes_->progress(ws.design(), other);
    const QString failure = indexes_->failure(ws.design(), other);
    if (!failure.isEmpty())
        window_->showStatus(QStringLiteral("a javaslatok nem készültek el: %1").arg(failure));
    else if (progress >= 0)
        window_->showStatus(QStringLiteral("%1 index készül: %2%").arg(sideCaption(other)).arg(progress));
    else
        window_->showStatus(QString());
    window_->showWeights(index ? index->weights().description() : QString());
    std::vector<MatchCandidate> candidates;
    if (index) {
        const int code = list.FieldAsInteger(QStringLiteral("kod"));
        const auto isRejected = [&](const MatchCandidate& c) {
            return rejected_.count({ws.design().kind, side, code, c.code}) > 0;
        };
        // Enough to fill the list after the candidates taken off it.
        const auto first = rejected_.lower_bound({ws.design().kind, side, code, 0});
        const auto last = rejected_.upper_bound({ws.design().kind, side, code, std::numeric_limits<int>::max()});
        candidates = index->top(name, MatchIndex::kDefaultTop + int(std::distance(first, last)));
        std::erase_if(candidates, isRejected);
        if (candidates.size() > size_t(MatchIndex::kDefaultTop)) candidates.resize(size_t(MatchIndex::kDefaultTop));
    }
    window_->showCandidates(std::move(candidates), items, select);
}

void SuggestionController::rejectSelected()
{
    FailureReport::guarded([this] {
        if (!window_) return;
        Workspace& ws = form_.visibleWorkspace();
        const Side side = followed_.at(ws.design().kind);
        TZQuery& list = listOf(ws, side);
        const int candidate = window_->selectedCode();
        if (candidate == 0 || !list.Active() || list.RecNo() < 0) return;
        const int code = list.FieldAsInteger(QStringLiteral("kod"));
        if (!rejected_.insert({ws.design().kind, side, code, candidate}).second) return;
        const QModelIndexList rows = window_->view()->selectionModel()->selectedRows();
        selectNext_ = rows.isEmpty() ? 0 : rows.front().row();
        learning_->rejected(ws.design(), {side, list.FieldAsString(QStringLiteral("nev")), candidate});
        update();
    });
}

void SuggestionController::pairSelected()
{
    FailureReport::guarded([this] {
        if (!window_) return;
        Workspace& ws = form_.visibleWorkspace();
        const Side side = followed_.at(ws.design().kind);
        const Side other = otherSide(side);
        TZQuery& list = listOf(ws, side);
        const int candidate = window_->selectedCode();
        if (candidate == 0) throw Exception(QStringLiteral("Nincs kiválasztott javaslat; nem történt párosítás"));
        if (!list.Active() || list.RecNo() < 0)
            throw Exception(QStringLiteral("Nincs kiválasztott sor a(z) %1 listában; nem történt párosítás")
                                .arg(sideCaption(side)));
        const int row = list.RecNo();
        const int code = codeAt(list, row);
        int following = 0;
        for (int r = row + 1; r < list.RecordCount() && following == 0; ++r)
            if (codeAt(list, r) != code) following = codeAt(list, r);

        ws.pairWithCounterpart(other, candidate); // the indexes hear of it through the window's events
        form_.updateProgress(ws);

        // On to the record that followed the paired one, as if the operator had moved there.
        if (list.Active() && list.RecordCount() > 0) {
            int target = -1;
            for (int r = 0; r < list.RecordCount() && following != 0; ++r)
                if (codeAt(list, r) == following) {
                    target = r;
                    break;
                }
            if (target < 0) target = std::min(row, list.RecordCount() - 1);
            list.setRecNo(target);
        }
        update();
    });
}

void SuggestionController::pairingChanged(bool paired, WorkspaceKind workspace, int billingCode, int logisticsCode)
{
    if (paired) {
        indexes_->paired(workspace, billingCode, logisticsCode);
        learning_->paired(workspace);
    } else {
        indexes_->unpaired(workspace, billingCode, logisticsCode);
    }
}
