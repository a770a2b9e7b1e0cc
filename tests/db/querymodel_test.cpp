/*
 * Checks that a QueryModel shows a TZQuery as a grid and follows it through opening, inserting,
 * posting, deleting, closing and destruction. Changes run both ways: edits made on the query must
 * appear in the model's cells, and setData on the model must reach the table through the query.
 * With a column list the headings stay while the query is closed; without one the columns come and
 * go with the result. Qt's model tester watches each model for signals that do not fit its state.
 */
#include "db/DbTestFixture.h"
#include "db/QueryModel.h"
#include "pairing/QueryTemplates.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <memory>

using dbtest::ConnectedTest;

namespace {

QStringList headers(const QAbstractItemModel& m)
{
    QStringList out;
    for (int c = 0; c < m.columnCount(); ++c) out << m.headerData(c, Qt::Horizontal).toString();
    return out;
}

QStringList row(const QAbstractItemModel& m, int r)
{
    QStringList out;
    // toString turns an invalid value into an empty string, so NULL and empty text look the same
    // here; a test that cares has to ask isValid.
    for (int c = 0; c < m.columnCount(); ++c) out << m.data(m.index(r, c)).toString();
    return out;
}

class QueryModelTest : public ConnectedTest {};

TEST_F(QueryModelTest, PartnerGridShowsItsListedColumnsAndPassesTheModelTester)
{
    db.exec("INSERT INTO partner_kodok VALUES (1, 'Alma', 2, NULL), (3, NULL, NULL, 'Körte')");
    TZQuery q;
    attach(q, templates::partnerMap(), "ZQuery_partner");
    q.setFieldDefs(dbtest::partnerMapFields());
    QueryModel model(&q, {"nev_3", "nev_4", "partner_kod_3", "partner_kod_4"});
    // Attached before the first open so that it sees each change. In Fatal mode an inconsistency
    // ends the run at once.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);

    const QStringList titles{"nev_3", "nev_4", "partner_kod_3", "partner_kod_4"};
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(headers(model), titles);

    // Fixes the order, so that the rows of code 1 and 3 are at index 0 and 1.
    q.setLine(3, "ORDER BY partner_kod_3");
    q.Open();
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(headers(model), titles);
    EXPECT_EQ(row(model, 0), (QStringList{"Alma", "", "1", "2"}));
    EXPECT_EQ(row(model, 1), (QStringList{"", "Körte", "3", ""}));
    EXPECT_FALSE(model.data(model.index(0, 1)).isValid()) << "NULL shows as an empty cell";

    // Insert, post, cancel and delete go through the query and reach the grid.
    q.Insert();
    // The pending row counts as soon as it is inserted, before it is posted.
    EXPECT_EQ(model.rowCount(), 3);
    q.SetField("nev_3", "Szilva");
    q.SetField("partner_kod_3", 5);
    EXPECT_EQ(row(model, 0), (QStringList{"Szilva", "", "5", ""}));
    q.Post();
    q.Insert();
    // The cancelled row must leave the grid again, which brings the count back to 3.
    q.Cancel();
    EXPECT_EQ(model.rowCount(), 3);
    q.setRecNo(2);
    q.DeleteCurrent();
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(db.scalar("SELECT count(*) FROM partner_kodok"), "2");

    q.Close();
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(headers(model), titles);
    q.Open();
    EXPECT_EQ(model.rowCount(), 2);
}

TEST_F(QueryModelTest, ItemGridShowsEveryResultFieldOnlyWhileOpen)
{
    db.exec("INSERT INTO tetel_kodok VALUES (1, 'Alma', 'db', 2, NULL, 'kg')");
    TZQuery q;
    attach(q, templates::tetelMap(), "ZQuery_tetel_kodok");
    // No column list, so the model takes whatever fields the query has.
    QueryModel model(&q);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);

    EXPECT_EQ(model.columnCount(), 0);
    EXPECT_EQ(model.rowCount(), 0);
    q.Open();
    // Columns and rows arrive together in a single reset, so a view is not told of one without the
    // other.
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(headers(model), (QStringList{"kod_3", "nev_3", "tipus_3", "kod_4", "nev_4", "tipus_4"}));
    EXPECT_EQ(row(model, 0), (QStringList{"1", "Alma", "db", "2", "", "kg"}));

    // Editing through the grid writes the row when the current row moves on.
    model.setEditable(true);
    EXPECT_TRUE(model.flags(model.index(0, 4)) & Qt::ItemIsEditable);
    q.Insert();
    EXPECT_TRUE(model.setData(model.index(0, 0), "7"));
    EXPECT_TRUE(model.setData(model.index(0, 4), "Körte"));
    // The insert pushed the existing row down to index 1, so this edits the Alma row.
    EXPECT_TRUE(model.setData(model.index(1, 1), "Alma2")); // moving to row 1 posts row 0
    q.Post();
    // nev_3 of row 7 was left alone and nev_4 of row 1 was NULL from the start.
    EXPECT_EQ(db.rows("SELECT kod_3, nev_3, nev_4 FROM tetel_kodok ORDER BY kod_3"),
              (QList<QStringList>{{"1", "Alma2", "<NULL>"}, {"7", "<NULL>", "Körte"}}));

    // Clearing an integer cell stores NULL.
    EXPECT_TRUE(model.setData(model.index(1, 3), ""));
    q.Post();
    EXPECT_EQ(db.scalar("SELECT count(*) FROM tetel_kodok WHERE kod_4 IS NULL"), "2");

    q.Close();
    EXPECT_EQ(model.columnCount(), 0);
    EXPECT_EQ(model.rowCount(), 0);
}

TEST_F(QueryModelTest, AFailedOpenLeavesTheGridEmpty)
{
    TZQuery q;
    attach(q, {"SELECT partner_kod_3 FROM partner_kodok"}, "ZQuery_partner");
    q.setFieldDefs(dbtest::partnerMapFields()); // nev_3 and the others are missing
    QueryModel model(&q, {"nev_3", "partner_kod_3"});
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // With a row in the table, an empty grid can only come from the failed open.
    db.exec("INSERT INTO partner_kodok (partner_kod_3) VALUES (1)");
    EXPECT_ANY_THROW(q.Open());
    EXPECT_EQ(model.rowCount(), 0);
    // The two listed columns do not depend on the result, so they remain.
    EXPECT_EQ(model.columnCount(), 2);
}

TEST_F(QueryModelTest, TheGridEmptiesWhenItsQueryGoesAway)
{
    db.exec("INSERT INTO tetel_kodok (kod_3) VALUES (1), (2)");
    // Held by pointer so that the query can be destroyed while the model is still alive; as plain
    // locals the model would go first.
    auto q = std::make_unique<TZQuery>();
    attach(*q, templates::tetelMap(), "ZQuery_tetel_kodok");
    QueryModel model(q.get());
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    q->Open();
    EXPECT_EQ(model.rowCount(), 2);
    // Created after the open, so it counts only the reset caused by the destruction.
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    q.reset();
    EXPECT_EQ(resets.count(), 1);
    // The model must have let go of the query by now, otherwise these calls would read a destroyed
    // object.
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.columnCount(), 0);
}

} // namespace
