#include "db/DbTestFixture.h"
#include "db/Errors.h"
#include "pairing/QueryTemplates.h"
#include "support/ErrorOf.h"

#include <gtest/gtest.h>

using dbtest::ConnectedTest;
using dbtest::partnerMapFields;
using dbtest::partnerSourceFields;

namespace {

using testsupport::errorOf;

class Query : public ConnectedTest {};

TEST_F(Query, TemplateLinesAreJoinedAndWrittenByIndex)
{
    TZQuery q;
    attach(q, templates::partner3());
    // The last line gets a line break as well, hence the one added after the join.
    EXPECT_EQ(q.statementText(), templates::partner3().join('\n') + '\n');

    q.setLine(10, "    AND (partner_3.kod > 5)");
    q.setLine(13, "ORDER BY 1");
    EXPECT_EQ(q.SQL[10], "    AND (partner_3.kod > 5)");
    EXPECT_EQ(q.SQL.size(), 14);

    // 14 is one past the end: setLine refuses it instead of appending.
    const std::pair<int, const char*> outside[] = {{14, "List index out of bounds (14)"},
                                                   {17, "List index out of bounds (17)"},
                                                   {-1, "List index out of bounds (-1)"}};
    for (const auto& [index, message] : outside) {
        EXPECT_EQ(errorOf<EListError>([&] { q.setLine(index, "x"); }), message);
    }
    EXPECT_EQ(q.SQL.size(), 14);
}

TEST_F(Query, OpenRaisesItsEventsInOrderAndMovesTheCurrentRow)
{
    db.exec("INSERT INTO partner_3 VALUES (1, 'Alma'), (2, 'Barack'), (3, 'Citrom')");
    TZQuery q;
    attach(q, templates::partner3());
    q.setFieldDefs(partnerSourceFields());
    QStringList events;
    // This handler runs before the statement is put together, so the line it writes is already
    // part of this open. With upto = 2 it leaves two of the three rows.
    q.BeforeOpen = [&](TZQuery& self) {
        events << QStringLiteral("before-open active=%1").arg(self.Active());
        self.setLine(10, "    AND (partner_3.kod <= :upto)");
    };
    q.AfterOpen = [&](TZQuery& self) { events << QStringLiteral("after-open rows=%1").arg(self.RecordCount()); };
    q.AfterScroll = [&](TZQuery& self) { events << "after-scroll " + self.FieldAsString("nev"); };

    // The parameter is set before the line that uses it exists; BeforeOpen writes that line during
    // Open.
    q.setParam("upto", "2");
    q.Open();
    EXPECT_EQ(events, (QStringList{"before-open active=0", "after-open rows=2", "after-scroll Alma"}));
    // Row numbers start at 0.
    EXPECT_EQ(q.RecNo(), 0);

    events.clear();
    // Of the three calls only this one changes the row, so one event is expected.
    q.setRecNo(1);
    q.setRecNo(1); // not a move
    q.setRecNo(7); // no such row
    EXPECT_EQ(events, QStringList{"after-scroll Barack"});
    EXPECT_EQ(q.FieldAsInteger("kod"), 2);

    // Closing keeps the parameter and the handlers, so the next open gives the same two rows and
    // the same events.
    events.clear();
    q.Close();
    q.Open(); // already open after this; a second Open does nothing
    q.Open();
    EXPECT_EQ(events, (QStringList{"before-open active=0", "after-open rows=2", "after-scroll Alma"}));

    // An empty result: no after-scroll.
    events.clear();
    q.Close();
    q.setParam("upto", "0");
    q.Open();
    EXPECT_EQ(events, (QStringList{"before-open active=0", "after-open rows=0"}));
    // -1 stands for no current row, since 0 would be the first one.
    EXPECT_EQ(q.RecNo(), -1);
}

TEST_F(Query, ParametersAreBoundNeverPasted)
{
    db.exec("INSERT INTO partner_3 VALUES (1, 'O''Brien 100%'), (2, 'Obi')");
    TZQuery q;
    attach(q, templates::partner3());
    q.setLine(10, "    AND (UPPER(partner_3.nev) LIKE UPPER(:pattern))");
    // The typed text ends in a percent sign and one more is added, so the pattern ends in %%. Both
    // act as wildcards, which still matches the single % in the stored name, and UPPER on both
    // sides makes the case irrelevant.
    const QString typed = QStringLiteral("o'brien 100%");
    q.setParam("pattern", typed + '%');
    q.Open();
    EXPECT_EQ(q.RecordCount(), 1);
    EXPECT_EQ(q.FieldAsString("nev"), "O'Brien 100%");
    // The typed text must not show up in the statement: :pattern has become $1, and the value
    // travels separately as bytes.
    EXPECT_FALSE(q.lastStatement().contains("brien"));
    EXPECT_TRUE(q.lastStatement().contains("LIKE UPPER($1)"));
    ASSERT_EQ(q.lastParams().size(), 1u);
    EXPECT_EQ(*q.lastParams()[0], QByteArray("o'brien 100%%"));
}

TEST_F(Query, FieldReadsOnEmptyClosedAndNullRows)
{
    db.exec("INSERT INTO tetel_kodok VALUES (-5, NULL, 'db', NULL, 'Körte', NULL)");
    // partners has fixed field definitions; the other two take their fields from the result, which
    // is why they behave differently while closed.
    TZQuery partners, items, mapping;
    attach(partners, templates::partner3(), "ZQuery_partner_3");
    partners.setFieldDefs(partnerSourceFields());
    attach(items, templates::tetel3(), "ZQuery_tetel_3");
    attach(mapping, templates::tetelMap(), "ZQuery_tetel_kodok");

    // Fixed fields read as empty before the first open, when empty and after closing.
    auto expectEmpty = [](TZQuery& q) {
        EXPECT_EQ(q.FieldAsString("kod"), "");
        EXPECT_EQ(q.FieldAsInteger("kod"), 0);
        // An unknown name throws, so an empty answer here shows that NEV finds the field nev
        // regardless of case.
        EXPECT_EQ(q.FieldAsString("NEV"), "");
        EXPECT_EQ(q.RecordCount(), 0);
    };
    expectEmpty(partners);
    partners.Open();
    expectEmpty(partners);
    partners.Close();
    expectEmpty(partners);

    // Fields made from the result exist only while the query is open.
    EXPECT_THROW(items.FieldAsString("kod"), EDatabaseError);
    items.Open();
    // The table has no rows, but the result still describes its columns, so the fields exist and
    // read as empty.
    expectEmpty(items);
    EXPECT_EQ(items.fieldCount(), 3);
    EXPECT_EQ(items.field(0).name, "kod");
    EXPECT_EQ(items.field(0).kind, FieldKind::Integer);
    EXPECT_EQ(items.field(1).name, "nev");
    EXPECT_EQ(items.field(2).name, "tipus");
    items.Close();
    EXPECT_THROW(items.FieldAsInteger("kod"), EDatabaseError);
    EXPECT_EQ(items.fieldCount(), 0);

    // NULL reads as "" and 0; an integer as text is its decimal form.
    mapping.Open();
    EXPECT_EQ(mapping.RecordCount(), 1);
    EXPECT_EQ(mapping.FieldAsString("kod_3"), "-5");
    EXPECT_EQ(mapping.FieldAsInteger("kod_3"), -5);
    EXPECT_EQ(mapping.FieldAsString("nev_3"), "");
    EXPECT_EQ(mapping.FieldAsInteger("kod_4"), 0);
    EXPECT_EQ(mapping.FieldAsString("nev_4"), "Körte");
    // A wrong name is an error even on an open query, unlike a NULL, which reads as empty.
    EXPECT_THROW(mapping.FieldAsString("no_such_field"), EDatabaseError);
}

TEST_F(Query, FixedFieldsMustBeInTheResult)
{
    db.exec("INSERT INTO partner_3 VALUES (1, 'Alma')");
    TZQuery q;
    // The alias hides kod, so the result has no column of that name for the fixed field.
    attach(q, {"SELECT kod AS code, nev FROM partner_3"}, "ZQuery_partner_3");
    q.setFieldDefs(partnerSourceFields());
    int afterOpen = 0;
    q.AfterOpen = [&](TZQuery&) { ++afterOpen; };
    const QString message = errorOf<EDatabaseError>([&] { q.Open(); });
    EXPECT_TRUE(message.contains("kod")) << message.toStdString();
    // The statement itself is valid, so it is the field check that fails the open. The query must
    // end up closed, without AfterOpen, and its fixed fields must read as empty again.
    EXPECT_FALSE(q.Active());
    EXPECT_EQ(afterOpen, 0);
    EXPECT_EQ(q.FieldAsString("kod"), "");

    // Extra columns are fine; the fields are exactly the definitions.
    q.SQL = QStringList{"SELECT nev, 7 AS extra, kod FROM partner_3"};
    // Columns are matched by name, so the extra one standing between the two does no harm. The
    // result's 7 cannot be reached as a field.
    q.Open();
    EXPECT_EQ(q.fieldCount(), 2);
    EXPECT_EQ(q.FieldAsInteger("kod"), 1);
    EXPECT_EQ(q.FieldAsString("nev"), "Alma");
    EXPECT_THROW(q.FieldAsString("extra"), EDatabaseError);
}

TEST_F(Query, InsertPostWritesOneRowWithTheExactValues)
{
    db.exec("INSERT INTO partner_kodok VALUES (1, 'régi', 2, 'régi')");
    TZQuery q;
    attach(q, templates::partnerMap(), "ZQuery_partner");
    q.setFieldDefs(partnerMapFields());
    q.Open();
    ASSERT_EQ(q.RecordCount(), 1);
    int scrolls = 0;
    q.AfterScroll = [&](TZQuery&) { ++scrolls; };

    // The new row takes the place of the current one at index 0 and becomes current, which counts
    // as one scroll.
    q.Insert();
    EXPECT_EQ(q.state(), TZQuery::State::Insert);
    EXPECT_EQ(q.RecNo(), 0);
    EXPECT_EQ(scrolls, 1);
    EXPECT_EQ(q.FieldAsString("nev_3"), "");
    // A code can be given as a number or as text: 12 here and "34" below are both stored.
    q.SetField("partner_kod_3", 12);
    q.SetField("nev_3", "O'Brien & 100% Kft.");
    q.SetField("partner_kod_4", "34");
    // The quote, the wildcard and the SQL inside this value must arrive as plain characters. The
    // table being readable afterwards shows that none of it was executed.
    q.SetField("nev_4", "it's_%; DROP TABLE partner_kodok; --");
    q.Post();

    EXPECT_EQ(q.state(), TZQuery::State::Browse);
    EXPECT_EQ(q.RecordCount(), 2);
    // The posted row stays current, so reads go on without opening again.
    EXPECT_EQ(q.FieldAsInteger("partner_kod_3"), 12);
    EXPECT_TRUE(q.lastStatement().startsWith("INSERT INTO partner_kodok"));
    EXPECT_FALSE(q.lastStatement().contains("Brien"));
    // One parameter for each of the four fields set.
    EXPECT_EQ(q.lastParams().size(), 4u);
    const QList<QStringList> expected{{"1", "régi", "2", "régi"},
                                      {"12", "O'Brien & 100% Kft.", "34", "it's_%; DROP TABLE partner_kodok; --"}};
    EXPECT_EQ(db.rows("SELECT * FROM partner_kodok ORDER BY partner_kod_3"), expected);

    // A field left alone is stored as NULL.
    q.Insert();
    // Only this field is set; db.rows prints the three others as <NULL>, which keeps them apart
    // from empty strings.
    q.SetField("partner_kod_4", 99);
    q.Post();
    EXPECT_EQ(db.rows("SELECT * FROM partner_kodok WHERE partner_kod_4 = 99"),
              (QList<QStringList>{{"<NULL>", "<NULL>", "99", "<NULL>"}}));
    EXPECT_EQ(db.scalar("SELECT count(*) FROM partner_kodok"), "3");
    EXPECT_EQ(q.RecordCount(), 3); // the open result plus the posted rows

    // An integer field refuses text that is no number; nothing is written.
    q.Insert();
    EXPECT_THROW(q.SetField("partner_kod_3", "tizenkettő"), EDatabaseError);
    // The refused value does not end the insert, so the pending row has to be dropped before the
    // count is 3 again.
    q.Cancel();
    EXPECT_EQ(q.RecordCount(), 3);
    EXPECT_EQ(db.scalar("SELECT count(*) FROM partner_kodok"), "3");
}

TEST_F(Query, HungarianTextRoundTripsThroughTheServer)
{
    // Ő and ű are missing from Latin-1 but present in Windows-1250, as are the dash, the quotation
    // marks and the euro sign. A wrong conversion would damage them first.
    const QString names[] = {QStringLiteral("Ő ő Ű ű Á"), QStringLiteral("Árvíztűrő tükörfúrógép"),
                             QStringLiteral("ŐRÜLT ÍRÓ – „idézet” €")};
    TZQuery q;
    attach(q, templates::partnerMap(), "ZQuery_partner");
    q.setFieldDefs(partnerMapFields());
    q.Open();
    int code = 0;
    for (const QString& name : names) {
        q.Insert();
        // A code of its own for each name lets the check read back exactly the row just posted.
        q.SetField("partner_kod_3", ++code);
        q.SetField("nev_3", name);
        q.Post();
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT nev_3 FROM partner_kodok WHERE partner_kod_3 = %1").arg(code)),
                  name);
    }
    q.Close();
    // The second half sends the names as a parameter, so they must match on the server as well as
    // come back unchanged.
    q.setLine(3, "WHERE nev_3 = :name");
    for (const QString& name : names) {
        // Open does nothing on an open query, so without this the second name would still see the
        // rows of the first. Closing twice in the first round does no harm.
        q.Close();
        q.setParam("name", name);
        q.Open();
        ASSERT_EQ(q.RecordCount(), 1) << name.toStdString();
        EXPECT_EQ(q.FieldAsString("nev_3"), name);
    }
}

