#include "pairing/DecisionStore.h"

#include "db/BackgroundSession.h"
#include "db/Errors.h"
#include "db/SqlSession.h"
#include "db/SqlValues.h"
#include "pairing/MappingRows.h"
#include "pairing/PairingJournal.h"
#include "pairing/WorkspaceSpec.h"
#include "pairing/WorkspaceTables.h"

#include <QStringList>

namespace {

// A decision's columns as every statement here returns them. Texts travel as bytes: the
// operators' names in UTF-8, the record's name in the database's own encoding, so that no
// character has to fit the connection's code page and the name comes back exactly as stored.
const QString kColumns =
    QStringLiteral("d.munkater, d.oldal, d.kod, d.dontes, (extract(epoch FROM d.ido) * 1000000)::bigint, "
                   "convert_to(d.os_felhasznalo, 'UTF8'), convert_to(d.db_felhasznalo, 'UTF8'), "
                   "convert_to(d.nev, getdatabaseencoding())");

// The columns above as read, from either kind of session.
struct Columns {
    QString workspace;
    long long side = 0, code = 0;
    QString kind;
    long long micros = 0;
    std::optional<QByteArray> osUser, dbUser, name;
};

std::optional<Decision> decisionOf(const Columns& c)
{
    const std::optional<WorkspaceKind> workspace = workspaceKindFromStoredKey(c.workspace);
    const std::optional<DecisionKind> kind = decisionKindFromStoredKey(c.kind);
    if (!workspace || !kind || (c.side != 3 && c.side != 4)) return std::nullopt;
    Decision d;
    d.workspace = *workspace;
    d.side = c.side == 3 ? Side::Billing : Side::Logistics;
    d.code = int(c.code);
    d.kind = *kind;
    d.microsSinceEpoch = c.micros;
    d.osUser = c.osUser ? QString::fromUtf8(*c.osUser) : QString();
    d.dbUser = c.dbUser ? QString::fromUtf8(*c.dbUser) : QString();
    d.storedName = c.name;
    return d;
}

std::vector<Decision> decisionsOf(const ResultSet& r)
{
    std::vector<Decision> out;
    out.reserve(size_t(r.rows()));
    for (int i = 0; i < r.rows(); ++i) {
        const Columns c{r.text(i, 0),
                        r.integer(i, 1),
                        r.integer(i, 2),
                        r.text(i, 3),
                        r.integer(i, 4),
                        mappingrows::byteaAt(r, i, 5),
                        mappingrows::byteaAt(r, i, 6),
                        mappingrows::byteaAt(r, i, 7)};
        if (std::optional<Decision> d = decisionOf(c)) out.push_back(std::move(*d));
    }
    return out;
}

std::optional<Decision> single(const ResultSet& r)
{
    std::vector<Decision> all = decisionsOf(r);
    if (all.empty()) return std::nullopt;
    return std::move(all.front());
}

// The record's key as the statements below bind it: $1 workspace, $2 side, $3 code.
std::vector<SqlParam> keyParams(WorkspaceKind workspace, Side side, int code)
{
    return {storedKey(workspace).toLatin1(), QByteArray::number(sideNumber(side)), QByteArray::number(code)};
}

const QString kKey = QStringLiteral("munkater = $1::text AND oldal = $2::smallint AND kod = $3::integer");

// Opens a write: inside the caller's transaction, under the record's lock.
void begin(SqlSession& session, const WorkspaceSpec& design, Side side, int code)
{
    if (!session.inTransaction())
        throw EDatabaseError(
            QStringLiteral("A döntés csak egy megnyitott tranzakción belül írható; semmi sem íródott be."));
    session.execute(QStringLiteral("SELECT pg_advisory_xact_lock($1::integer, $2::integer)"),
                    {QByteArray::number(design.lockSpace + sideNumber(side)), QByteArray::number(code)});
}

std::optional<Decision> current(SqlExecutor& session, const std::vector<SqlParam>& key)
{
    return single(session.execute(
        QStringLiteral("SELECT %1 FROM %2 d WHERE %3").arg(kColumns, QLatin1String(kDecisionTable), kKey), key));
}

QByteArray utf8Bytes(const QString& text)
{
    return sqlvalue::bytea(text.toUtf8());
}

// Every column a stored decision takes anew when it is replaced.
const QString kReplace =
    QStringLiteral("ON CONFLICT (munkater, oldal, kod) DO UPDATE SET dontes = EXCLUDED.dontes, ido = EXCLUDED.ido, "
                   "db_felhasznalo = EXCLUDED.db_felhasznalo, os_felhasznalo = EXCLUDED.os_felhasznalo, "
                   "nev = EXCLUDED.nev");

} // namespace

