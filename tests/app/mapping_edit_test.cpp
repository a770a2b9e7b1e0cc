// Editing in the mapping grids by real keys and clicks: a changed or added row
// reaches the table when the operator leaves it, a deletion at once after the
// question; rows of a table without a key are located one by one; a refused
// change is reported and the operator's text stays in the grid.

#include "support/QStringPrint.h"
#include "support/TestDatabase.h"
#include "support/WindowFixture.h"

#include "app/DBGrid.h"
#include "db/TZQuery.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>

using namespace testsupport;

namespace {

class MappingEditTest : public ::testing::Test {
protected:
    // The grid, on the tab page made current, so that it can take the focus.
    DBGrid* grid(const char* name)
    {
        auto* g = w->control<DBGrid>(QLatin1String(name));
        auto* pages = w->control<QTabWidget>(QStringLiteral("PageControl1"));
        for (int i = 0; i < pages->count(); ++i)
            if (pages->widget(i)->isAncestorOf(g)) pages->setCurrentIndex(i);
        EXPECT_TRUE(g->isVisible());
        return g;
    }

    static int column(const DBGrid* g, const QString& field)
    {
        for (int c = 0; c < g->model()->columnCount(); ++c)
            if (g->model()->headerData(c, Qt::Horizontal).toString() == field) return c;
        ADD_FAILURE() << "no column " << field.toStdString();
        return -1;
    }

    static int rowOf(const DBGrid* g, const QString& field, const QString& value)
    {
        const int c = column(g, field);
        for (int r = 0; r < g->model()->rowCount(); ++r)
            if (g->model()->index(r, c).data().toString() == value) return r;
        ADD_FAILURE() << "no row with " << field.toStdString() << " = " << value.toStdString();
        return -1;
    }

    static QString cell(const DBGrid* g, int row, const QString& field)
    {
        return g->model()->index(row, column(g, field)).data().toString();
    }

    // A mouse click on one cell makes it the current cell.
    static void clickCell(DBGrid* g, int row, const QString& field)
    {
        const QModelIndex index = g->model()->index(row, column(g, field));
        g->scrollTo(index);
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(index).center());
        ASSERT_EQ(g->currentIndex(), index);
    }

    void showAll()
    {
        w->click(QStringLiteral("RadioButton_mindentetel"));
        w->click(QStringLiteral("RadioButton_m"));
        w->refresh();
        ASSERT_TRUE(w->failures().isEmpty()) << w->failures().join('\n').toStdString();
    }

    void start()
    {
        w = std::make_unique<WindowFixture>(db);
        w->form().activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&w->form()));
        showAll();
    }

    TestDatabase db;
    std::unique_ptr<WindowFixture> w;
};

// Overwriting a cell writes the row when the operator moves to another row;
// of two identical rows without a key only the edited one changes.
TEST_F(MappingEditTest, AnEditedCellReachesTheTableWhenTheRowIsLeftAndOnlyThatRow)
{
    db.exec(QStringLiteral("INSERT INTO partner_kodok VALUES (7, 'Dup', 8, 'Dup négy'), (1, 'Alma', 2, 'Alma négy'), "
                           "(7, 'Dup', 8, 'Dup négy')"));
    start();
    DBGrid* g = grid("DBGrid1");
    TZQuery* q = w->form().ZQuery_partner;
    const int r = rowOf(g, QStringLiteral("nev_3"), QStringLiteral("Dup"));
    clickCell(g, r, QStringLiteral("nev_3"));
    WindowFixture::typeInCell(g, QStringLiteral("Duplán őrzött"));
    EXPECT_EQ(cell(g, r, QStringLiteral("nev_3")), QStringLiteral("Duplán őrzött"));
    EXPECT_EQ(q->state(), TZQuery::State::Edit);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT count(*) FROM partner_kodok WHERE nev_3 = 'Dup'")), QStringLiteral("2"))
        << "nothing is written while the row is current";

    QTest::keyClick(g, r == 0 ? Qt::Key_Down : Qt::Key_Up);
    ASSERT_TRUE(w->failures().isEmpty()) << w->failures().join('\n').toStdString();
    EXPECT_EQ(q->state(), TZQuery::State::Browse);
    EXPECT_EQ(
        db.rows(QStringLiteral("SELECT partner_kod_3, nev_3, partner_kod_4, nev_4 FROM partner_kodok ORDER BY nev_3")),
        (QList<QStringList>{
            {"1", "Alma", "2", "Alma négy"}, {"7", "Dup", "8", "Dup négy"}, {"7", "Duplán őrzött", "8", "Dup négy"}}));

    // An integer cell, and the same row edited a second time (its row id moved with the update).
    const int again = rowOf(g, QStringLiteral("nev_3"), QStringLiteral("Duplán őrzött"));
    clickCell(g, again, QStringLiteral("partner_kod_4"));
    WindowFixture::typeInCell(g, QStringLiteral("80"));
    QTest::keyClick(g, again == 0 ? Qt::Key_Down : Qt::Key_Up);
    ASSERT_TRUE(w->failures().isEmpty()) << w->failures().join('\n').toStdString();
    EXPECT_EQ(db.rows(QStringLiteral("SELECT partner_kod_4 FROM partner_kodok WHERE nev_3 = 'Duplán őrzött'")),
              (QList<QStringList>{{"80"}}));
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT count(*) FROM partner_kodok WHERE partner_kod_4 = 8")),
              QStringLiteral("1"));
}