TEST_F(Query, TextWithoutAWindows1250FormIsNeverSent)
{
    struct Case {
        const char* label;
        QString text;
        QString named; // how the error names the character
    };
    const Case cases[] = {
        {"Cyrillic", QStringLiteral("Иван"), QStringLiteral("\u201EИ\u201D")},
        {"emoji", QStringLiteral("Kovács 😀"), QStringLiteral("\u201E😀\u201D")},
        {"Chinese", QStringLiteral("王"), QStringLiteral("\u201E王\u201D")},
    };
    TZQuery q;
    attach(q, templates::partnerMap(), "ZQuery_partner");
    q.setFieldDefs(partnerMapFields());
    q.Open();
    TZQuery exec;
    attach(exec, {});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Setting the field fails; the row is posted without it.
        q.Insert();
        const QString message = errorOf<EEncodingError>([&] { q.SetField("nev_3", c.text); });
        EXPECT_TRUE(message.contains(c.named)) << message.toStdString();
        q.Cancel();

        // A statement holding the text is refused before it is sent.
        exec.SQL = QStringList{QStringLiteral("INSERT INTO partner_kodok (nev_3) VALUES ('%1')").arg(c.text)};
        EXPECT_TRUE(errorOf<EEncodingError>([&] { exec.ExecSQL(); }).contains(c.named));

        // So is an open whose parameter holds it; the query stays closed.
        q.Close();
        q.setLine(3, "WHERE nev_3 = :name");
        q.setParam("name", c.text);
        EXPECT_TRUE(errorOf<EEncodingError>([&] { q.Open(); }).contains(c.named));
        EXPECT_FALSE(q.Active());
        q.setLine(3, "");
        q.Open();
    }
    EXPECT_EQ(db.scalar("SELECT count(*) FROM partner_kodok"), "0");
    EXPECT_TRUE(connection.Connected());
}

