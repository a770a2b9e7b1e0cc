#pragma once

#include "pairing/Decision.h"
#include "pairing/NotPair.h"

#include <QObject>

class TZConnection;

// The decisions this window hears of: its own, published by the write that stored them, and
// those of other sessions, which arrive on the decisions' notification channel
// (DecisionStore::kChannel, one notification per record, sent when the change commits).
class DecisionEvents : public QObject {
    Q_OBJECT
public:
    explicit DecisionEvents(QObject* parent = nullptr);

    void publish(const DecisionEvent& event);
    void publish(const NotPairEvent& event);

    // Listens on the connection from now on (again after every connect and reset) and
    // publishes what other sessions send; its own echo is dropped.
    void listenOn(TZConnection& connection);

signals:
    void happened(const DecisionEvent& event);
    // A "nem pár" stored or taken back (they share the channel).
    void notPairHappened(const NotPairEvent& event);
};