// Moving to another row straight from the open cell editor stores the typed
// text and writes the row, as Enter and then Down do.
TEST_F(MappingEditTest, DownFromTheOpenEditorWritesTheRow)
{
    db.exec(QStringLiteral(
        "INSERT INTO partner_kodok VALUES (1, 'Alma', 2, 'Alma négy'), (3, 'Barack', 4, 'Barack négy')"));
    start();
    DBGrid* g = grid("DBGrid1");
    const int r = rowOf(g, QStringLiteral("nev_3"), QStringLiteral("Alma"));
    clickCell(g, r, QStringLiteral("nev_4"));
    QTest::sendKeyEvent(QTest::Click, g, Qt::Key_K, QStringLiteral("K"), Qt::NoModifier);
    ASSERT_TRUE(g->isEditing());
    QLineEdit* editor = nullptr;
    for (auto* e : g->viewport()->findChildren<QLineEdit*>())
        if (e->isVisible()) editor = e;
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, QStringLiteral("orte"));
    QTest::keyClick(editor, r == 0 ? Qt::Key_Down : Qt::Key_Up);
    QApplication::processEvents();
    EXPECT_FALSE(g->isEditing());
    EXPECT_NE(g->currentIndex().row(), r);
    EXPECT_TRUE(w->failures().isEmpty()) << w->failures().join('\n').toStdString();
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT nev_4 FROM partner_kodok WHERE nev_3 = 'Alma'")),
              QStringLiteral("Korte"));
}

