// The rows of a list without a server: a result made here, seen through the rows changed or
// added, the one edited row and the values to write.

#include "support/QStringPrint.h"

#include "db/Errors.h"
#include "db/RowOverlay.h"
#include "db/Win1250.h"

#include <gtest/gtest.h>

namespace {

// A value as the server sends it.
SqlParam v(const QString& text)
{
    return win1250::encode(text);
}

const SqlParam kUndefinedByte = QByteArray("K\x81rte");

// Three stored rows of (kod, nev); the second name holds 0x81, which Windows-1250 leaves undefined.
class RowOverlayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        rows.reset(ResultSet::made({QStringLiteral("kod"), QStringLiteral("nev")},
                                   {{v("1"), v("Alma")}, {v("2"), kUndefinedByte}, {v("3"), std::nullopt}}),
                   {0, 1});
    }

    QStringList names() const
    {
        QStringList out;
        for (int r = 0; r < rows.count(); ++r) out << rows.value(r, 1).value_or(QStringLiteral("<NULL>"));
        return out;
    }

    RowOverlay rows;
    const std::vector<FieldDef> fields{FieldDef{QStringLiteral("kod"), FieldKind::Integer, 0, true},
                                       FieldDef{QStringLiteral("nev"), FieldKind::String, 0, false}};
};

TEST_F(RowOverlayTest, StoredRowsReadAsSentAndShowAnUndefinedByteAsReplacement)
{
    EXPECT_EQ(rows.count(), 3);
    EXPECT_EQ(names(), (QStringList{QStringLiteral("Alma"), QStringLiteral("K\uFFFDrte"), QStringLiteral("<NULL>")}));
    EXPECT_EQ(rows.bytes(1, 1), kUndefinedByte) << "the value itself stays as stored";
    EXPECT_TRUE(rows.isNull(2, 1));
    EXPECT_FALSE(rows.isNull(2, 0));
    EXPECT_EQ(rows.mode(), RowOverlay::Mode::None);
}

TEST_F(RowOverlayTest, AnyRowReadsAsAnIntegerNullAsZeroAndATextThatIsNoNumberRaises)
{
    EXPECT_EQ(rows.integer(0, 0), 1);
    EXPECT_EQ(rows.integer(2, 0), 3);
    EXPECT_EQ(rows.integer(2, 1), 0) << "NULL";
    rows.beginEdit(1);
    rows.keepTyped(0, QStringLiteral(" 42 "));
    EXPECT_EQ(rows.integer(1, 0), 42) << "the typed text, as the grid shows it";
    EXPECT_THROW(rows.integer(0, 1), EDatabaseError);
}

// findInteger finds the row integer() reads as the value, whether the value comes from the
// result's bytes or from a row changed or added here, and a text that is no number as none.
TEST_F(RowOverlayTest, FindIntegerFindsTheRowIntegerReadsAsTheValue)
{
    rows.reset(ResultSet::made({QStringLiteral("kod"), QStringLiteral("nev")}, {{v("7"), v("Alma")},
                                                                                {v(" 12 "), v("Birs")},
                                                                                {std::nullopt, v("Cseresznye")},
                                                                                {v("x5"), v("Dió")},
                                                                                {v("4294967303"), v("Eper")},
                                                                                {v("12"), v("Füge")}}),
               {0, 1});
    rows.beginEdit(0);
    rows.keepTyped(0, QStringLiteral("30"));
    struct Case {
        long long value;
        int row;
    };
    const Case cases[] = {
        {7, -1},          // row 0 reads as typed now
        {30, 0},          // the typed text
        {12, 1},          // spaces around, the first of two
        {0, 2},           // NULL reads as 0
        {5, -1},          // "x5" is no number
        {4294967303, -1}, // beyond an int, as integer() would not read it
        {99, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rows.findInteger(0, c.value), c.row) << c.value;
        if (c.row >= 0) {
            EXPECT_EQ(rows.integer(c.row, 0), c.value) << c.value;
        }
    }
    rows.cancelEdit();
    rows.beginInsert(0);
    rows.store(0, v("55"));
    EXPECT_EQ(rows.findInteger(0, 55), 0) << "a new row";
    EXPECT_EQ(rows.findInteger(0, 7), 1) << "the rows after it moved one down";
}

TEST_F(RowOverlayTest, AnEditedRowDiffersOnlyWhileItHoldsAnotherValue)
{
    rows.beginEdit(1);
    EXPECT_EQ(rows.mode(), RowOverlay::Mode::Edit);
    EXPECT_FALSE(rows.editedRowDiffers()) << "opened for a change, nothing changed";
    rows.store(1, v("Körte"));
    EXPECT_TRUE(rows.editedRowDiffers());
    EXPECT_EQ(rows.storedBytes(1, 1), kUndefinedByte) << "the stored value is what locates the row";
    rows.store(1, kUndefinedByte);
    EXPECT_FALSE(rows.editedRowDiffers()) << "given back as stored";

    rows.store(1, v("Körte"));
    EXPECT_EQ(rows.cancelEdit(), 1);
    EXPECT_EQ(rows.bytes(1, 1), kUndefinedByte);
    EXPECT_EQ(rows.mode(), RowOverlay::Mode::None);
}

