#include "pairing/NotPairStore.h"

#include "db/BackgroundSession.h"
#include "db/Errors.h"
#include "db/SqlSession.h"
#include "db/SqlValues.h"
#include "pairing/DecisionStore.h"
#include "pairing/PairingJournal.h"

#include <QStringList>

namespace {

// The pair's key as the statements bind it: $1 workspace, $2 billing code, $3 logistics code.
std::vector<SqlParam> keyOf(const NotPair& pair)
{
    return {storedKey(pair.workspace).toLatin1(), QByteArray::number(pair.code3), QByteArray::number(pair.code4)};
}

const QString kKey = QStringLiteral("munkater = $1::text AND kod_3 = $2::integer AND kod_4 = $3::integer");

void requireTransaction(SqlSession& session)
{
    if (!session.inTransaction())
        throw EDatabaseError(QStringLiteral(
            "A \u201Enem pár\u201D csak egy megnyitott tranzakción belül írható; semmi sem íródott be."));
}

} // namespace

bool NotPairStore::available(SqlSession& session)
{
    return table_.exists(session);
}

std::vector<NotPair> NotPairStore::read(BackgroundSession& session, WorkspaceKind workspace)
{
    std::vector<NotPair> out;
    session.each(QStringLiteral("SELECT kod_3, kod_4, oldal FROM %1 WHERE munkater = $1::text ORDER BY kod_3, kod_4")
                     .arg(QLatin1String(kNotPairTable)),
                 {storedKey(workspace).toLatin1()}, [&](const BackgroundRow& r) {
                     NotPair p;
                     p.workspace = workspace;
                     p.code3 = int(r.integer(0));
                     p.code4 = int(r.integer(1));
                     p.side = r.integer(2) == 4 ? Side::Logistics : Side::Billing;
                     out.push_back(p);
                 });
    return out;
}

bool NotPairStore::stored(SqlExecutor& session, const NotPair& pair)
{
    return session
               .execute(QStringLiteral("SELECT 1 FROM %1 WHERE %2").arg(QLatin1String(kNotPairTable), kKey),
                        keyOf(pair))
               .rows() > 0;
}

bool NotPairStore::add(SqlSession& session, const NotPair& pair)
{
    requireTransaction(session);
    std::vector<SqlParam> params = keyOf(pair);
    params.push_back(QByteArray::number(sideNumber(pair.side)));
    params.push_back(sqlvalue::bytea(PairingJournal::osUser().toUtf8()));
    return session
               .execute(QStringLiteral("INSERT INTO %1 (munkater, kod_3, kod_4, oldal, os_felhasznalo) "
                                       "VALUES ($1::text, $2::integer, $3::integer, $4::smallint, "
                                       "convert_from($5::bytea, 'UTF8')) "
                                       "ON CONFLICT (munkater, kod_3, kod_4) DO NOTHING RETURNING 1")
                            .arg(QLatin1String(kNotPairTable)),
                        params)
               .rows() > 0;
}

bool NotPairStore::remove(SqlSession& session, const NotPair& pair)
{
    requireTransaction(session);
    return session
               .execute(QStringLiteral("DELETE FROM %1 WHERE %2 RETURNING 1").arg(QLatin1String(kNotPairTable), kKey),
                        keyOf(pair))
               .rows() > 0;
}

QString NotPairStore::payload(const NotPairEvent& event)
{
    return QStringLiteral("%1|%2|%3|%4|%5")
        .arg(event.action == NotPairEvent::Action::Add ? QStringLiteral("reject") : QStringLiteral("unreject"),
             storedKey(event.pair.workspace))
        .arg(sideNumber(event.pair.side))
        .arg(event.pair.recordCode())
        .arg(event.pair.candidateCode());
}

std::optional<NotPairEvent> NotPairStore::parse(const QString& payload)
{
    const QStringList parts = payload.split(u'|');
    if (parts.size() != 5) return std::nullopt;
    NotPairEvent e;
    if (parts[0] == QLatin1String("reject"))
        e.action = NotPairEvent::Action::Add;
    else if (parts[0] == QLatin1String("unreject"))
        e.action = NotPairEvent::Action::Remove;
    else
        return std::nullopt;
    const std::optional<WorkspaceKind> workspace = workspaceKindFromStoredKey(parts[1]);
    if (!workspace) return std::nullopt;
    e.pair.workspace = *workspace;
    if (parts[2] == QLatin1String("3"))
        e.pair.side = Side::Billing;
    else if (parts[2] == QLatin1String("4"))
        e.pair.side = Side::Logistics;
    else
        return std::nullopt;
    bool ok = false, okCandidate = false;
    const int code = parts[3].toInt(&ok), candidate = parts[4].toInt(&okCandidate);
    if (!ok || !okCandidate) return std::nullopt;
    e.pair.code3 = e.pair.side == Side::Billing ? code : candidate;
    e.pair.code4 = e.pair.side == Side::Billing ? candidate : code;
    e.own = false;
    return e;
}

void NotPairStore::notify(SqlExecutor& session, const NotPairEvent& event)
{
    session.execute(QStringLiteral("SELECT pg_notify($1, $2)"),
                    {QByteArray(DecisionStore::kChannel), payload(event).toLatin1()});
}