bool DecisionStore::available(SqlSession& session)
{
    return table_.exists(session);
}

std::vector<Decision> DecisionStore::read(SqlExecutor& session, WorkspaceKind workspace)
{
    return decisionsOf(session.execute(QStringLiteral("SELECT %1 FROM %2 d WHERE d.munkater = $1::text "
                                                      "ORDER BY d.oldal, d.kod")
                                           .arg(kColumns, QLatin1String(kDecisionTable)),
                                       {storedKey(workspace).toLatin1()}));
}

std::optional<Decision> DecisionStore::of(SqlExecutor& session, WorkspaceKind workspace, Side side, int code)
{
    return current(session, keyParams(workspace, side, code));
}

std::vector<Decision> DecisionStore::ofRecords(SqlExecutor& session, WorkspaceKind workspace,
                                               const std::vector<int>& codes3, const std::vector<int>& codes4)
{
    if (codes3.empty() && codes4.empty()) return {};
    return decisionsOf(session.execute(
        QStringLiteral("SELECT %1 FROM %2 d WHERE d.munkater = $1::text AND ((d.oldal = 3 AND d.kod = ANY($2::int[])) "
                       "OR (d.oldal = 4 AND d.kod = ANY($3::int[]))) ORDER BY d.oldal, d.kod")
            .arg(kColumns, QLatin1String(kDecisionTable)),
        {storedKey(workspace).toLatin1(), sqlvalue::intArray(codes3), sqlvalue::intArray(codes4)}));
}

std::vector<Decision> DecisionStore::read(BackgroundSession& session, WorkspaceKind workspace)
{
    std::vector<Decision> out;
    session.each(QStringLiteral("SELECT %1 FROM %2 d WHERE d.munkater = $1::text ORDER BY d.oldal, d.kod")
                     .arg(kColumns, QLatin1String(kDecisionTable)),
                 {storedKey(workspace).toLatin1()}, [&](const BackgroundRow& r) {
                     const Columns c{r.text(0),    r.integer(1), r.integer(2), r.text(3),
                                     r.integer(4), r.bytea(5),   r.bytea(6),   r.bytea(7)};
                     if (std::optional<Decision> d = decisionOf(c)) out.push_back(std::move(*d));
                 });
    return out;
}

std::optional<DecisionStore::Change> DecisionStore::decide(SqlSession& session, const WorkspaceSpec& design, Side side,
                                                           int code, DecisionKind kind)
{
    begin(session, design, side, code);
    const std::vector<SqlParam> key = keyParams(design.kind, side, code);
    Change change;
    change.before = current(session, key);
    const WorkspaceTables& t = tablesOf(design);
    std::vector<SqlParam> params = key;
    params.push_back(storedKey(kind).toLatin1());
    params.push_back(utf8Bytes(PairingJournal::osUser()));
    // The name is the record's own as stored; a record that is gone is not decided.
    const ResultSet r = session.execute(
        QStringLiteral("INSERT INTO %1 AS d (munkater, oldal, kod, dontes, os_felhasznalo, nev) "
                       "SELECT $1::text, $2::smallint, $3::integer, $4::text, convert_from($5::bytea, 'UTF8'), s.%2 "
                       "FROM %3 s WHERE s.kod = $3::integer LIMIT 1 %4 RETURNING %5")
            .arg(QLatin1String(kDecisionTable), t.nameColumn, side == Side::Billing ? t.billing : t.logistics, kReplace,
                 kColumns),
        params);
    change.after = single(r);
    if (!change.after) return std::nullopt;
    return change;
}