TEST_F(Query, FixedSizeStringFieldCutsLongerText)
{
    TZQuery q;
    attach(q, templates::partnerMap(), "ZQuery_partner");
    q.setFieldDefs(partnerMapFields());
    q.Open();
    // 499 letters and the Á make 500, so the cut falls between Á and B.
    const QString longName = QString(499, u'ő') + QStringLiteral("ÁB") + QString(100, u'x');
    q.Insert();
    q.SetField("partner_kod_3", 1);
    q.SetField("nev_3", longName);
    // The limit counts characters, not bytes: 500 times Ű is 1000 bytes in UTF-8 and must pass
    // uncut.
    q.SetField("nev_4", QString(500, u'Ű'));
    // The cut is made when the field is set, so it already shows before the row is posted.
    EXPECT_EQ(q.FieldAsString("nev_3"), longName.left(500));
    q.Post();
    EXPECT_EQ(db.scalar("SELECT nev_3 FROM partner_kodok"), QString(499, u'ő') + QStringLiteral("Á"));
    EXPECT_EQ(db.scalar("SELECT nev_4 FROM partner_kodok"), QString(500, u'Ű'));

    // Fields made from the result have no size limit.
    TZQuery items;
    attach(items, templates::tetelMap(), "ZQuery_tetel_kodok");
    items.Open();
    items.Insert();
    items.SetField("nev_3", QString(2000, u'a'));
    items.Post();
    EXPECT_EQ(db.scalar("SELECT length(nev_3) FROM tetel_kodok"), "2000");
}