// Ctrl+Delete asks "Delete record?"; OK deletes the current row at once, one
// copy of two identical rows; Cancel deletes nothing.
TEST_F(MappingEditTest, CtrlDeleteRemovesOneCopyOfADuplicateAfterTheQuestion)
{
    db.exec(QStringLiteral("INSERT INTO tetel_kodok VALUES (7, 'Dup', 'db', 8, 'Dup négy', 'db'), "
                           "(1, 'Alma', 'kg', 2, 'Alma négy', 'kg'), (7, 'Dup', 'db', 8, 'Dup négy', 'db')"));
    start();
    DBGrid* g = grid("DBGrid_tetel_kodok");
    const int r = rowOf(g, QStringLiteral("nev_3"), QStringLiteral("Dup"));
    clickCell(g, r, QStringLiteral("tipus_4"));

    WindowFixture::answerNextMessageBox(QMessageBox::Cancel);
    QTest::keyClick(g, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT count(*) FROM tetel_kodok")), QStringLiteral("3"));
    EXPECT_EQ(g->model()->rowCount(), 3);

    WindowFixture::answerNextMessageBox(QMessageBox::Ok);
    QTest::keyClick(g, Qt::Key_Delete, Qt::ControlModifier);
    ASSERT_TRUE(w->failures().isEmpty()) << w->failures().join('\n').toStdString();
    EXPECT_EQ(db.rows(QStringLiteral("SELECT kod_3, nev_3 FROM tetel_kodok ORDER BY nev_3")),
              (QList<QStringList>{{"1", "Alma"}, {"7", "Dup"}}));
    EXPECT_EQ(g->model()->rowCount(), 2);
    EXPECT_EQ(w->label(QStringLiteral("Label_tetel34")), QStringLiteral("3"))
        << "the count changes at the next open only";
}

// Insert adds an empty row; its typed values become one new table row when
// the operator leaves it.
TEST_F(MappingEditTest, InsertedRowIsWrittenWhenLeft)
{
    db.exec(QStringLiteral("INSERT INTO tetel_kodok VALUES (1, 'Alma', 'kg', 2, 'Alma négy', 'kg');"
                           "INSERT INTO partner_kodok VALUES (1, 'Alma', 2, 'Alma négy')"));
    start();
    struct Case {
        const char* grid;
        const char* table;
        QList<std::pair<QString, QString>> values;
    };
    const Case cases[] = {
        {"DBGrid_tetel_kodok",
         "tetel_kodok",
         {{"kod_3", "10"},
          {"nev_3", "Új tétel"},
          {"tipus_3", "db"},
          {"kod_4", "20"},
          {"nev_4", "Új négy"},
          {"tipus_4", "kg"}}},
        {"DBGrid1",
         "partner_kodok",
         {{"nev_3", "Új partner"}, {"partner_kod_3", "10"}, {"nev_4", "Új négy"}, {"partner_kod_4", "20"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.grid);
        DBGrid* g = grid(c.grid);
        clickCell(g, 0, c.values.front().first);
        QTest::keyClick(g, Qt::Key_Insert);
        ASSERT_EQ(g->model()->rowCount(), 2);
        ASSERT_EQ(g->currentIndex().row(), 0);
        for (const auto& [field, value] : c.values) {
            clickCell(g, 0, field);
            WindowFixture::typeInCell(g, value);
        }
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT count(*) FROM %1").arg(QLatin1String(c.table))),
                  QStringLiteral("1"));
        QTest::keyClick(g, Qt::Key_Down);
        ASSERT_TRUE(w->failures().isEmpty()) << w->failures().join('\n').toStdString();
        EXPECT_EQ(g->currentIndex().row(), 1);
        QStringList columns, expected;
        for (const auto& [field, value] : c.values) {
            columns << field;
            expected << value;
        }
        EXPECT_EQ(db.rows(QStringLiteral("SELECT %1 FROM %2 WHERE nev_3 <> 'Alma'")
                              .arg(columns.join(u','), QLatin1String(c.table))),
                  QList<QStringList>{expected});
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT count(*) FROM %1").arg(QLatin1String(c.table))),
                  QStringLiteral("2"));
    }
}

// A row added and left without a value is dropped, not written as an empty
// row; the operator lands on the row he moved to.
TEST_F(MappingEditTest, AnInsertedRowLeftEmptyIsDropped)
{
    db.exec(QStringLiteral("INSERT INTO tetel_kodok VALUES (1, 'Alma', 'kg', 2, 'Alma négy', 'kg'), "
                           "(3, 'Barack', 'kg', 4, 'Barack négy', 'kg')"));
    start();
    DBGrid* g = grid("DBGrid_tetel_kodok");
    TZQuery* q = w->form().ZQuery_tetel_kodok;
    clickCell(g, 1, QStringLiteral("nev_3"));
    const QString below = cell(g, 1, QStringLiteral("nev_3"));
    QTest::keyClick(g, Qt::Key_Insert);
    ASSERT_EQ(g->model()->rowCount(), 3);
    ASSERT_EQ(q->state(), TZQuery::State::Insert);
    QTest::keyClick(g, Qt::Key_Down);
    ASSERT_TRUE(w->failures().isEmpty()) << w->failures().join('\n').toStdString();
    EXPECT_EQ(q->state(), TZQuery::State::Browse);
    EXPECT_EQ(g->model()->rowCount(), 2);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT count(*) FROM tetel_kodok")), QStringLiteral("2"));
    EXPECT_EQ(g->currentIndex().row(), 1);
    EXPECT_EQ(q->RecNo(), 1);
    EXPECT_EQ(cell(g, g->currentIndex().row(), QStringLiteral("nev_3")), below);
}

// A value the table refuses is reported when the row is left; the row stays
// current in edit state with the operator's text, nothing is written, and a
// corrected value then goes through.
TEST_F(MappingEditTest, ARefusedChangeIsReportedAndTheTypedTextStays)
{
    db.exec(
        QStringLiteral("INSERT INTO partner_kodok VALUES (1, 'Alma', 2, 'Alma négy'), (3, 'Barack', 4, 'Barack négy');"
                       "INSERT INTO tetel_kodok VALUES (1, 'Alma', 'kg', 2, 'Alma négy', 'kg'), "
                       "(3, 'Barack', 'kg', 4, 'Barack négy', 'kg');"
                       "ALTER TABLE tetel_kodok ADD CONSTRAINT nev_3_nem_tilos CHECK (nev_3 <> 'tilos')"));
    start();
    struct Case {
        const char* grid;
        const char* table;
        const char* field;
        const char* refused;
        const char* accepted;
        const char* messagePart;
        const char* locator; // a column the case leaves alone, holding "Alma négy" or "Alma"
    };
    const Case cases[] = {
        {"DBGrid1", "partner_kodok", "partner_kod_3", "abc", "11", "abc", "nev_3"},
        {"DBGrid1", "partner_kodok", "nev_4", "Бор", "Bor", "U+0411", "nev_3"}, // not even sent
        {"DBGrid_tetel_kodok", "tetel_kodok", "kod_4", "12x", "12", "12x", "nev_4"},
        {"DBGrid_tetel_kodok", "tetel_kodok", "nev_3", "tilos", "szabad", "nev_3_nem_tilos", "nev_4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.grid) + " " + c.field);
        const QString field = QString::fromUtf8(c.field), refused = QString::fromUtf8(c.refused),
                      accepted = QString::fromUtf8(c.accepted), table = QString::fromUtf8(c.table),
                      locator = QString::fromUtf8(c.locator);
        const QString locatorValue =
            locator == QLatin1String("nev_3") ? QStringLiteral("Alma") : QStringLiteral("Alma négy");
        DBGrid* g = grid(c.grid);
        TZQuery* q = c.grid == std::string("DBGrid1") ? w->form().ZQuery_partner : w->form().ZQuery_tetel_kodok;
        const auto tableBefore = db.rows(QStringLiteral("SELECT * FROM %1 ORDER BY nev_3").arg(table));
        const int r = rowOf(g, locator, locatorValue);
        clickCell(g, r, field);
        WindowFixture::typeInCell(g, refused);
        EXPECT_EQ(cell(g, r, field), refused);

        w->clearFailures();
        QTest::keyClick(g, r == 0 ? Qt::Key_Down : Qt::Key_Up);
        ASSERT_EQ(w->failures().size(), 1) << w->failures().join('\n').toStdString();
        EXPECT_TRUE(w->failures()[0].contains(QString::fromUtf8(c.messagePart))) << w->failures()[0].toStdString();
        EXPECT_EQ(q->state(), TZQuery::State::Edit);
        EXPECT_EQ(q->RecNo(), r);
        EXPECT_EQ(g->currentIndex().row(), r) << "the grid stays on the refused row";
        EXPECT_EQ(cell(g, r, field), refused) << "the operator's text is kept";
        EXPECT_EQ(db.rows(QStringLiteral("SELECT * FROM %1 ORDER BY nev_3").arg(table)), tableBefore);

        // Corrected, the row goes through.
        w->clearFailures();
        clickCell(g, r, field);
        WindowFixture::typeInCell(g, accepted);
        QTest::keyClick(g, r == 0 ? Qt::Key_Down : Qt::Key_Up);
        EXPECT_TRUE(w->failures().isEmpty()) << w->failures().join('\n').toStdString();
        EXPECT_EQ(q->state(), TZQuery::State::Browse);
        EXPECT_EQ(
            db.scalar(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = '%4'").arg(field, table, locator, locatorValue)),
            accepted);
    }
}

// Escape drops an unsaved change: the grid shows the stored value again and
// leaving the row writes nothing.
TEST_F(MappingEditTest, EscapeDropsTheUnsavedChange)
{
    db.exec(QStringLiteral(
        "INSERT INTO partner_kodok VALUES (1, 'Alma', 2, 'Alma négy'), (3, 'Barack', 4, 'Barack négy')"));
    start();
    DBGrid* g = grid("DBGrid1");
    const int r = rowOf(g, QStringLiteral("nev_3"), QStringLiteral("Alma"));
    clickCell(g, r, QStringLiteral("nev_3"));
    WindowFixture::typeInCell(g, QStringLiteral("abc"));
    QTest::keyClick(g, Qt::Key_Escape);
    EXPECT_EQ(cell(g, r, QStringLiteral("nev_3")), QStringLiteral("Alma"));
    QTest::keyClick(g, r == 0 ? Qt::Key_Down : Qt::Key_Up);
    EXPECT_TRUE(w->failures().isEmpty()) << w->failures().join('\n').toStdString();
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT count(*) FROM partner_kodok WHERE nev_3 = 'Alma'")),
              QStringLiteral("1"));
}

} // namespace
