/*
 * Seeds two partner_3 rows and one partner_4 row, then checks that building the window is enough
 * to fill a grid, accents intact, and to set the counters.
 */
#include "support/TestDatabase.h"
#include "support/WindowFixture.h"

#include <gtest/gtest.h>

using namespace testsupport;

TEST(WindowSmoke, FirstCycleFillsTheGrids)
{
    TestDatabase db;
    db.exec(QStringLiteral("INSERT INTO partner_3 VALUES (1, 'Árvíztűrő Kft.'), (2, 'Bőrös Bt.');"
                           "INSERT INTO partner_4 VALUES (10, 'Árvíztűrő Kft');"));
    WindowFixture w(db);
    EXPECT_TRUE(w.failures().isEmpty()) << w.failures().join('\n').toStdString();
    EXPECT_EQ(w.gridColumn(QStringLiteral("DBGrid2"), QStringLiteral("nev")),
              (QStringList{QStringLiteral("Árvíztűrő Kft."), QStringLiteral("Bőrös Bt.")}));
    EXPECT_EQ(w.label(QStringLiteral("Label_t3")), QStringLiteral("2"));
    EXPECT_EQ(w.label(QStringLiteral("Label_t4")), QStringLiteral("1"));
    // Stays 0 although two names differ only by the final dot: no partner_kodok row was seeded.
    EXPECT_EQ(w.label(QStringLiteral("Label_t3_t4")), QStringLiteral("0"));
}
