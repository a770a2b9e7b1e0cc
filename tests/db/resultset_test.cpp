// Typed reads of a result's values: what each gives for a value and for NULL.

#include "DbTestFixture.h"

#include "support/QStringPrint.h"

using namespace dbtest;

namespace {

class ResultSetTest : public ConnectedTest {};

TEST_F(ResultSetTest, TypedReadsOfValuesAndNulls)
{
    // Column by column: an integer, a big integer, a boolean, a text with accents, NULL.
    const ResultSet r = connection.execute(QStringLiteral("SELECT 42, -9000000000::bigint, true, 'Győr ÁÉŐ', NULL "
                                                          "UNION ALL SELECT 0, 0, false, '', NULL"));
    ASSERT_EQ(r.rows(), 2);
    EXPECT_EQ(r.integer(0, 0), 42);
    EXPECT_EQ(r.integer(0, 1), -9000000000LL);
    EXPECT_TRUE(r.boolean(0, 2));
    EXPECT_FALSE(r.boolean(1, 2));
    EXPECT_EQ(r.text(0, 3), QStringLiteral("Győr ÁÉŐ"));
    EXPECT_EQ(r.bytes(0, 3), std::optional<QByteArray>(QByteArray("Gy\xF5r \xC1\xC9\xD5")));
    EXPECT_EQ(r.bytes(1, 3), std::optional<QByteArray>(QByteArray()));
    // NULL: 0, false, "", nullopt.
    EXPECT_EQ(r.integer(0, 4), 0);
    EXPECT_FALSE(r.boolean(0, 4));
    EXPECT_EQ(r.text(0, 4), QString());
    EXPECT_EQ(r.bytes(0, 4), std::nullopt);
}

} // namespace
