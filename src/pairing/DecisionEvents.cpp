#include "pairing/DecisionEvents.h"

#include "db/TZConnection.h"
#include "pairing/DecisionStore.h"
#include "pairing/NotPairStore.h"

DecisionEvents::DecisionEvents(QObject* parent) : QObject(parent) {}

void DecisionEvents::publish(const DecisionEvent& event)
{
    emit happened(event);
}

void DecisionEvents::publish(const NotPairEvent& event)
{
    emit notPairHappened(event);
}

void DecisionEvents::listenOn(TZConnection& connection)
{
    const QString channel = QString::fromLatin1(DecisionStore::kChannel);
    connection.listenTo(channel);
    connect(&connection, &TZConnection::notified, this,
            [this, channel](const QString& from, const QString& text, bool ownSession) {
                // This window publishes its own decisions itself.
                if (from != channel || ownSession) return;
                if (auto event = DecisionStore::parse(text))
                    publish(*event);
                else if (auto notPair = NotPairStore::parse(text))
                    publish(*notPair);
            });
}
