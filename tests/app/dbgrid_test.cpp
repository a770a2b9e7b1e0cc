// The data grid on its own, over a small table model: Ctrl+Delete, editing by option set,
// row heights, current row and double click reports, and column widths and order.

#include "app/DBGrid.h"
#include "app/FormFont.h"
#include "support/QStringPrint.h"

#include <gtest/gtest.h>

#include <QAbstractTableModel>
#include <QApplication>
#include <QHeaderView>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>

namespace {

// A table of rows computed on demand; columns "kod" (no display width),
// "nev" (120 characters) and "extra" (10 characters).
class NumbersModel : public QAbstractTableModel {
public:
    explicit NumbersModel(int rows) : rows_(rows) {}

    // Zero under a valid parent, as Qt expects of a flat table; otherwise each cell would seem to
    // have child rows.
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : rows_; }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 3; }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
        // Values come from the index alone, so a model of a million rows costs no more memory than
        // one of five.
        return index.column() == 0 ? QVariant(index.row()) : QVariant(QStringLiteral("row %1").arg(index.row()));
    }

    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        if (role != Qt::EditRole) return false;
        // The text is only remembered here; data() goes on returning the computed value, so a test
        // reads an edit from edited_ and not from the cell.
        edited_ = value.toString();
        emit dataChanged(index, index);
        return true;
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        // The model lets each cell be edited, so a refusal seen in a test comes from the grid's
        // option set.
        return QAbstractTableModel::flags(index) | Qt::ItemIsEditable;
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal) return QAbstractTableModel::headerData(section, orientation, role);
        static const char* const names[] = {"kod", "nev", "extra"};
        if (role == Qt::DisplayRole) return QString::fromLatin1(names[section]);
        // The display width in characters travels under Qt::UserRole. Section 0 falls through to
        // an invalid value, which leaves "kod" without a width.
        if (role == Qt::UserRole && section > 0) return section == 1 ? 120 : 10;
        return {};
    }

    void reload(int rows)
    {
        // The row count must change between the two reset calls, since views drop their indexes
        // and read the model afresh when the reset ends.
        beginResetModel();
        rows_ = rows;
        endResetModel();
    }

    // Stays empty until an editor commits, so an empty text shows that no edit reached the model.
    QString edited_;

private:
    int rows_;
};

class DBGridTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        applyFormFont(&window_);
        window_.resize(600, 400);
        window_.show();
        window_.activateWindow();
        // Simulated keys and focus depend on an active window. A fatal failure here keeps the test
        // body from running.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window_));
    }

    DBGrid* grid(GridOptionSet options)
    {
        // The window owns the grid, so a test needs to delete it only when a second grid is to
        // take its place.
        auto* g = new DBGrid(options, &window_);
        g->setGeometry(0, 0, 600, 400);
        g->setModel(&model_);
        g->show();
        g->setFocus();
        // Row 1 is current before a test attaches its spies, so this first move is not counted and
        // a later move to row 3 is a real change.
        g->setCurrentIndex(model_.index(1, 1));
        QApplication::processEvents();
        return g;
    }

    QWidget window_;
    NumbersModel model_{5};
};

TEST_F(DBGridTest, CtrlDeleteAsksForDeletionAndNothingElse)
{
    for (GridOptionSet options : {GridOptionSet::Source, GridOptionSet::Mapping}) {
        DBGrid* g = grid(options);
        QSignalSpy spy(g, &DBGrid::deleteRequested);
        QTest::keyClick(g, Qt::Key_Delete);
        EXPECT_EQ(spy.count(), 0);
        QTest::keyClick(g, Qt::Key_Delete, Qt::ControlModifier);
        EXPECT_EQ(spy.count(), 1);
        // The key only raises the signal. Nothing is connected to delete a row here, so all five
        // remain.
        EXPECT_EQ(model_.rowCount(), 5);
        EXPECT_FALSE(g->isEditing());
        delete g;
    }
}

