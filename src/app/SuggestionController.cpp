#include "app/SuggestionController.h"

#include "app/ControlSpec.h"
#include "app/DBGrid.h"
#include "app/FailureDialog.h"
#include "app/FailureReport.h"
#include "app/LikelyPairsModel.h"
#include "app/SuggestionModel.h"
#include "app/SuggestionWindow.h"
#include "app/WorkspaceWindow.h"
#include "db/Errors.h"
#include "db/TZQuery.h"
#include "matching/PairRanking.h"
#include "matching/QueueSeeding.h"
#include "pairing/DecisionEvents.h"
#include "pairing/DecisionMarks.h"
#include "pairing/NotPairWrite.h"
#include "pairing/PairingEvents.h"
#include "pairing/QueueFill.h"
#include "pairing/SuggestionIndexes.h"
#include "pairing/WeightLearning.h"
#include "pairing/Workspace.h"

#include <QEvent>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QShortcut>
#include <QTableView>
#include <QTimer>

#include <algorithm>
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

// The question before a one-key accept that the guard stops; true: write anyway.
bool confirmAccept(QWidget* parent, const AcceptGuard::Question& q, const QString& record, const QString& chosen,
                   const QString& rival, int threshold)
{
    QString text;
    if (q.reason == AcceptGuard::Question::Reason::BetterMatch)
        text = QStringLiteral("%1 jobban illik egy másik, még el nem döntött rekordhoz:\n%2 (%3 pont),\n"
                              "mint ehhez:\n%4 (%5 pont).\n\nMégis párosítsam ezzel?")
                   .arg(chosen, rival)
                   .arg(q.rival.score)
                   .arg(record)
                   .arg(q.ownScore);
    else
        text = QStringLiteral("%1 pontszáma %2, a küszöb (%3) alatt.\n\nMégis párosítsam ezzel:\n%4?")
                   .arg(chosen)
                   .arg(q.chosen.score)
                   .arg(threshold)
                   .arg(record);
    QMessageBox box(QMessageBox::Question, FailureDialog::applicationTitle(), text, QMessageBox::Yes | QMessageBox::No,
                    parent);
    box.setObjectName(QStringLiteral("Kerdes_javaslat_or"));
    box.button(QMessageBox::Yes)->setText(QStringLiteral("Igen"));
    box.button(QMessageBox::No)->setText(QStringLiteral("Nem"));
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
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

    // Both windows: F3 opens and closes. Ctrl+Return and keypad Ctrl+Enter pair while it is
    // open; the suggestion window reads them itself, as all its keys (SuggestionWindow).
    auto* f3 = new QShortcut(QKeySequence(Qt::Key_F3), &form_.widget(), nullptr, nullptr, Qt::ApplicationShortcut);
    connect(f3, &QShortcut::activated, this, [this] { toggle(); });
    for (const QKeyCombination keys :
         {QKeyCombination(Qt::ControlModifier, Qt::Key_Return), QKeyCombination(Qt::ControlModifier, Qt::Key_Enter),
          QKeyCombination(Qt::ControlModifier | Qt::KeypadModifier, Qt::Key_Enter)}) {
        auto* pair = new QShortcut(QKeySequence(keys), &form_.widget(), nullptr, nullptr, Qt::ApplicationShortcut);
        connect(pair, &QShortcut::activated, this, [this] {
            if (window_ && window_->isVisible()) {
                pressed_ = QStringLiteral("Ctrl+Enter");
                pairSelected();
            }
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

    // A "nem pár" stored or taken back (here or by another operator) leaves or rejoins the record's
    // candidates, and a stored one is read by the next estimate from the table.
    for (const WorkspaceKind kind : {WorkspaceKind::Partner, WorkspaceKind::Item}) {
        form_.workspace(kind).whenNotPairChanged(this, [this, kind](const NotPairEvent& e) {
            if (e.action == NotPairEvent::Action::Add && e.stored) learning_->storedRejection(e.pair.workspace);
            // The queues rank the record again before offering it; a queue being filled once its
            // fill has ended.
            for (auto& [key, q] : queues_)
                if (key.first == kind) refusalHeard(q.queue, key.second, e);
            for (auto& [key, f] : fills_)
                if (key.first == kind) f.refusals.push_back(e);
            scheduleUpdate();
        });
        form_.workspace(kind).whenDecisionsReread(this, [this, kind] {
            // The "nem pár"s read anew (a new session may have missed some): a queue filled
            // meanwhile hears of them when its fill ends.
            for (auto& [key, q] : queues_)
                if (key.first == kind) refusalsKnown(q.queue, key.second, form_.workspace(kind));
            scheduleUpdate();
        });
    }

    // The queues hear of every decision, this window's and the other operators', and of its undo.
    for (const WorkspaceKind kind : {WorkspaceKind::Partner, WorkspaceKind::Item}) {
        form_.workspace(kind).whenDecisionChanged(this, [this, kind](const DecisionEvent& e) {
            heardReopened(kind, e.side, e.code); // during this window's undo: the record taken back
            const auto it = queues_.find({kind, e.side});
            if (it == queues_.end()) return;
            decisionChanged(it->second, e.code,
                            e.action == DecisionEvent::Action::Decide ? std::optional(e.kind) : std::nullopt);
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
            // The queue's next record, hidden by a search, is made current once the list shows it.
            connect(&q, &TZQuery::datasetReset, this, [this, kind, side] {
                if (waiting_.code == 0 || waiting_.kind != kind || waiting_.side != side) return;
                QTimer::singleShot(0, this, [this, kind, side] {
                    if (waiting_.code == 0 || waiting_.kind != kind || waiting_.side != side || writing_) return;
                    if (makeCurrent(listOf(form_.workspace(kind), side), waiting_.code)) waiting_.code = 0;
                });
            });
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
    // Closed (Esc, its close button or F3): the queue is not filled for a window nobody sees.
    if (watched == window_ && type == QEvent::Hide) stopFills(false);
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
        connect(window_, &SuggestionWindow::pairRequested, this, [this] {
            if (pressed_.isEmpty()) pressed_ = QStringLiteral("Ctrl+Enter");
            pairSelected();
        });
        connect(window_, &SuggestionWindow::pairRowRequested, this, [this](int row) { pairRow(row); });
        connect(window_, &SuggestionWindow::noCounterpartRequested, this,
                [this] { decideShown(DecisionKind::NoCounterpart); });
        connect(window_, &SuggestionWindow::laterRequested, this, [this] { decideShown(DecisionKind::Later); });
        connect(window_, &SuggestionWindow::rejectRequested, this, [this] { rejectSelected(); });
        connect(window_, &SuggestionWindow::undoRequested, this, [this] {
            // The last decision of any record: only a write still running stops it.
            if (writing_) {
                window_->showDecision(QStringLiteral("Ctrl+Z: egy írás még fut; eldobva, nem történt semmi"));
                return;
            }
            // The records of the side followed that the undo opens again, as their queue hears of them.
            Workspace& ws = form_.visibleWorkspace();
            const Side side = followed_.at(ws.design().kind);
            undoing_ = {ws.design().kind, side, 0};
            reopened_.clear();
            const bool done = FailureReport::guarded([this] { form_.undoLastPairing(); });
            undoing_.reset();
            if (done) takenBack(ws, side);
        });
        window_->installEventFilter(this);
        // Esc stops the queue's fill first, as it stops a running statement; the window stays.
        window_->setEscapeCancels([this] {
            if (!stopFills(true)) return false;
            scheduleUpdate();
            return true;
        });
        connect(window_, &SuggestionWindow::keyDropped, this, [this](const QString& key) {
            window_->showDecision(
                QStringLiteral("%1: a billentyű egy futó művelet közben érkezett; eldobva, nem történt semmi")
                    .arg(key));
        });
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
    // Skipped when a decision's own update came first (it clears the flag).
    QTimer::singleShot(0, this, [this] {
        if (updatePending_) update();
    });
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
        shown_ = {ws.design().kind, side, 0};
        shownName_.clear();
        window_->showRecord(QStringLiteral("%1: nincs kiválasztott sor").arg(sideCaption(side)));
        window_->showCandidates({}, items);
        window_->showStatus(QString());
        return;
    }
    const QString name = list.FieldAsString(QStringLiteral("nev"));
    const int code = list.FieldAsInteger(QStringLiteral("kod"));
    shown_ = {ws.design().kind, side, code};
    shownName_ = name;
    window_->showRecord(QStringLiteral("%1 %2: %3").arg(sideCaption(side)).arg(code).arg(name));
    const MatchIndex* index = indexes_->index(ws.design(), other);
    // The record's own side weighs its name and asks every candidate back, as the likely pairs'
    // search does, and the queue and the guard read it too: its index is built beside the other's.
    indexes_->index(ws.design(), side);
    QString status;
    for (const Side s : {other, side}) {
        const int progress = indexes_->progress(ws.design(), s);
        const QString failure = indexes_->failure(ws.design(), s);
        if (!failure.isEmpty())
            status = QStringLiteral("a javaslatok nem készültek el: %1").arg(failure);
        else if (progress >= 0)
            status = QStringLiteral("%1 index készül: %2%").arg(sideCaption(s)).arg(progress);
        if (!status.isEmpty()) break;
    }
    if (status.isEmpty()) {
        startFill(ws, side);
        status = fillStatus(ws.design().kind, side);
    }
    // "nem pár"s kept without their table: the window keeps saying where they live.
    if (status.isEmpty() && unstoredNotPairs_.count(ws.design().kind))
        status = QStringLiteral("\u201Enem pár\u201D csak ebben a munkamenetben: nincs parositas_nem_par tábla "
                                "(tools/prepare-database.sh)");
    window_->showStatus(status);
    window_->showWeights(index ? index->weights().description() : QString());
    std::vector<MatchCandidate> candidates;
    std::vector<SuggestionExplanation> explained;
    if (index) {
        // Each candidate scored as the likely pairs' search scores the pair: the lower of the two
        // sides' scores, the record's own side weighing its name; enough to fill the list after
        // the candidates taken off it ("nem pár"); the words of the candidate's name that the
        // judgement left unexplained in bold, as in the "biztos párok" window.
        const RefusedCandidates refused = ws.refusedCandidates(side);
        std::vector<RankedCandidate> ranked = index->judged(name, code, refused.toRank(code, MatchIndex::kDefaultTop));
        refused.leaveOut(code, ranked, MatchIndex::kDefaultTop);
        for (RankedCandidate& r : ranked) {
            explained.push_back(
                {LikelyPairsModel::markSpans(r.candidate.name,
                                             WordExplanation::spansOf(r.candidate.name, index->kind(), r.words.second)),
                 SuggestionExplanation::clashesOf(r.features)});
            candidates.push_back(std::move(r.candidate));
        }
    }
    window_->showCandidates(std::move(candidates), std::move(explained), items, select);
    showWaiting();
}

const WorkQueue* SuggestionController::queue(WorkspaceKind kind, Side side) const
{
    const auto it = queues_.find({kind, side});
    return it == queues_.end() ? nullptr : &it->second.queue;
}

int SuggestionController::guardThreshold()
{
    const QSettings settings(QStringLiteral("Velta"), QStringLiteral("egyesito"));
    bool ok = false;
    const int value = settings.value(QStringLiteral("matching/guardThreshold")).toInt(&ok);
    return ok && value >= 0 && value <= 100 ? value : AcceptGuard::kDefaultThreshold;
}

bool SuggestionController::uncertaintySampling()
{
    const QSettings settings(QStringLiteral("Velta"), QStringLiteral("egyesito"));
    return settings.value(QStringLiteral("matching/uncertaintySampling"), false).toBool();
}

bool SuggestionController::filling(WorkspaceKind kind, Side side) const
{
    return fills_.count({kind, side}) > 0;
}

SuggestionController::Queue* SuggestionController::queueOf(Workspace& ws, Side side)
{
    const auto it = queues_.find({ws.design().kind, side});
    return it == queues_.end() ? nullptr : &it->second;
}

void SuggestionController::startFill(Workspace& ws, Side side)
{
    const QueueKey key{ws.design().kind, side};
    if (queues_.count(key) || fills_.count(key) || fillsStopped_.count(key)) return;
    // Every record of the side left (the side's index holds the unpaired ones), by its best
    // candidate now.
    std::shared_ptr<const MatchIndex> own = indexes_->shared(ws.design(), side);
    std::shared_ptr<const MatchIndex> other = indexes_->shared(ws.design(), otherSide(side));
    if (!own || !other) return;
    auto* fill =
        new QueueFill(std::move(own), std::move(other), indexes_->hold(key.first), ws.refusedCandidatesNow(side), this);
    fills_[key].fill = fill;
    connect(fill, &QueueFill::progress, this, [this, key, fill](int percent) {
        const auto it = fills_.find(key);
        if (it == fills_.end() || it->second.fill != fill) return;
        it->second.progress = percent;
        if (window_ && window_->isVisible() && key.first == form_.visibleWorkspace().design().kind &&
            key.second == followedSide() && window_->statusLabel()->text() != fillStatus(key.first, key.second))
            scheduleUpdate();
    });
    connect(fill, &QueueFill::finished, this,
            [this, key, fill](std::shared_ptr<WorkQueue> queue) { fillDone(key, fill, std::move(queue)); });
    fill->start();
}

void SuggestionController::fillDone(const QueueKey& key, QueueFill* fill, std::shared_ptr<WorkQueue> queue)
{
    const auto it = fills_.find(key);
    if (it == fills_.end() || it->second.fill != fill) return;
    Queue& q = queues_[key];
    q.queue = std::move(*queue);
    // The decisions as they stand now, stored before or during the fill: "nincs párja" never
    // offered, "később" last; and the pairs heard while it ran, in order.
    const Workspace& ws = form_.workspace(key.first);
    const QHash<int, DecisionKind>& decided = ws.decisions().decided(key.second);
    for (auto d = decided.cbegin(); d != decided.cend(); ++d) decisionChanged(q, d.key(), d.value());
    for (const PairHeard& pair : it->second.heard) pairHeard(q.queue, pair);
    // The "nem pár"s stored or taken back while it ran, and those read meanwhile.
    for (const NotPairEvent& e : it->second.refusals) refusalHeard(q.queue, key.second, e);
    refusalsKnown(q.queue, key.second, ws);
    fills_.erase(it);
    fill->dismiss();
    scheduleUpdate();
}

bool SuggestionController::stopFills(bool byEsc)
{
    if (fills_.empty()) return false;
    for (auto& [key, f] : fills_) {
        f.fill->dismiss();
        if (byEsc) fillsStopped_.insert(key);
    }
    fills_.clear();
    return true;
}

QString SuggestionController::fillStatus(WorkspaceKind kind, Side side) const
{
    if (const auto it = fills_.find({kind, side}); it != fills_.end())
        return QStringLiteral("a munkasor készül: %1% (addig a lista sorrendjében)").arg(it->second.progress);
    if (fillsStopped_.count({kind, side}))
        return QStringLiteral("a munkasor készítése megszakítva (Esc); a következő döntés újraindítja");
    return {};
}

void SuggestionController::pairHeard(WorkQueue& q, const PairHeard& pair)
{
    const bool held = q.state(pair.own) != WorkQueue::State::Unknown;
    if (pair.paired) {
        if (held && q.isUndecided(pair.own))
            q.paired(pair.own, pair.counterpart);
        else if (!held)
            q.counterpartTaken(pair.counterpart);
    } else {
        if (held && q.state(pair.own) == WorkQueue::State::Paired)
            q.takeBack(pair.own);
        else if (!held)
            q.counterpartFreed(pair.counterpart);
    }
}

void SuggestionController::refusalHeard(WorkQueue& q, Side side, const NotPairEvent& event)
{
    // A "nem pár" holds both ways: the record of either side is not offered the other.
    const int code = side == Side::Billing ? event.pair.code3 : event.pair.code4;
    const int candidate = side == Side::Billing ? event.pair.code4 : event.pair.code3;
    if (event.action == NotPairEvent::Action::Add)
        q.refused(code, candidate);
    else
        q.refusalTakenBack(code);
}

void SuggestionController::refusalsKnown(WorkQueue& q, Side side, const Workspace& ws)
{
    const QMultiHash<int, int>& refused = ws.decisions().notPairs(side);
    for (auto it = refused.cbegin(); it != refused.cend(); ++it) q.refused(it.key(), it.value());
}

int SuggestionController::followingCode(const TZQuery& list, int row, int code)
{
    for (int r = row + 1; r < list.RecordCount(); ++r)
        if (codeAt(list, r) != code) return codeAt(list, r);
    return 0;
}

void SuggestionController::moveToFollowing(TZQuery& list, int row, int following)
{
    if (!list.Active() || list.RecordCount() == 0) return;
    int target = -1;
    for (int r = 0; r < list.RecordCount() && following != 0; ++r)
        if (codeAt(list, r) == following) {
            target = r;
            break;
        }
    if (target < 0) target = std::min(row, list.RecordCount() - 1);
    list.setRecNo(target);
}

void SuggestionController::decisionChanged(Queue& q, int code, std::optional<DecisionKind> kind)
{
    const WorkQueue::State state = q.queue.state(code);
    if (!kind) {
        if (state == WorkQueue::State::NoCounterpart || state == WorkQueue::State::Later) q.queue.takeBack(code);
    } else if (*kind == DecisionKind::NoCounterpart) {
        if (state == WorkQueue::State::Open || state == WorkQueue::State::Later) q.queue.noCounterpart(code);
    } else if (state == WorkQueue::State::Open || state == WorkQueue::State::NoCounterpart) {
        if (state == WorkQueue::State::NoCounterpart) q.queue.takeBack(code);
        q.queue.later(code);
    }
}

QString SuggestionController::recordText(Side side, int code, const QString& name) const
{
    return QStringLiteral("%1 %2 (%3)").arg(sideCaption(side)).arg(code).arg(name);
}

bool SuggestionController::mayDecide(const QString& key)
{
    if (!window_) return false;
    pressed_ = key;
    const QString word = key.isEmpty() ? QStringLiteral("a döntés") : key;
    if (writing_) {
        window_->showDecision(QStringLiteral("%1: egy írás még fut; eldobva, nem történt semmi").arg(word));
        return false;
    }
    Workspace& ws = form_.visibleWorkspace();
    const Side side = followed_.at(ws.design().kind);
    TZQuery& list = listOf(ws, side);
    const int current = list.Active() && list.RecNo() >= 0 ? list.FieldAsInteger(QStringLiteral("kod")) : 0;
    if (shown_.kind != ws.design().kind || shown_.side != side || shown_.code != current) {
        window_->showDecision(
            QStringLiteral("%1: a megjelenített rekord közben megváltozott; eldobva, nem történt semmi").arg(word));
        scheduleUpdate();
        return false;
    }
    return true;
}

bool SuggestionController::makeCurrent(TZQuery& list, int code)
{
    const int field = list.fieldIndex(QStringLiteral("kod"));
    const int r = field < 0 ? -1 : list.findInteger(field, code);
    if (r < 0) return false;
    if (list.RecNo() != r) list.setRecNo(r);
    return true;
}

void SuggestionController::showWaiting()
{
    if (!window_ || waiting_.code == 0) return;
    Workspace& ws = form_.visibleWorkspace();
    if (waiting_.kind != ws.design().kind || waiting_.side != followed_.at(ws.design().kind)) return;
    const MatchIndex* own = indexes_->index(ws.design(), waiting_.side);
    window_->showDecision(
        window_->decisionLabel()->text().section(u'\n', 0, 0) + u'\n' +
        QStringLiteral("következő: %1 — a lista most nem mutatja (keresés)")
            .arg(recordText(waiting_.side, waiting_.code, own ? own->nameOf(waiting_.code) : QString())));
}

void SuggestionController::moveOn(Workspace& ws, Side side, const QString& said, int row, int following)
{
    window_->showDecision(said);
    Queue* q = queueOf(ws, side);
    if (!q) {
        // No queue yet (being filled, or an index still being built): on to the record that
        // followed; a fill stopped by Esc starts again.
        fillsStopped_.erase({ws.design().kind, side});
        startFill(ws, side);
        moveToFollowing(listOf(ws, side), row, following);
        return;
    }
    // While the learned weights are young the queue may offer first the record whose answer
    // teaches them most, and says so.
    const int examples = learning_->inUse(ws.design().kind).examples;
    q->queue.setOrder(WorkQueue::orderFor(uncertaintySampling(), examples));
    QString done = said;
    if (q->queue.order() == WorkQueue::Order::MostTelling) {
        done +=
            u'\n' +
            QStringLiteral("tanuló sorrend: a bizonytalan előbb (%2/%1)").arg(WorkQueue::kYoungExamples).arg(examples);
        window_->showDecision(done);
    }
    const MatchIndex* other = indexes_->index(ws.design(), otherSide(side));
    const MatchIndex* own = indexes_->index(ws.design(), side);
    // A record whose best candidate was paired elsewhere or refused is ranked again as the fill
    // ranked it, its refused candidates left out.
    const RefusedCandidates refused = ws.refusedCandidates(side);
    const auto refresh = [&](int code) -> WorkQueue::Seed {
        if (!other || !own) return {code, 0, 0.0};
        return QueueSeeding::seedOf(*own, *other, code, refused);
    };
    const std::optional<int> next = q->queue.next(refresh);
    waiting_.code = 0;
    if (!next) {
        window_->showDecision(done + QStringLiteral("\nminden rekord eldöntve"));
        return;
    }
    if (!makeCurrent(listOf(ws, side), *next)) {
        waiting_ = {ws.design().kind, side, *next};
        showWaiting();
    }
}

void SuggestionController::heardReopened(WorkspaceKind kind, Side side, int code)
{
    if (undoing_ && undoing_->kind == kind && undoing_->side == side && code != 0) reopened_.push_back(code);
}

void SuggestionController::takenBack(Workspace& ws, Side side)
{
    // One record of the side followed open again: it becomes current, as the queue's next one
    // does (named in the window while the list does not show it). A batch taken back moves nothing.
    std::sort(reopened_.begin(), reopened_.end());
    reopened_.erase(std::unique(reopened_.begin(), reopened_.end()), reopened_.end());
    const QString done = QStringLiteral("Ctrl+Z: az utolsó döntés visszavonva");
    if (reopened_.size() != 1) {
        window_->showDecision(done);
        return;
    }
    const int code = reopened_.front();
    TZQuery& list = listOf(ws, side);
    waiting_.code = 0;
    if (makeCurrent(list, code)) {
        window_->showDecision(
            QStringLiteral("%1: %2").arg(done, recordText(side, code, list.FieldAsString(QStringLiteral("nev")))));
    } else {
        const MatchIndex* own = indexes_->index(ws.design(), side);
        window_->showDecision(
            QStringLiteral("%1: %2").arg(done, recordText(side, code, own ? own->nameOf(code) : QString())));
        waiting_ = {ws.design().kind, side, code};
        showWaiting();
    }
    update();
}

void SuggestionController::rejectSelected()
{
    FailureReport::guarded([this] {
        if (!window_ || !mayDecide(QStringLiteral("Delete"))) return;
        Workspace& ws = form_.visibleWorkspace();
        const Side side = followed_.at(ws.design().kind);
        TZQuery& list = listOf(ws, side);
        const int candidate = window_->selectedCode();
        if (candidate == 0 || !list.Active() || list.RecNo() < 0) return;
        const int code = list.FieldAsInteger(QStringLiteral("kod"));
        if (ws.isNotPair(side, code, candidate)) return;
        const int row = window_->selectedRow();
        writing_ = true;
        bool stored = false;
        try {
            stored = ws.rejectCandidate(side, code, candidate);
        } catch (...) {
            writing_ = false;
            throw;
        }
        writing_ = false;
        selectNext_ = std::max(0, row);
        QString done = QStringLiteral("Delete: %1 nem pár: %2").arg(recordText(side, code, shownName_)).arg(candidate);
        if (!stored) {
            // Only this session knows it: the learning is told here (a stored one it reads from the table).
            learning_->rejected(ws.design(), {side, list.FieldAsString(QStringLiteral("nev")), candidate});
            unstoredNotPairs_.insert(ws.design().kind);
            done += u'\n' + NotPairWrite::noTableText();
        }
        window_->showDecision(done);
        update();
    });
}

void SuggestionController::pairRow(int row)
{
    if (!window_) return;
    const QString key = QString::number(row + 1);
    if (row >= window_->model()->rowCount()) {
        window_->showDecision(QStringLiteral("%1: nincs %1. jelölt; nem történt semmi").arg(key));
        return;
    }
    window_->selectRow(row);
    pressed_ = key;
    pairSelected();
}

void SuggestionController::decideShown(DecisionKind kind)
{
    const QString key = kind == DecisionKind::NoCounterpart ? QStringLiteral("N") : QStringLiteral("S");
    if (!mayDecide(key)) return;
    Workspace& ws = form_.visibleWorkspace();
    const Side side = followed_.at(ws.design().kind);
    const int code = shown_.code;
    if (code == 0) return;
    const QString record = recordText(side, code, shownName_);
    TZQuery& list = listOf(ws, side);
    const int row = list.RecNo();
    const int following = followingCode(list, row, code);
    writing_ = true;
    const bool done = FailureReport::guarded([&] { ws.decide(side, code, kind); });
    writing_ = false;
    if (!done) {
        window_->showDecision(QStringLiteral("%1: %2 nem döntött el; nem történt semmi").arg(key, record));
        return;
    }
    if (Queue* q = queueOf(ws, side)) decisionChanged(*q, code, kind);
    form_.updateProgress(ws);
    moveOn(ws, side, QStringLiteral("%1: %2 — %3").arg(key, record, decisionCaption(kind)), row, following);
    update();
}

void SuggestionController::pairSelected()
{
    const QString key = std::exchange(pressed_, QString());
    if (!mayDecide(key)) return;
    FailureReport::guarded([this, &key] {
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
        const MatchCandidate chosen = window_->model()->candidates()[size_t(window_->selectedRow())];
        const QString record = recordText(side, code, shownName_);
        const QString counterpart = recordText(other, chosen.code, chosen.name);

        // The one-key accept asks first when the candidate is doubtful or fits another record better.
        const MatchIndex* own = indexes_->index(ws.design(), side);
        const MatchIndex* theirs = indexes_->index(ws.design(), other);
        if (own && theirs) {
            const AcceptGuard guard(guardThreshold());
            Queue* q = queueOf(ws, side);
            // A rival answered "nem pár" with the candidate is known not to be its counterpart.
            const auto undecided = [&](int c) {
                return c != code && (!q || q->queue.isUndecided(c)) && !ws.isNotPair(side, c, chosen.code);
            };
            // The candidate's rivals judged as the window judges the chosen pair.
            const IndexPairRanking ranking(
                *own, *theirs, [own](int c) { return own->nameOf(c); }, [theirs](int c) { return theirs->nameOf(c); });
            if (const auto question = guard.check(code, chosen, ranking, undecided)) {
                const QString rival = recordText(side, question->rival.code, question->rival.name);
                if (!confirmAccept(window_, *question, record, counterpart, rival, guard.threshold())) {
                    window_->showDecision(QStringLiteral("%1: %2 nem párosítva (a kérdésre: Nem)").arg(key, record));
                    return;
                }
            }
        }
        // The record and the list may have changed while the question was open.
        if (!list.Active() || list.RecNo() < 0 || list.FieldAsInteger(QStringLiteral("kod")) != code) {
            window_->showDecision(
                QStringLiteral("%1: a megjelenített rekord közben megváltozott; eldobva, nem történt semmi").arg(key));
            scheduleUpdate();
            return;
        }
        const int following = followingCode(list, row, code);

        writing_ = true;
        try {
            ws.pairWithCounterpart(other, candidate); // the indexes hear of it through the window's events
        } catch (...) {
            writing_ = false;
            throw;
        }
        writing_ = false;
        form_.updateProgress(ws);
        if (Queue* q = queueOf(ws, side)) q->queue.paired(code, candidate);

        moveOn(ws, side, QStringLiteral("%1: %2 párosítva: %3").arg(key, record, counterpart), row, following);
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
        heardReopened(workspace, Side::Billing, billingCode);
        heardReopened(workspace, Side::Logistics, logisticsCode);
    }
    // The queues hear of every pair, this window's and the others'; a queue being filled once
    // its fill has ended.
    const auto heard = [&](Side side) {
        return side == Side::Billing ? PairHeard{paired, billingCode, logisticsCode}
                                     : PairHeard{paired, logisticsCode, billingCode};
    };
    for (auto& [key, q] : queues_)
        if (key.first == workspace) pairHeard(q.queue, heard(key.second));
    for (auto& [key, f] : fills_)
        if (key.first == workspace) f.heard.push_back(heard(key.second));
}
