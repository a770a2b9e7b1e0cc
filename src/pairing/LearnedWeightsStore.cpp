#include "pairing/LearnedWeightsStore.h"

#include "db/BackgroundSession.h"
#include "db/SqlValues.h"
#include "pairing/PairingJournal.h"

namespace {

std::optional<QByteArray> latin1(const QString& text)
{
    return text.toLatin1();
}

} // namespace

LearnedWeightsStore::Access LearnedWeightsStore::access(BackgroundSession& session)
{
    const QString table = QLatin1String(kWeightsTable);
    if (!session.tableAllows(table, QStringLiteral("SELECT"))) return Access::None;
    return session.tableAllows(table, QStringLiteral("INSERT, UPDATE, DELETE")) ? Access::ReadWrite : Access::Read;
}

std::optional<KeptWeights> LearnedWeightsStore::read(BackgroundSession& session, WorkspaceKind workspace)
{
    std::optional<KeptWeights> out;
    // The object travels as UTF-8 bytes: whatever it holds, no character has to fit the
    // session's code page.
    session.each(QStringLiteral("SELECT convert_to(w.sulyok::text, 'UTF8'), w.peldak, "
                                "(extract(epoch FROM w.ido) * 1000)::bigint FROM %1 w "
                                "WHERE w.munkater = $1::text AND w.verzio = $2::text")
                     .arg(QLatin1String(kWeightsTable)),
                 {latin1(storedKey(workspace)), latin1(RankingWeights::comparisonsVersion())},
                 [&](const BackgroundRow& r) {
                     std::optional<RankingWeights> w = RankingWeights::fromJson(r.bytea(0).value_or(QByteArray()));
                     if (!w) return;
                     w->examples = int(r.integer(1));
                     out = KeptWeights{*w, r.integer(2)};
                 });
    return out;
}

void LearnedWeightsStore::write(BackgroundSession& session, WorkspaceKind workspace, const RankingWeights& weights)
{
    const std::optional<QByteArray> key = latin1(storedKey(workspace));
    const std::optional<QByteArray> version = latin1(RankingWeights::comparisonsVersion());
    if (weights.origin != RankingWeights::Origin::Learned) {
        session.execute(QStringLiteral("DELETE FROM %1 WHERE munkater = $1::text AND verzio = $2::text")
                            .arg(QLatin1String(kWeightsTable)),
                        {key, version});
        return;
    }
    session.execute(
        QStringLiteral(
            "INSERT INTO %1 AS w (munkater, verzio, sulyok, peldak, os_felhasznalo) "
            "VALUES ($1::text, $2::text, $3::jsonb, $4::integer, convert_from($5::bytea, 'UTF8')) "
            "ON CONFLICT (munkater, verzio) DO UPDATE SET sulyok = EXCLUDED.sulyok, peldak = EXCLUDED.peldak, "
            "ido = EXCLUDED.ido, db_felhasznalo = EXCLUDED.db_felhasznalo, "
            "os_felhasznalo = EXCLUDED.os_felhasznalo")
            .arg(QLatin1String(kWeightsTable)),
        {key, version, weights.toJson(), QByteArray::number(std::max(weights.examples, 0)),
         sqlvalue::bytea(PairingJournal::osUser().toUtf8())});
}
