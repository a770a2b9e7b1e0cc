#include "pairing/PairingEvents.h"

#include "db/SqlValues.h"
#include "db/TZConnection.h"

#include <QStringList>

PairingEvents::PairingEvents(QObject* parent) : QObject(parent) {}

void PairingEvents::publish(const PairingEvent& event)
{
    emit happened(event);
}

// Call this once per connection: a second call would connect a second handler, and every foreign
// event would be published twice.
void PairingEvents::listenOn(TZConnection& connection)
{
    const QString channel = QString::fromLatin1(kChannel);
    connection.listenTo(channel);
    connect(&connection, &TZConnection::notified, this,
            [this, channel](const QString& from, const QString& text, bool ownSession) {
                // This window publishes its own pairings itself.
                if (from != channel || ownSession) return;
                if (auto event = parse(text)) publish(*event);
            });
}

QString PairingEvents::payload(const PairingEvent& event)
{
    return QStringLiteral("%1|%2|%3|%4")
        .arg(event.action == PairingEvent::Action::Pair ? QStringLiteral("pair") : QStringLiteral("unpair"),
             storedKey(event.workspace))
        .arg(event.billingCode)
        .arg(event.logisticsCode);
}

std::optional<PairingEvent> PairingEvents::parse(const QString& payload)
{
    const QStringList parts = payload.split(u'|');
    // Empty parts are kept by split, so "pair|partner||104" passes here and is refused below,
    // where the empty code is no number.
    if (parts.size() != 4) return std::nullopt;
    PairingEvent e;
    if (parts[0] == QLatin1String("pair"))
        e.action = PairingEvent::Action::Pair;
    else if (parts[0] == QLatin1String("unpair"))
        e.action = PairingEvent::Action::Unpair;
    else
        return std::nullopt;
    const std::optional<WorkspaceKind> workspace = workspaceKindFromStoredKey(parts[1]);
    if (!workspace) return std::nullopt;
    e.workspace = *workspace;
    bool ok3 = false, ok4 = false;
    e.billingCode = parts[2].toInt(&ok3);
    e.logisticsCode = parts[3].toInt(&ok4);
    if (!ok3 || !ok4) return std::nullopt;
    e.own = false;
    return e;
}

void PairingEvents::notify(TZConnection& connection, const PairingEvent& event)
{
    // PostgreSQL delivers equal payloads of one transaction only once.
    connection.execute(QStringLiteral("SELECT pg_notify($1, $2)"), {QByteArray(kChannel), payload(event).toLatin1()});
}

void PairingEvents::notifyAll(TZConnection& connection, const std::vector<PairingEvent>& events)
{
    if (events.empty()) return;
    if (events.size() == 1) {
        notify(connection, events.front());
        return;
    }
    std::vector<SqlParam> payloads;
    payloads.reserve(events.size());
    for (const PairingEvent& e : events) payloads.emplace_back(payload(e).toLatin1());
    connection.execute(QStringLiteral("SELECT count(pg_notify($1, p)) FROM unnest($2::text[]) AS p"),
                       {QByteArray(kChannel), sqlvalue::array(payloads)});
}