TEST_F(Query, RequiredFixedFieldMustHaveAValue)
{
    TZQuery q;
    attach(q, {"SELECT kod, nev FROM partner_3"}, "ZQuery_partner_3");
    q.setFieldDefs(partnerSourceFields());
    q.Open();
    q.Insert();
    q.SetField("nev", "Alma");
    EXPECT_EQ(errorOf<EDatabaseError>([&] { q.Post(); }), "A(z) 'kod' mezőnek értéket kell adni");
    EXPECT_EQ(q.state(), TZQuery::State::Insert);
    q.SetField("kod", 1);
    q.Post();
    EXPECT_EQ(db.scalar("SELECT nev FROM partner_3 WHERE kod = 1"), "Alma");
}

TEST_F(Query, ExecSqlRunsAStatementWithoutAResult)
{
    db.exec("INSERT INTO partner_kodok (partner_kod_3) VALUES (5), (5), (6)");
    TZQuery q;
    attach(q, {"DELETE FROM partner_kodok WHERE partner_kod_3 = 5"});
    // Two of the three rows have code 5, so two are affected and one is left.
    q.ExecSQL();
    EXPECT_EQ(q.RowsAffected(), 2);
    EXPECT_FALSE(q.Active());
    EXPECT_EQ(db.scalar("SELECT count(*) FROM partner_kodok"), "1");

    q.SQL = QStringList{"DELETE FROM no_such_table"};
    // Written out instead of using errorOf because the SQL state is checked too; 42P01 is
    // PostgreSQL's code for an undefined table.
    try {
        q.ExecSQL();
        ADD_FAILURE() << "no error";
    } catch (const EZSQLException& e) {
        EXPECT_EQ(e.sqlState(), "42P01");
        EXPECT_TRUE(e.message().startsWith("SQL Error: ")) << e.message().toStdString();
    }
}

