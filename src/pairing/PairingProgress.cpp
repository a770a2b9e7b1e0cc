#include "pairing/PairingProgress.h"

#include "db/BackgroundSession.h"
#include "pairing/WorkspaceTables.h"

QString PairingProgress::caption() const
{
    if (!known) return QStringLiteral("párosítva: ?");
    return QStringLiteral("párosítva: %1 / %2 (%3%)").arg(paired).arg(total).arg(percent());
}

PairingProgress PairingProgress::count(BackgroundSession& session, const WorkspaceTables& t)
{
    // A record is in a complete pair when a mapping row names its code together
    // with a present code of the other side (neither 0 nor NULL).
    const QString sql =
        QStringLiteral("SELECT count(*) FILTER (WHERE EXISTS (SELECT 1 FROM %2 m WHERE m.%3 = s.kod AND m.%4 <> 0)), "
                       "count(*) FROM %1 s WHERE s.kod <> 0")
            .arg(t.billing, t.mapping, t.code3, t.code4);
    PairingProgress p;
    session.each(sql, [&](const BackgroundRow& r) {
        p.paired = r.integer(0);
        p.total = r.integer(1);
        p.known = true;
    });
    return p;
}
