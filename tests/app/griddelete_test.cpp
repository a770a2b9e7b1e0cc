// Ctrl+Delete in the grids: "Delete record?", and on OK the current row goes from
// its table at once, located by primary key or by row id.

#include "support/TestDatabase.h"
#include "support/WindowFixture.h"

#include "app/DBGrid.h"

#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

struct DeleteCase {
    const char* name;
    const char* grid;
    const char* page;    // the page the grid is on
    const char* rows;    // INSERT statements
    const char* listing; // the table's rows, one text per row, in a fixed order
    int gridRow;         // the row selected in the grid
    QStringList before;
    QStringList afterOk;
};

void PrintTo(const DeleteCase& c, std::ostream* os)
{
    *os << c.name;
}

const DeleteCase kCases[] = {
    // partner_3 has a primary key; the grid lists by name.
    {"BillingPartnerByKey",
     "DBGrid2",
     "TabSheet2",
     "INSERT INTO partner_3 VALUES (1, 'Alfa Kft.'), (2, 'Béta Bt.'), (3, 'Gamma Zrt.')",
     "SELECT kod || ' ' || nev FROM partner_3 ORDER BY kod",
     1,
     {"1 Alfa Kft.", "2 Béta Bt.", "3 Gamma Zrt."},
     {"1 Alfa Kft.", "3 Gamma Zrt."}},
    // tetel_4 has none: the row id read with the row locates it, even among equal rows.
    {"LogisticsItemByRowId",
     "DBGrid_tetel_4",
     "TabSheet1",
     "INSERT INTO tetel_4 VALUES (1, 'Alma', 'T'), (2, 'Barack', 'T'), (2, 'Barack', 'T'), (3, 'Citrom', 'S')",
     "SELECT kod || ' ' || lang_0000040e FROM tetel_4 ORDER BY kod",
     1,
     {"1 Alma", "2 Barack", "2 Barack", "3 Citrom"},
     {"1 Alma", "2 Barack", "3 Citrom"}},
    // Mapping tables have no key either: of two identical rows only one goes.
    {"PartnerMappingRowId",
     "DBGrid1",
     "TabSheet2",
     "INSERT INTO partner_kodok VALUES (5, 'Öt Kft.', NULL, NULL), (5, 'Öt Kft.', NULL, NULL), (6, 'Hat Bt.', 0, NULL)",
     "SELECT partner_kod_3 || ' ' || nev_3 FROM partner_kodok ORDER BY 1",
     0,
     {"5 Öt Kft.", "5 Öt Kft.", "6 Hat Bt."},
     {"5 Öt Kft.", "6 Hat Bt."}},
    {"ItemMappingRowId",
     "DBGrid_tetel_kodok",
     "TabSheet1",
     "INSERT INTO tetel_kodok VALUES (7, 'Hét', 'T', NULL, NULL, NULL), (7, 'Hét', 'T', NULL, NULL, NULL),"
     " (8, 'Nyolc', 'S', 0, NULL, NULL)",
     "SELECT kod_3 || ' ' || nev_3 FROM tetel_kodok ORDER BY 1",
     1,
     {"7 Hét", "7 Hét", "8 Nyolc"},
     {"7 Hét", "8 Nyolc"}},
};

QStringList listing(const TestDatabase& db, const char* sql)
{
    QStringList out;
    for (const QStringList& row : db.rows(QString::fromUtf8(sql))) out << row.front();
    return out;
}

int gridRows(const WindowFixture& w, const QString& grid)
{
    return w.control<DBGrid>(grid)->model()->rowCount();
}

void showPage(WindowFixture& w, const char* page)
{
    auto* pages = w.control<QTabWidget>("PageControl1");
    pages->setCurrentWidget(w.control<QWidget>(QString::fromLatin1(page)));
}

} // namespace

class GridDelete : public ::testing::TestWithParam<DeleteCase> {};

