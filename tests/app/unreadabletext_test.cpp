// A stored character that the Windows-1250 connection cannot carry: the refresh cycle names
// the records that hold one, loads every other list, and reports once.

#include "db/TZQuery.h"
#include "support/TestDatabase.h"
#include "support/WindowFixture.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// Plants one unreadable name in each of two tables: õ (U+00F5) in partner_3 kod 2 and û (U+00FB)
// in tetel_3 kod 7. Windows-1250 has ő and ű at the bytes F5 and FB, where Latin-1 has õ and û, so
// the ö, é and ű of the other rows pass.
void seed(const TestDatabase& db)
{
    db.exec(QStringLiteral("INSERT INTO partner_3 VALUES (1, 'Alma'), (2, 'Kõrte'), (3, 'Szilva');"
                           "INSERT INTO partner_4 VALUES (11, 'Alma'), (12, 'Körte');"
                           "INSERT INTO partner_kodok VALUES (3, 'Szilva', 0, NULL);"
                           "INSERT INTO tetel_3 VALUES (7, 'Tû', 'db'), (8, 'Cérna', 'db');"
                           "INSERT INTO tetel_4 VALUES (17, 'Tű', 'db');"
                           "INSERT INTO tetel_kodok VALUES (9, 'Gomb', 'db', 0, NULL, NULL)"));
}

TEST(UnreadableText, TheCycleNamesTheRecordsAndLoadsTheOtherLists)
{
    TestDatabase db;
    seed(db);
    WindowFixture w(db);

    // Both bad records must share one message; the assertion also stops the test before first() is
    // called on an empty list.
    ASSERT_EQ(w.failures().size(), 1) << w.failures().join(u'\n').toStdString();
    const QString message = w.failures().first();
    EXPECT_TRUE(message.contains(QStringLiteral("tetel_3, kod 7: \u201E\u00FB\u201D (U+00FB)")))
        << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("partner_3, kod 2: \u201E\u00F5\u201D (U+00F5)")))
        << message.toStdString();
    // The readable Alma of partner_3 is not named. As a substring, "kod 1" also rules out the
    // codes 11, 12 and 17 of the other tables.
    EXPECT_FALSE(message.contains(QStringLiteral("kod 1"))) << message.toStdString();

    EXPECT_EQ(w.gridColumn("DBGrid3", "nev"), (QStringList{"Alma", "Körte"}));
    EXPECT_EQ(w.gridColumn("DBGrid1", "nev_3"), QStringList{"Szilva"});
    EXPECT_EQ(w.gridColumn("DBGrid_tetel_4", "nev"), QStringList{QStringLiteral("Tű")});
    EXPECT_EQ(w.gridColumn("DBGrid_tetel_kodok", "nev_3"), QStringList{"Gomb"});
    // One bad record keeps its whole list out: the readable Alma, Szilva and Cérna are not shown
    // either.
    EXPECT_TRUE(w.gridColumn("DBGrid2", "nev").isEmpty());
    EXPECT_TRUE(w.gridColumn("DBGrid_tetel_3", "nev").isEmpty());
    EXPECT_FALSE(w.form().ZQuery_partner_3->Active());
    EXPECT_FALSE(w.form().ZQuery_tetel_3->Active());
}

TEST(UnreadableText, AnyOtherFailureStillEndsTheCycle)
{
    TestDatabase db;
    seed(db);
    WindowFixture w(db);
    // Building the window has already reported the two seeded records; that message must not count
    // below.
    w.clearFailures();
    db.exec("ALTER TABLE tetel_4 RENAME TO tetel_4_elsewhere");
    w.refresh();

    // One box: the missing table, which ended the cycle, and the record found before it.
    ASSERT_EQ(w.failures().size(), 1) << w.failures().join(u'\n').toStdString();
    const QString message = w.failures().first();
    EXPECT_TRUE(message.contains("tetel_4")) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("tetel_3, kod 7"))) << message.toStdString();
    EXPECT_FALSE(message.contains(QStringLiteral("partner_3"))) << message.toStdString();
    EXPECT_TRUE(w.form().ZQuery_tetel_kodok->Active());
    // partner_4 is readable, so its closed query shows that the cycle stopped before reaching it.
    for (TZQuery* q :
         {w.form().ZQuery_tetel_4, w.form().ZQuery_partner, w.form().ZQuery_partner_3, w.form().ZQuery_partner_4})
        EXPECT_FALSE(q->Active()) << q->objectName().toStdString();
}

} // namespace
