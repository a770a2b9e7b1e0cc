#pragma once

#include "pairing/DecisionKind.h"
#include "pairing/Side.h"
#include "pairing/WorkspaceKind.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <optional>

// One row of the decisions table: what was decided about which record, by whom and when.
struct Decision {
    WorkspaceKind workspace = WorkspaceKind::Partner;
    Side side = Side::Billing;
    int code = 0;
    DecisionKind kind = DecisionKind::Later;
    qint64 microsSinceEpoch = 0; // when it was decided, by the server's clock, to the microsecond
    QString osUser;              // the operating system's user, as the journal records it (empty: none)
    QString dbUser;              // the database user
    // The record's name when it was decided, as the source table stored it then, in the
    // database's own encoding; nullopt for NULL.
    std::optional<QByteArray> storedName;

    QDateTime time() const { return QDateTime::fromMSecsSinceEpoch(microsSinceEpoch / 1000, Qt::UTC); }
    bool operator==(const Decision&) const = default;
};

// One decision stored or taken away, by this window or by another session on the same server.
struct DecisionEvent {
    enum class Action { Decide, Undecide };
    Action action = Action::Decide;
    WorkspaceKind workspace = WorkspaceKind::Partner;
    Side side = Side::Billing;
    int code = 0;
    DecisionKind kind = DecisionKind::Later; // the decision stored, or the one taken away
    bool own = false;                        // made by this window
};
