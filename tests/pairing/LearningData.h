#pragma once
// Partner records for the learning tests: firms whose two sides no sure-pair key makes equal,
// and their pairs stored as an operator stores them by hand.

#include "support/TestDatabase.h"

namespace pairingtest {

// Billing firm g and logistics firm 1000 + g for g = 1..count, the same firm in other letters
// and another company form (Kft. / BT).
inline void seedFirms(const testsupport::TestDatabase& db, int count)
{
    db.exec(
        QStringLiteral(
            "INSERT INTO partner_3 SELECT g, (ARRAY['Építő','Kertész','Fuvarozó','Szerviz','Pék'])[1 + g % 5] || ' ' || "
            "(ARRAY['Alfa','Béta','Gamma','Delta','Omega','Szigma','Kappa'])[1 + g % 7] || ' ' || g || ' Kft.' "
            "FROM generate_series(1, %1) g;"
            "INSERT INTO partner_4 SELECT 1000 + g, upper((ARRAY['Epito','Kertesz','Fuvarozo','Szerviz','Pek'])[1 + g % 5]) || ' ' || "
            "upper((ARRAY['Alfa','Beta','Gamma','Delta','Omega','Szigma','Kappa'])[1 + g % 7]) || ' ' || g || ' BT' "
            "FROM generate_series(1, %1) g")
            .arg(count));
}

// The pairs g = from..to stored as the operator stored them by hand.
inline void storePairs(const testsupport::TestDatabase& db, int from, int to)
{
    db.exec(
        QStringLiteral("INSERT INTO partner_kodok (partner_kod_3, nev_3, partner_kod_4, nev_4) "
                       "SELECT b.kod, b.nev, l.kod, l.nev FROM partner_3 b JOIN partner_4 l ON l.kod = 1000 + b.kod "
                       "WHERE b.kod BETWEEN %1 AND %2")
            .arg(from)
            .arg(to));
}

} // namespace pairingtest