TEST_F(RowOverlayTest, AWrittenRowShowsItsStoredValuesAndLocatesByThemAfterwards)
{
    rows.beginEdit(0);
    rows.store(1, v("Alma javítva"));
    // The server may store it otherwise (a trigger, a fixed size): what it returns is shown.
    EXPECT_EQ(rows.finishEdit({v("1"), v("Alma javítv")}), 0);
    EXPECT_EQ(rows.mode(), RowOverlay::Mode::None);
    EXPECT_EQ(rows.bytes(0, 1), v("Alma javítv"));
    EXPECT_EQ(rows.storedBytes(0, 1), v("Alma javítv"));
    EXPECT_EQ(rows.count(), 3);
}

TEST_F(RowOverlayTest, ANewRowComesBeforeTheCurrentOneAndGoesWhenTakenBack)
{
    rows.beginInsert(1);
    EXPECT_EQ(rows.mode(), RowOverlay::Mode::Insert);
    EXPECT_EQ(rows.editRow(), 1);
    EXPECT_EQ(rows.count(), 4);
    EXPECT_TRUE(rows.isNull(1, 0));
    EXPECT_FALSE(rows.editedRowDiffers()) << "an empty new row is dropped, not written";
    rows.store(1, v("Új"));
    EXPECT_TRUE(rows.editedRowDiffers());
    EXPECT_EQ(names()[1], QStringLiteral("Új"));
    EXPECT_FALSE(rows.storedBytes(1, 1).has_value()) << "a new row has no stored values";

    EXPECT_EQ(rows.cancelEdit(), 1);
    EXPECT_EQ(rows.count(), 3);
    EXPECT_EQ(names(), (QStringList{QStringLiteral("Alma"), QStringLiteral("K\uFFFDrte"), QStringLiteral("<NULL>")}));
}

TEST_F(RowOverlayTest, TypedTextIsShownAsTypedAndRefusedOnlyWhenWritten)
{
    rows.beginEdit(0);
    rows.keepTyped(0, QStringLiteral("abc"));
    EXPECT_EQ(rows.value(0, 0), QStringLiteral("abc"));
    EXPECT_EQ(rows.bytes(0, 0), v("1")) << "the value itself is untouched";
    EXPECT_TRUE(rows.editedRowDiffers());
    // The server refuses "abc" for an integer; here it only travels as typed.
    EXPECT_EQ(rows.editedRow().toWrite(fields), (RowWriter::Values{v("abc"), v("Alma")}));

    rows.keepTyped(1, QStringLiteral("\u4e00"));
    EXPECT_THROW(rows.editedRow().toWrite(fields), EEncodingError) << "no byte of the code page for it";
    // A value stored in the field replaces the typed text.
    rows.store(1, v("Alma"));
    rows.store(0, v("4"));
    EXPECT_FALSE(rows.editedRow().typed[0].has_value());
    EXPECT_EQ(rows.editedRow().toWrite(fields), (RowWriter::Values{v("4"), v("Alma")}));
}

TEST_F(RowOverlayTest, ARequiredFieldWithoutAValueIsRefusedBeforeAnythingIsSent)
{
    rows.beginInsert(0);
    rows.store(1, v("Új"));
    try {
        (void)rows.editedRow().toWrite(fields);
        ADD_FAILURE() << "written without its code";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("A(z) 'kod' mezőnek értéket kell adni"));
    }
    rows.keepTyped(0, QStringLiteral("5"));
    EXPECT_EQ(rows.editedRow().toWrite(fields), (RowWriter::Values{v("5"), v("Új")}));
}

TEST_F(RowOverlayTest, TheRowOfGivenValuesIsTakenOutAndShownOnTop)
{
    struct Case {
        const char* name;
        std::vector<std::pair<int, SqlParam>> values;
        QStringList namesAfter; // with the row put back on top
    };
    const Case cases[] = {
        {"a stored row", {{0, v("3")}}, {"<NULL>", "Alma", "K\uFFFDrte"}},
        {"matched by its stored bytes", {{1, kUndefinedByte}}, {"K\uFFFDrte", "Alma", "<NULL>"}},
        {"matched by NULL", {{0, v("3")}, {1, std::nullopt}}, {"<NULL>", "Alma", "K\uFFFDrte"}},
        // The statement's filter leaves it out: it is shown all the same, made of the values.
        {"not in the result", {{0, v("9")}, {1, v("Szilva")}}, {"Szilva", "Alma", "K\uFFFDrte", "<NULL>"}},
    };
    for (const Case& c : cases) {
        SetUp();
        RowOverlay::Row top = rows.takeStoredRow(c.values);
        rows.insertStored(0, std::move(top));
        EXPECT_EQ(names(), c.namesAfter) << c.name;
        EXPECT_EQ(rows.storedBytes(0, 0), rows.bytes(0, 0)) << c.name << ": shown as stored";
    }
}

TEST_F(RowOverlayTest, ADeletedRowLeavesTheOthersInOrder)
{
    rows.removeRow(0);
    EXPECT_EQ(names(), (QStringList{QStringLiteral("K\uFFFDrte"), QStringLiteral("<NULL>")}));
    rows.beginEdit(1);
    rows.store(1, v("Birs"));
    EXPECT_EQ(rows.finishEdit({v("3"), v("Birs")}), 1);
    EXPECT_EQ(names(), (QStringList{QStringLiteral("K\uFFFDrte"), QStringLiteral("Birs")}));
}

} // namespace
