#include "app/StatementActivity.h"

#include "db/TZConnection.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QWindow>
#include <memory>

namespace {
constexpr int kLabelRefreshMs = 100;

// Input that could start work of the window: it waits for the running operation to end.
bool isHeldInput(const QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::InputMethod:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::Close: return true;
    case QEvent::MouseMove:
        // A drag moves the current row of a grid; a plain move only hovers.
        return static_cast<const QMouseEvent*>(event)->buttons() != Qt::NoButton;
    default: return false;
    }
}
} // namespace

StatementActivity::StatementActivity(TZConnection* connection, QLabel* label, QObject* parent)
    : QObject(parent), connection_(connection), label_(label)
{
    connect(connection, &TZConnection::busyStarted, this, &StatementActivity::waitStarted);
    connect(connection, &TZConnection::busyEnded, this, &StatementActivity::waitEnded);
    labelTimer_.setInterval(kLabelRefreshMs);
    connect(&labelTimer_, &QTimer::timeout, this, &StatementActivity::showElapsed);
    if (label_) label_->hide();
    qApp->installEventFilter(this);
}

StatementActivity::~StatementActivity()
{
    if (qApp) qApp->removeEventFilter(this);
}

QString StatementActivity::labelText(qint64 elapsedMs)
{
    QString seconds = QString::number(double(elapsedMs) / 1000.0, 'f', 1);
    seconds.replace(u'.', u',');
    return QStringLiteral("lekérdezés fut: %1 s (Esc: megszakítás)").arg(seconds);
}

void StatementActivity::waitStarted()
{
    if (!hold_) hold_.emplace();
    if (!operationRunning_) {
        operationRunning_ = true;
        since_.start();
        labelTimer_.start();
    }
}

void StatementActivity::waitEnded()
{
    // The gate opens now; what it holds runs at the next turn of the event loop outside any
    // wait, which is after the operation, since the operation's next wait closes it again.
    hold_.reset();
    if (endQueued_) return;
    endQueued_ = true;
    QTimer::singleShot(0, this, &StatementActivity::operationEnded);
}

void StatementActivity::operationEnded()
{
    endQueued_ = false;
    if (connection_ && connection_->isBusy()) return; // its end looks again
    operationRunning_ = false;
    labelTimer_.stop();
    if (label_) label_->hide();
}

void StatementActivity::showElapsed()
{
    if (!label_ || !since_.isValid()) return;
    const qint64 ms = since_.elapsed();
    if (ms < kLabelDelayMs) return;
    label_->setText(labelText(ms));
    if (!label_->isVisible()) label_->show();
}

void StatementActivity::holdBack(QObject* receiver, const QEvent* event)
{
    std::shared_ptr<QEvent> copy(event->clone());
    QPointer<QObject> target(receiver);
    QPointer<StatementActivity> self(this);
    ++pendingInput_;
    InteractionGate::instance().deferUntilOpen(QStringLiteral("input %1").arg(++heldBack_), [self, target, copy] {
        if (self) --self->pendingInput_;
        if (target) QCoreApplication::sendEvent(target, copy.get());
    });
}

bool StatementActivity::eventFilter(QObject* watched, QEvent* event)
{
    // Only the operator's own input (spontaneous) is held back; what is handed on later
    // arrives as a sent event and passes. A modal box gets its input directly.
    if (!event->spontaneous() || !isHeldInput(event)) return false;
    // A question asked in the middle of an operation (a row that cannot be written before a
    // reconnect) is answered at once, Escape included.
    const QWidget* modal = QApplication::activeModalWidget();
    const auto* target = qobject_cast<const QWidget*>(watched);
    if (modal && target && (target == modal || modal->isAncestorOf(target))) return false;
    const QWindow* window = qobject_cast<const QWindow*>(watched);
    if (modal && window && window == modal->windowHandle()) return false;
    const bool waiting = hold_.has_value();
    if (!waiting && (pendingInput_ == 0 || modal)) return false;
    if (waiting && (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)) {
        const auto* key = static_cast<const QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape && connection_ && connection_->isBusy()) {
            if (event->type() == QEvent::KeyPress) connection_->requestCancel();
            return true;
        }
    }
    // A spontaneous event reaches the window first and then the widget; it is held once, at
    // the first object that sees it.
    holdBack(watched, event);
    return true;
}