TEST_P(GridDelete, CancelKeepsTheRowOkDeletesItAtOnce)
{
    const DeleteCase& c = GetParam();
    TestDatabase db;
    db.exec(QString::fromUtf8(c.rows));
    WindowFixture w(db);
    ASSERT_TRUE(w.failures().isEmpty()) << w.failures().join('\n').toStdString();
    showPage(w, c.page);
    const int shown = gridRows(w, c.grid);
    ASSERT_EQ(shown, c.before.size());
    w.clickCell(c.grid, c.gridRow, 0);

    auto question = WindowFixture::answerNextMessageBox(QMessageBox::Cancel);
    w.pressCtrlDelete(c.grid);
    ASSERT_TRUE(question->seen);
    EXPECT_EQ(question->text, QStringLiteral("Delete record?"));
    EXPECT_EQ(question->buttons, QMessageBox::Ok | QMessageBox::Cancel);
    // The grid's own words, not those of Qt's Hungarian catalogue.
    EXPECT_EQ(question->buttonTexts.value(QMessageBox::Ok), QStringLiteral("OK"));
    EXPECT_EQ(question->buttonTexts.value(QMessageBox::Cancel), QStringLiteral("Cancel"));
    EXPECT_EQ(question->defaultButtonText, QStringLiteral("Cancel"));
    EXPECT_EQ(listing(db, c.listing), c.before);
    EXPECT_EQ(gridRows(w, c.grid), shown);

    auto confirm = WindowFixture::answerNextMessageBox(QMessageBox::Ok);
    w.pressCtrlDelete(c.grid);
    ASSERT_TRUE(confirm->seen);
    EXPECT_TRUE(w.failures().isEmpty()) << w.failures().join('\n').toStdString();
    EXPECT_EQ(listing(db, c.listing), c.afterOk);
    EXPECT_EQ(gridRows(w, c.grid), shown - 1);

    // What the grid shows is what the table holds after a reload.
    w.refresh();
    EXPECT_EQ(gridRows(w, c.grid), shown - 1);
}

INSTANTIATE_TEST_SUITE_P(Grids, GridDelete, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct MeanwhileCase {
    const char* name;
    const char* grid;
    const char* page;
    const char* rows;
    const char* meanwhile; // another session's change to the selected row
    const char* listing;
    QStringList expected;
};

void PrintTo(const MeanwhileCase& c, std::ostream* os)
{
    *os << c.name;
}

const MeanwhileCase kMeanwhile[] = {
    {"DeletedByKey",
     "DBGrid2",
     "TabSheet2",
     "INSERT INTO partner_3 VALUES (1, 'Alfa Kft.'), (2, 'Béta Bt.'), (3, 'Gamma Zrt.')",
     "DELETE FROM partner_3 WHERE kod = 2",
     "SELECT kod::text FROM partner_3 ORDER BY kod",
     {"1", "3"}},
    {"DeletedByRowId",
     "DBGrid_tetel_3",
     "TabSheet1",
     "INSERT INTO tetel_3 VALUES (1, 'Alma', 'T'), (2, 'Barack', 'T'), (3, 'Citrom', 'S')",
     "DELETE FROM tetel_3 WHERE kod = 2",
     "SELECT kod::text FROM tetel_3 ORDER BY kod",
     {"1", "3"}},
    // A changed row has moved: its old row id finds nothing, and the row stays.
    {"ChangedRowId",
     "DBGrid_tetel_3",
     "TabSheet1",
     "INSERT INTO tetel_3 VALUES (1, 'Alma', 'T'), (2, 'Barack', 'T'), (3, 'Citrom', 'S')",
     "UPDATE tetel_3 SET sor2 = 'S' WHERE kod = 2",
     "SELECT kod::text FROM tetel_3 ORDER BY kod",
     {"1", "2", "3"}},
};

class GridDeleteMeanwhile : public ::testing::TestWithParam<MeanwhileCase> {};

TEST_P(GridDeleteMeanwhile, IsRefusedAndChangesNothing)
{
    const MeanwhileCase& c = GetParam();
    TestDatabase db;
    db.exec(QString::fromUtf8(c.rows));
    WindowFixture w(db);
    ASSERT_TRUE(w.failures().isEmpty()) << w.failures().join('\n').toStdString();
    showPage(w, c.page);
    w.clickCell(c.grid, 1, 0);
    db.exec(QString::fromUtf8(c.meanwhile));

    auto confirm = WindowFixture::answerNextMessageBox(QMessageBox::Ok);
    w.pressCtrlDelete(c.grid);
    ASSERT_TRUE(confirm->seen);
    ASSERT_EQ(w.failures().size(), 1) << w.failures().join('\n').toStdString();
    EXPECT_EQ(w.failures().front(),
              QStringLiteral("A sort közben valaki más módosította vagy törölte; frissítse a listát."));
    EXPECT_EQ(listing(db, c.listing), c.expected);
    EXPECT_EQ(gridRows(w, c.grid), 3);
}

INSTANTIATE_TEST_SUITE_P(Grids, GridDeleteMeanwhile, ::testing::ValuesIn(kMeanwhile),
                         [](const auto& info) { return std::string(info.param.name); });