TEST_F(DBGridTest, SourceGridRefusesEditingMappingGridEdits)
{
    DBGrid* source = grid(GridOptionSet::Source);
    EXPECT_EQ(source->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(source->selectionMode(), QAbstractItemView::SingleSelection);
    QTest::keyClick(source, Qt::Key_F2);
    QTest::keyClicks(source, "abc");
    EXPECT_FALSE(source->isEditing());
    EXPECT_TRUE(model_.edited_.isEmpty());
    // With equal colours the selected row stays as visible when the window is inactive.
    EXPECT_EQ(source->palette().color(QPalette::Inactive, QPalette::Highlight),
              source->palette().color(QPalette::Active, QPalette::Highlight));
    delete source;

    DBGrid* mapping = grid(GridOptionSet::Mapping);
    EXPECT_EQ(mapping->selectionBehavior(), QAbstractItemView::SelectItems);
    QTest::keyClick(mapping, Qt::Key_F2);
    EXPECT_TRUE(mapping->isEditing());
    // The open editor holds the focus, so Escape has to go to it rather than to the grid.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(mapping->isEditing());
    QTest::keyClick(mapping, Qt::Key_X); // typing starts the editor with the key
    ASSERT_TRUE(mapping->isEditing());
    QWidget* editor = QApplication::focusWidget();
    ASSERT_TRUE(mapping->isAncestorOf(editor));
    QTest::keyClick(editor, Qt::Key_Y);
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents(); // the delegate commits in a queued call
    // The cell showed "row 1". The opening key replaced that text with "x" and the editor added
    // "y", so neither the old text nor a lost first key may show up here.
    EXPECT_EQ(model_.edited_, QStringLiteral("xy"));
}

TEST_F(DBGridTest, GridBasics)
{
    DBGrid* g = grid(GridOptionSet::Source);
    EXPECT_TRUE(g->tabKeyNavigation());
    EXPECT_TRUE(g->showGrid());
    EXPECT_TRUE(g->horizontalHeader()->isVisible());
    EXPECT_TRUE(g->horizontalHeader()->sectionsMovable());
    EXPECT_EQ(g->horizontalHeader()->sectionResizeMode(0), QHeaderView::Interactive);
    EXPECT_TRUE(g->verticalHeader()->isVisible());
    EXPECT_LE(g->verticalHeader()->width(), 16);
}

TEST_F(DBGridTest, MillionRowsGetUniformRowsWithoutMeasuring)
{
    DBGrid* g = grid(GridOptionSet::Source);
    NumbersModel big(1'000'000);
    g->setModel(&big);
    QApplication::processEvents();
    // Fixed mode keeps Qt from asking for the contents of rows to size them, which would be slow
    // at this count.
    EXPECT_EQ(g->verticalHeader()->sectionResizeMode(0), QHeaderView::Fixed);
    EXPECT_EQ(g->verticalHeader()->sectionSize(999'999), g->rowHeight());
    EXPECT_EQ(g->verticalHeader()->sectionSize(0), g->rowHeight());
    // The local model is destroyed before the grid, which lives until the window goes, so the grid
    // lets go of it first.
    g->setModel(nullptr);
}

TEST_F(DBGridTest, CurrentRowChangesAreReportedAlsoAfterANewModel)
{
    DBGrid* g = grid(GridOptionSet::Mapping);
    QSignalSpy spy(g, &DBGrid::currentRowChanged);
    g->setCurrentIndex(model_.index(3, 1));
    g->setCurrentIndex(model_.index(3, 2)); // same row
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toInt(), 3);

    NumbersModel other(4);
    // Setting a model gives the view a new selection model, so a connection to the old one would
    // report nothing from here on.
    g->setModel(&other);
    // Drops whatever the change of model itself reported, leaving only the next move to count.
    spy.clear();
    g->setCurrentIndex(other.index(2, 0));
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toInt(), 2);
    g->setModel(nullptr);
}

TEST_F(DBGridTest, DoubleClickIsReported)
{
    DBGrid* g = grid(GridOptionSet::Source);
    QSignalSpy spy(g, &QAbstractItemView::doubleClicked);
    // visualRect answers in viewport coordinates, which is why the clicks below go to the viewport
    // and not to the grid.
    const QRect cell = g->visualRect(model_.index(2, 0));
    // What the window system delivers: click, then double click and release.
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseRelease(g->viewport(), Qt::LeftButton, {}, cell.center());
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toModelIndex().row(), 2);
}

