#pragma once

#include "app/InteractionGate.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <optional>

class QLabel;
class TZConnection;

// Keeps the window alive and the order of events unchanged while the connection waits on the
// server (a statement, a connect, the reconnect cycle). Each wait holds the interaction gate,
// so that timer handlers and held-back input run only once control is back in the event loop
// outside any wait, that is after the operation that waited has ended. The operator's input
// that arrives during a wait, and after it while earlier input is still held back, is handed
// on in order. Escape is the one key read at once: it cancels the wait. After a moment a
// label shows how long the operation has been running.
class StatementActivity : public QObject {
    Q_OBJECT
public:
    StatementActivity(TZConnection* connection, QLabel* label, QObject* parent = nullptr);
    ~StatementActivity() override;

    // A wait on the server is in progress.
    bool isActive() const { return hold_.has_value(); }

    static constexpr int kLabelDelayMs = 300;
    static QString labelText(qint64 elapsedMs);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void waitStarted();
    void waitEnded();
    void operationEnded();
    void showElapsed();
    void holdBack(QObject* receiver, const QEvent* event);

    QPointer<TZConnection> connection_;
    QPointer<QLabel> label_;
    std::optional<InteractionGate::Hold> hold_;
    QElapsedTimer since_;
    QTimer labelTimer_;
    bool endQueued_ = false;
    bool operationRunning_ = false;
    quint64 heldBack_ = 0; // input held back so far (the keys of the gate)
    int pendingInput_ = 0; // input held back and not yet handed on
};