// ---- changing and deleting rows ---------------------------------------------------------

struct Located {
    // Becomes the end of the test's name, so it may hold letters, digits and underscores only.
    const char* label;
    // Must leave three rows: the tests rely on code 1 in the first and on code 3 in the last one
    // alone.
    QString setup;
    // Must sort by code, since the tests address rows by index. The second test also looks for the
    // table's name in this text.
    QStringList sql;
    QString field; // the field changed
    QString check; // all rows, sorted
};

// GoogleTest finds this by argument type and prints the label for a failing case; without it the
// struct would be shown as raw bytes.
void PrintTo(const Located& located, std::ostream* os)
{
    *os << located.label;
}

class RowLocation : public ConnectedTest, public ::testing::WithParamInterface<Located> {};

QStringList flat(const QList<QStringList>& rows)
{
    // One string per row lets filter count the rows that contain a given text in whichever column.
    QStringList out;
    for (const QStringList& r : rows) out << r.join(u'|');
    return out;
}

TEST_P(RowLocation, UpdateAndDeleteTouchExactlyTheCurrentRow)
{
    const Located& p = GetParam();
    db.exec(p.setup);
    TZQuery q;
    attach(q, p.sql);
    q.Open();
    ASSERT_EQ(q.RecordCount(), 3);

    // Change the first row: only it changes in the table.
    q.setRecNo(0);
    // Setting a field on a row that is only being browsed starts an edit by itself.
    q.SetField(p.field, "megváltozott");
    EXPECT_EQ(q.state(), TZQuery::State::Edit);
    q.Post();
    QStringList after = flat(db.rows(p.check));
    // In the table without a key the first two rows are identical, so a plain UPDATE by values
    // would change both and give 2 here.
    EXPECT_EQ(after.filter("megváltozott").size(), 1) << after.join(", ").toStdString();
    EXPECT_EQ(after.size(), 3);

    // The same row again, through the row id or key known after the first change.
    q.SetField(p.field, "még egyszer");
    q.setRecNo(1); // leaving the row posts it
    after = flat(db.rows(p.check));
    EXPECT_EQ(after.filter("megváltozott").size(), 0);
    EXPECT_EQ(after.filter("még egyszer").size(), 1) << after.join(", ").toStdString();

    // Delete the second row (the twin of the first when the table has no key).
    q.setRecNo(1);
    q.DeleteCurrent();
    EXPECT_EQ(q.RecordCount(), 2);
    after = flat(db.rows(p.check));
    EXPECT_EQ(after.size(), 2) << after.join(", ").toStdString();
    // The changed row is still there, so the delete took the second row and not the first.
    EXPECT_EQ(after.filter("még egyszer").size(), 1);

    // A row inserted here can be changed and deleted as well.
    q.Insert();
    q.SetField(p.field, "új");
    // The first field is the code in both tables, and 100 is used by none of the rows set up
    // above.
    q.SetField(q.field(0).name, 100);
    q.Post();
    // Edited without opening again, so the query must be able to find a row it has just inserted
    // itself.
    q.SetField(p.field, "újabb");
    q.Post();
    EXPECT_EQ(flat(db.rows(p.check)).filter("újabb").size(), 1);
    q.DeleteCurrent();
    EXPECT_EQ(flat(db.rows(p.check)).size(), 2);
}