DecisionStore::Change DecisionStore::remove(SqlSession& session, const WorkspaceSpec& design, Side side, int code)
{
    begin(session, design, side, code);
    Change change;
    change.before = single(session.execute(
        QStringLiteral("DELETE FROM %1 d WHERE %2 RETURNING %3").arg(QLatin1String(kDecisionTable), kKey, kColumns),
        keyParams(design.kind, side, code)));
    return change;
}

DecisionStore::Change DecisionStore::restore(SqlSession& session, const WorkspaceSpec& design, Side side, int code,
                                             const std::optional<Decision>& wanted)
{
    if (!wanted) return remove(session, design, side, code);
    begin(session, design, side, code);
    const std::vector<SqlParam> key = keyParams(design.kind, side, code);
    Change change;
    change.before = current(session, key);
    std::vector<SqlParam> params = key;
    params.push_back(storedKey(wanted->kind).toLatin1());
    params.push_back(QByteArray::number(wanted->microsSinceEpoch));
    params.push_back(wanted->osUser.isEmpty() ? SqlParam() : SqlParam(utf8Bytes(wanted->osUser)));
    params.push_back(utf8Bytes(wanted->dbUser));
    params.push_back(wanted->storedName ? SqlParam(sqlvalue::bytea(*wanted->storedName)) : SqlParam());
    change.after = single(session.execute(
        QStringLiteral("INSERT INTO %1 AS d (munkater, oldal, kod, dontes, ido, os_felhasznalo, db_felhasznalo, nev) "
                       "VALUES ($1::text, $2::smallint, $3::integer, $4::text, "
                       "timestamptz 'epoch' + $5::bigint * interval '1 microsecond', "
                       "convert_from($6::bytea, 'UTF8'), convert_from($7::bytea, 'UTF8'), "
                       "convert_from($8::bytea, getdatabaseencoding())) %2 RETURNING %3")
            .arg(QLatin1String(kDecisionTable), kReplace, kColumns),
        params));
    return change;
}

std::vector<DecisionEvent> DecisionStore::events(const Change& change)
{
    if (!change.changed()) return {};
    const Decision& d = change.after ? *change.after : *change.before;
    DecisionEvent e;
    e.action = change.after ? DecisionEvent::Action::Decide : DecisionEvent::Action::Undecide;
    e.workspace = d.workspace;
    e.side = d.side;
    e.code = d.code;
    e.kind = d.kind;
    e.own = true;
    return {e};
}

QString DecisionStore::payload(const DecisionEvent& event)
{
    return QStringLiteral("%1|%2|%3|%4|%5")
        .arg(event.action == DecisionEvent::Action::Decide ? QStringLiteral("decide") : QStringLiteral("undecide"),
             storedKey(event.workspace))
        .arg(sideNumber(event.side))
        .arg(event.code)
        .arg(storedKey(event.kind));
}

std::optional<DecisionEvent> DecisionStore::parse(const QString& payload)
{
    const QStringList parts = payload.split(u'|');
    if (parts.size() != 5) return std::nullopt;
    DecisionEvent e;
    if (parts[0] == QLatin1String("decide"))
        e.action = DecisionEvent::Action::Decide;
    else if (parts[0] == QLatin1String("undecide"))
        e.action = DecisionEvent::Action::Undecide;
    else
        return std::nullopt;
    const std::optional<WorkspaceKind> workspace = workspaceKindFromStoredKey(parts[1]);
    if (!workspace) return std::nullopt;
    e.workspace = *workspace;
    if (parts[2] == QLatin1String("3"))
        e.side = Side::Billing;
    else if (parts[2] == QLatin1String("4"))
        e.side = Side::Logistics;
    else
        return std::nullopt;
    bool ok = false;
    e.code = parts[3].toInt(&ok);
    if (!ok) return std::nullopt;
    const std::optional<DecisionKind> kind = decisionKindFromStoredKey(parts[4]);
    if (!kind) return std::nullopt;
    e.kind = *kind;
    e.own = false;
    return e;
}

void DecisionStore::notify(SqlExecutor& session, const Change& change)
{
    for (const DecisionEvent& e : events(change))
        session.execute(QStringLiteral("SELECT pg_notify($1, $2)"), {QByteArray(kChannel), payload(e).toLatin1()});
}