TEST_F(DBGridTest, DefaultWidthsComeFromTheFieldsDisplayWidth)
{
    DBGrid* g = grid(GridOptionSet::Source);
    EXPECT_EQ(g->columnWidth(0), DBGrid::kFallbackColumnWidth); // no display width given
    EXPECT_GT(g->columnWidth(1), g->columnWidth(2));            // 120 characters against 10
    QStandardItemModel capped(1, 2);
    capped.setHorizontalHeaderLabels({"a", "b"});
    capped.setHeaderData(0, Qt::Horizontal, 25, Qt::UserRole);
    capped.setHeaderData(1, Qt::Horizontal, 500, Qt::UserRole);
    g->setModel(&capped);
    // The widths of 25 and 500 characters come out equal because the second is cut to the first.
    EXPECT_EQ(g->columnWidth(0), g->columnWidth(1)); // long texts stop at 25 characters
    EXPECT_GT(g->columnWidth(0), 100);
    g->setModel(nullptr);
}

TEST_F(DBGridTest, WidthsAreAppliedAgainAfterEveryReset)
{
    DBGrid* g = grid(GridOptionSet::Source);
    // -1 leaves a column at its default width, here the fallback; 90 is taken as given.
    g->setColumnWidths({-1, 90});
    EXPECT_EQ(g->columnWidth(0), DBGrid::kFallbackColumnWidth);
    EXPECT_EQ(g->columnWidth(1), 90);
    // Unlike a resize after setColumns, this width does not survive the reset: 300 goes back to
    // the 90 set above.
    g->setColumnWidth(1, 300);
    model_.reload(7);
    EXPECT_EQ(g->columnWidth(1), 90);
}

TEST_F(DBGridTest, ExplicitColumnsShowTheirFieldsInTheirOrder)
{
    DBGrid* g = grid(GridOptionSet::Source);
    // Fields are matched by name: "nev", section 1, moves to the first place, "kod" to the second,
    // and "extra" is hidden because it is not listed.
    g->setColumns({{"nev", 195}, {"kod", -1}});
    const QHeaderView* header = g->horizontalHeader();
    auto check = [&](const char* when) {
        EXPECT_EQ(header->visualIndex(1), 0) << when;
        EXPECT_EQ(header->visualIndex(0), 1) << when;
        EXPECT_TRUE(header->isSectionHidden(2)) << when;
        EXPECT_EQ(g->columnWidth(1), 195) << when;
        EXPECT_EQ(g->columnWidth(0), DBGrid::kFallbackColumnWidth) << when;
    };
    check("after setColumns");
    // Passing through an empty table checks that the layout does not depend on there being rows.
    model_.reload(0);
    model_.reload(3);
    check("after reloads");

    // What the operator makes of the columns stays across reloads.
    g->horizontalHeader()->resizeSection(1, 150);
    // moveSection takes visual positions while resizeSection takes the logical section, so this
    // moves "kod" from second place back to first, and the 150 above belongs to "nev".
    g->horizontalHeader()->moveSection(1, 0);
    model_.reload(2);
    EXPECT_EQ(header->visualIndex(0), 0);
    EXPECT_EQ(header->visualIndex(1), 1);
    EXPECT_EQ(g->columnWidth(1), 150);
}

} // namespace