TEST_P(RowLocation, AChangeThatFindsNoRowIsRefusedAndChangesNothing)
{
    const Located& p = GetParam();
    db.exec(p.setup);
    TZQuery q;
    attach(q, p.sql);
    q.Open();
    ASSERT_EQ(q.RecordCount(), 3);

    // Someone else changes the rows of code 1 and deletes the row of code 3 meanwhile.
    const QString table = q.SQL.join(' ').contains("partner_3") ? "partner_3" : "tetel_kodok";
    const QString nameCol = table == "partner_3" ? "nev" : "nev_3";
    const QString keyCol = table == "partner_3" ? "kod" : "kod_3";
    db.exec(QStringLiteral("UPDATE %1 SET %2 = 'máshol' WHERE %3 = 1").arg(table, nameCol, keyCol));
    db.exec(QStringLiteral("DELETE FROM %1 WHERE %2 = 3").arg(table, keyCol));
    // Taken after the outside changes and before the refused ones, so the comparison below shows
    // just what the query did.
    const QStringList before = flat(db.rows(p.check));

    // Index 2 is the row of code 3, which is gone from the table but still in the open result.
    q.setRecNo(2);
    const QString stale = QStringLiteral("A sort közben valaki más módosította vagy törölte; frissítse a listát.");
    // A DELETE that matches nothing is no error to the server, so the query itself has to notice
    // and report it.
    EXPECT_EQ(errorOf<EDatabaseError>([&] { q.DeleteCurrent(); }), stale);
    q.SetField(p.field, "ütközés");
    EXPECT_EQ(errorOf<EDatabaseError>([&] { q.Post(); }), stale);
    EXPECT_EQ(flat(db.rows(p.check)), before);
    // A refused change must not leave a transaction open behind it.
    EXPECT_FALSE(connection.inTransaction());
    // Drops the failed edit. Moving to another row posts a pending one, so without this
    // setRecNo(0) would run into the same refusal again.
    q.Cancel();

    if (table == "tetel_kodok") {
        // Without a key the values read decide: the first row was changed elsewhere.
        q.setRecNo(0);
        EXPECT_THROW(q.DeleteCurrent(), EDatabaseError);
        EXPECT_EQ(flat(db.rows(p.check)), before);
    }
}

// In the keyed table 'Alma' occurs twice, so the name alone does not identify a row. The twins
// agree in all six columns.
const Located kLocated[] = {
    {"keyed",
     "INSERT INTO partner_3 VALUES (1, 'Alma'), (2, 'Alma'), (3, 'Barack')",
     {"SELECT kod, nev", "   FROM partner_3", "ORDER BY kod"},
     "nev",
     "SELECT * FROM partner_3 ORDER BY kod"},
    {"keyless_twins",
     "INSERT INTO tetel_kodok VALUES (1, 'Alma', 'db', 2, 'Alma', 'db'), (1, 'Alma', 'db', 2, 'Alma', 'db'), "
     "(3, 'Barack', 'kg', 4, 'Barack', 'kg')",
     {"SELECT kod_3, nev_3, tipus_3, kod_4, nev_4 , tipus_4", "   FROM tetel_kodok", "ORDER BY kod_3"},
     "nev_3",
     "SELECT * FROM tetel_kodok ORDER BY 1, 2"},
};

