/*
 * Writes rows through a TZQuery and then reads the tables back directly to see which stored row
 * was touched. The StaleRow cases swap the stored row after the grid was filled and expect both
 * delete and update to be refused. The RowWriting tests cover identical rows and a table with a
 * key, and LegacyRow repeats an edit and a delete over bytes that have no readable character.
 * Table contents are compared as flattened strings, one per row.
 */
#include "db/DbTestFixture.h"
#include "db/Errors.h"

#include "support/ErrorOf.h"

#include <gtest/gtest.h>

using dbtest::ConnectedTest;

namespace {

// Compared in full, so a change to the program's wording has to be repeated here.
const QString kStale = QStringLiteral("A sort közben valaki más módosította vagy törölte; frissítse a listát.");

QStringList flat(const QList<QStringList>& rows)
{
    // A row of 1, Alma and NULL becomes "1|Alma|<NULL>"; the NULL marker already comes from
    // db.rows.
    QStringList out;
    for (const QStringList& r : rows) out << r.join(u'|');
    return out;
}

// A table, the list over it, and a row that another operator puts where the shown row was.
struct StaleCase {
    // Becomes part of the generated test name, where GoogleTest accepts only letters, digits and
    // underscores.
    const char* label;
    QString table;
    QString firstRow;  // VALUES text of the row the grid shows
    QString secondRow; // VALUES text of the row stored after it was deleted
    QStringList sql;
    QString field; // the field an edit changes
};

void PrintTo(const StaleCase& c, std::ostream* os)
{
    *os << c.label;
}

class StaleRow : public ConnectedTest, public ::testing::WithParamInterface<StaleCase> {
protected:
    // Deletes the shown row behind the grid's back, vacuums, and stores the other row in
    // the same physical place.
    void replaceBehindTheGrid()
    {
        const StaleCase& c = GetParam();
        // ctid is the row's physical address in the table. VACUUM has to run between the delete
        // and the insert, because until then the dead row keeps its slot and the new row gets
        // another address.
        const QString oldSlot = db.scalar("SELECT ctid FROM " + c.table);
        db.exec("DELETE FROM " + c.table);
        db.exec("VACUUM " + c.table);
        db.exec(QStringLiteral("INSERT INTO %1 VALUES %2").arg(c.table, c.secondRow));
        // With a different ctid the case would prove little: a write that goes by the address
        // alone would simply miss, instead of hitting the wrong row.
        ASSERT_EQ(db.scalar("SELECT ctid FROM " + c.table), oldSlot) << "the slot was not reused";
    }
};

TEST_P(StaleRow, DeleteAndUpdateOfAReplacedRowAreRefused)
{
    const StaleCase& c = GetParam();
    db.exec(QStringLiteral("INSERT INTO %1 VALUES %2").arg(c.table, c.firstRow));
    TZQuery q;
    attach(q, c.sql);
    q.Open();
    ASSERT_EQ(q.RecordCount(), 1);
    replaceBehindTheGrid();
    // Taken after the swap, so equality below means that neither refused write changed the other
    // operator's row.
    const QStringList stored = flat(db.rows("SELECT * FROM " + c.table));

    EXPECT_EQ(testsupport::errorOf<EDatabaseError>([&] { q.DeleteCurrent(); }), kStale);
    EXPECT_EQ(flat(db.rows("SELECT * FROM " + c.table)), stored);
    EXPECT_EQ(q.RecordCount(), 1) << "the refused row stays in the grid";

    // The edit can use the same grid row because the refused delete left it in place.
    q.SetField(c.field, QStringLiteral("átírva"));
    EXPECT_EQ(testsupport::errorOf<EDatabaseError>([&] { q.Post(); }), kStale);
    EXPECT_EQ(flat(db.rows("SELECT * FROM " + c.table)), stored);
    // A refusal must also end whatever transaction the write had opened.
    EXPECT_FALSE(connection.inTransaction());
}

// In keyed_same_key both rows have key 1, so a match on the key alone would overwrite 'Körte'; the
// old values have to be compared too. In aliased_columns the field nev stands for the column
// lang_0000040e, so the write has to get back from alias to column.
const StaleCase kStaleCases[] = {
    {"keyless",
     "tetel_kodok",
     "(1, 'Alma', 'db', 2, 'Alma', 'db')",
     "(7, 'Körte', 'kg', 8, 'Körte', 'kg')",
     {"SELECT kod_3, nev_3, tipus_3, kod_4, nev_4 , tipus_4", "   FROM tetel_kodok"},
     "nev_3"},
    {"keyed_same_key", "partner_3", "(1, 'Alma')", "(1, 'Körte')", {"SELECT kod, nev", "   FROM partner_3"}, "nev"},
    {"aliased_columns",
     "tetel_3",
     "(1, 'Alma', 'db')",
     "(1, 'Körte', 'kg')",
     {"SELECT tetel_3.kod, tetel_3.lang_0000040e as nev, tetel_3.sor2 as tipus", "   FROM tetel_3"},
     "nev"},
};

INSTANTIATE_TEST_SUITE_P(Tables, StaleRow, ::testing::ValuesIn(kStaleCases),
                         [](const ::testing::TestParamInfo<StaleCase>& info) { return std::string(info.param.label); });

class RowWriting : public ConnectedTest {};

TEST_F(RowWriting, OneOfIdenticalTwinsIsDeletedAndTheOtherStays)
{
    // The twins agree in each column, so only their physical place tells them apart.
    db.exec("INSERT INTO tetel_3 VALUES (1, 'Alma', NULL), (1, 'Alma', NULL), (2, 'Barack', 'kg')");
    TZQuery q;
    attach(q, {"SELECT tetel_3.kod, tetel_3.lang_0000040e as nev, tetel_3.sor2 as tipus", "   FROM tetel_3",
               "ORDER BY 1"});
    q.Open();
    // Record numbers start at 0, so this is the second twin; 'Barack' is at 2.
    q.setRecNo(1);
    q.DeleteCurrent();
    EXPECT_EQ(flat(db.rows("SELECT * FROM tetel_3 ORDER BY 1")), (QStringList{"1|Alma|<NULL>", "2|Barack|kg"}));
    // The twin left in the grid is the one left in the table.
    q.setRecNo(0);
    q.SetField("tipus", "db");
    q.Post();
    EXPECT_EQ(flat(db.rows("SELECT * FROM tetel_3 ORDER BY 1")), (QStringList{"1|Alma|db", "2|Barack|kg"}));
    // PostgreSQL stores an updated row as a new version at a new ctid, so this delete cannot rely
    // on the address read at Open.
    q.DeleteCurrent();
    EXPECT_EQ(flat(db.rows("SELECT * FROM tetel_3 ORDER BY 1")), (QStringList{"2|Barack|kg"}));
}

TEST_F(RowWriting, AKeyedTableGoesByItsKey)
{
    // Two rows that only the key tells apart from what the list read.
    db.exec("INSERT INTO partner_3 VALUES (1, 'Alma'), (2, 'Alma')");
    TZQuery q;
    // The descending order makes kod 2 the current row after Open, so the edit must land on the
    // second 'Alma'.
    attach(q, {"SELECT partner_3.nev, partner_3.kod", "   FROM partner_3", "ORDER BY kod DESC"});
    q.Open();
    q.SetField("nev", "Alma kettő");
    q.Post();
    EXPECT_EQ(flat(db.rows("SELECT * FROM partner_3 ORDER BY 1")), (QStringList{"1|Alma", "2|Alma kettő"}));
    EXPECT_TRUE(q.lastStatement().contains("\"kod\" = $")) << q.lastStatement().constData();
    EXPECT_FALSE(q.lastStatement().contains("ctid")) << q.lastStatement().constData();
    q.DeleteCurrent();
    EXPECT_EQ(flat(db.rows("SELECT * FROM partner_3 ORDER BY 1")), (QStringList{"1|Alma"}));
}

TEST(LegacyRow, AnEditedRowKeepsItsUntouchedBytesAndIsFoundByThem)
{
    for (const char* encoding : {"SQL_ASCII", "WIN1250"}) {
        SCOPED_TRACE(encoding);
        testsupport::TestDatabase db{QString::fromLatin1(encoding)};
        // Sent raw, since these bytes have no character in WIN1250. The two rows are identical, so
        // the edit also has to pick just one.
        db.execRaw(
            "INSERT INTO tetel_kodok VALUES (1, 'A\x81', 't\x90', 2, 'B\x83', NULL), (1, 'A\x81', 't\x90', 2, 'B\x83', NULL)");
        TZConnection c;
        dbtest::pointAt(c, db);
        TZQuery q;
        q.setConnection(&c);
        q.SQL = QStringList{"SELECT kod_3, nev_3, tipus_3, kod_4, nev_4 , tipus_4", "   FROM tetel_kodok"};
        q.Open();
        // The replacement character no longer tells which byte was stored, so the row cannot be
        // found again by its displayed text.
        EXPECT_EQ(q.FieldAsString("nev_3"), QStringLiteral("A\uFFFD"));
        q.SetField("kod_4", 5);
        q.Post();
        // Converting to the database's own encoding leaves the bytes as they are, and hex makes
        // them comparable: 'A' and 0x81 give 4181.
        const QString bytes =
            QStringLiteral("SELECT kod_4, encode(convert_to(nev_3, getdatabaseencoding()), 'hex'), "
                           "encode(convert_to(tipus_3, getdatabaseencoding()), 'hex'), "
                           "encode(convert_to(nev_4, getdatabaseencoding()), 'hex') FROM tetel_kodok ORDER BY 1");
        EXPECT_EQ(flat(db.rows(bytes)), (QStringList{"2|4181|7490|4283", "5|4181|7490|4283"}));
        q.DeleteCurrent();
        EXPECT_EQ(flat(db.rows(bytes)), (QStringList{"2|4181|7490|4283"}));
        // Text the operator types must fit the code page.
        EXPECT_THROW(q.SetField("nev_3", QStringLiteral("A\uFFFD")), EEncodingError);
    }
}

} // namespace
