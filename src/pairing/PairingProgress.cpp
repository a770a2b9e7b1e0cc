#include "pairing/PairingProgress.h"

#include "db/BackgroundSession.h"
#include "pairing/DecisionKind.h"
#include "pairing/Side.h"
#include "pairing/WorkspaceTables.h"

namespace {

QString sideDetails(const QString& side, const SideProgress& p, bool decisions)
{
    if (!decisions)
        return QStringLiteral("%1: eldöntve %2 / %3 (párosítva %4)")
            .arg(side)
            .arg(p.decided)
            .arg(p.total)
            .arg(p.paired);
    return QStringLiteral("%1: eldöntve %2 / %3 (párosítva %4, nincs párja %5), később %6")
        .arg(side)
        .arg(p.decided)
        .arg(p.total)
        .arg(p.paired)
        .arg(p.noCounterpart)
        .arg(p.later);
}

// The counts of one side's records s with a present code, in the order of SideProgress: one pass
// over the source table, joined to the set of codes in a complete pair and to the side's
// decisions (hash joins: a correlated look-up per record costs three times as much at a million).
QString sideCounts(WorkspaceKind workspace, Side side, const WorkspaceTables& t, bool decisions)
{
    const bool billing = side == Side::Billing;
    // A record is in a complete pair when a mapping row names its code together with a
    // present code of the other side (neither 0 nor NULL).
    const QString paired = QStringLiteral("LEFT JOIN (SELECT DISTINCT m.%2 AS kod FROM %1 m WHERE m.%3 <> 0) p "
                                          "ON p.kod = s.kod")
                               .arg(t.mapping, billing ? t.code3 : t.code4, billing ? t.code4 : t.code3);
    const QString source = billing ? t.billing : t.logistics;
    if (!decisions)
        return QStringLiteral("SELECT count(*), count(p.kod), count(p.kod), 0, 0 FROM %1 s %2 WHERE s.kod <> 0")
            .arg(source, paired);
    // One decision per record at most: the table's key is the workspace, the side and the code.
    return QStringLiteral("SELECT count(*), count(*) FILTER (WHERE p.kod IS NOT NULL OR d.dontes = '%1'), "
                          "count(p.kod), count(*) FILTER (WHERE d.dontes = '%1'), "
                          "count(*) FILTER (WHERE d.dontes = '%2' AND p.kod IS NULL) "
                          "FROM %3 s %4 LEFT JOIN %5 d ON d.munkater = '%6' AND d.oldal = %7 AND d.kod = s.kod "
                          "WHERE s.kod <> 0")
        .arg(storedKey(DecisionKind::NoCounterpart), storedKey(DecisionKind::Later), source, paired,
             QLatin1String(kDecisionTable), storedKey(workspace))
        .arg(sideNumber(side));
}

} // namespace

QString PairingProgress::caption() const
{
    if (!known) return QStringLiteral("eldöntve: ?");
    return QStringLiteral("eldöntve: %1 / %2 (%3%)").arg(billing.decided).arg(billing.total).arg(percent());
}

QString PairingProgress::details() const
{
    if (!known) return {};
    QString text = sideDetails(QStringLiteral("számlázó"), billing, decisions) + u'\n' +
                   sideDetails(QStringLiteral("logisztika"), logistics, decisions);
    if (!decisions)
        text += QStringLiteral("\nAz adatbázisban nincs döntéstábla (parositas_dontes), ezért eldöntöttnek csak a "
                               "párosított rekordok számítanak. Döntéstáblát az adatbázis gazdája a "
                               "tools/prepare-database.sh futtatásával hoz létre.");
    return text;
}

PairingProgress PairingProgress::count(BackgroundSession& session, WorkspaceKind workspace, const WorkspaceTables& t)
{
    PairingProgress p;
    p.decisions = session.tableAllows(QLatin1String(kDecisionTable), QStringLiteral("SELECT"));
    for (Side side : kBothSides) {
        SideProgress& s = side == Side::Billing ? p.billing : p.logistics;
        session.each(sideCounts(workspace, side, t, p.decisions), [&](const BackgroundRow& r) {
            s.total = r.integer(0);
            s.decided = r.integer(1);
            s.paired = r.integer(2);
            s.noCounterpart = r.integer(3);
            s.later = r.integer(4);
        });
    }
    p.known = true;
    return p;
}