INSTANTIATE_TEST_SUITE_P(Tables, RowLocation, ::testing::ValuesIn(kLocated),
                         [](const ::testing::TestParamInfo<Located>& info) { return std::string(info.param.label); });

TEST_F(Query, EveryStatementIsSentAsWrittenWithNoColumnAdded)
{
    db.exec("INSERT INTO tetel_kodok (kod_3, nev_3) VALUES (1, 'a'), (1, 'a'), (2, 'b')");
    // The expected counts would show an added row id: DISTINCT merges the two equal rows and gives
    // 2, but with an id in the list it would give 3. The UNION gives 3 because kod_4 is NULL
    // throughout, which adds one value to 1 and 2.
    const std::tuple<QStringList, int> cases[] = {
        {{"SELECT DISTINCT kod_3, nev_3 FROM tetel_kodok"}, 2},
        {{"SELECT kod_3, count(*) AS n FROM tetel_kodok GROUP BY kod_3"}, 2},
        {{"SELECT count(*) AS n FROM tetel_kodok"}, 1},
        {{"SELECT kod_3 FROM tetel_kodok UNION SELECT kod_4 FROM tetel_kodok"}, 3},
        {{"SELECT t.kod_3 FROM tetel_kodok t"}, 3},
        {{"SELECT kod_3, nev_3 FROM tetel_kodok"}, 3},
    };
    for (const auto& [sql, rows] : cases) {
        SCOPED_TRACE(sql.join(' ').toStdString());
        TZQuery q;
        attach(q, sql);
        q.Open();
        EXPECT_EQ(q.RecordCount(), rows);
        EXPECT_EQ(q.lastStatement(), q.statementText().toUtf8());
        // Works out the number of columns from the commas before FROM: "SELECT kod_3, nev_3" has
        // one, so two fields. This holds as long as no expression in the list contains a comma.
        EXPECT_EQ(q.fieldCount(), sql.first().section(" FROM ", 0, 0).count(',') + 1);
    }
}

} // namespace

namespace {

TEST(QueryConnection, OpenAndExecSqlConnectAClosedConnection)
{
    testsupport::TestDatabase db;
    db.exec("INSERT INTO partner_3 VALUES (1, 'Alma')");
    // Set up by hand instead of through the fixture, because the test needs a connection that is
    // not open yet.
    TZConnection c;
    dbtest::pointAt(c, db);
    int beforeConnect = 0;
    // Counts the connects: one from Open, and a second from ExecSQL after the disconnect.
    c.BeforeConnect = [&](TZConnection&) { ++beforeConnect; };

    TZQuery q;
    q.setConnection(&c);
    q.PingServerBeforeOpen = false;
    q.SQL = templates::partner3();
    q.Open();
    EXPECT_TRUE(c.Connected());
    EXPECT_EQ(beforeConnect, 1);
    EXPECT_EQ(q.RecordCount(), 1);

    c.Disconnect();
    // Disconnecting also closes the queries that were open on the connection.
    EXPECT_FALSE(q.Active());
    TZQuery exec;
    exec.setConnection(&c);
    exec.PingServerBeforeOpen = false;
    exec.SQL = QStringList{"DELETE FROM partner_3"};
    exec.ExecSQL();
    EXPECT_EQ(beforeConnect, 2);
    EXPECT_EQ(exec.RowsAffected(), 1);

    // A connect that fails leaves the query closed with the connect's error.
    c.Disconnect();
    // Changed while disconnected, so the connect that Open starts is the first to use the wrong
    // name.
    c.Database = "no_such_database";
    try {
        q.Open();
        ADD_FAILURE() << "no error";
    } catch (const EZSQLException& e) {
        EXPECT_TRUE(e.message().startsWith("SQL Error: ")) << e.message().toStdString();
    }
    EXPECT_FALSE(q.Active());
    EXPECT_FALSE(c.Connected());
}

} // namespace
