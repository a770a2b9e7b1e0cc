// A row typed into a mapping grid and not yet written, met by each close that
// the program starts: a pairing, the refresh cycle, a reconnect, closing the
// window. A row that can be written is written first; one that cannot is kept
// for correction (and the close does not happen) or dropped (and it does), as
// the operator answers. A reconnect inside the server check asks nobody: it keeps
// the row apart, and the next close the program starts on purpose asks. The row
// indicator marks a row not yet written.

#include "support/QStringPrint.h"
#include "support/TestDatabase.h"
#include "support/WindowFixture.h"

#include "app/DBGrid.h"
#include "db/Clock.h"
#include "db/QueryModel.h"
#include "db/TZConnection.h"
#include "db/TZQuery.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTabWidget>
#include <QTest>

using namespace testsupport;

namespace {

enum class Close { Pairing, Refresh, Reconnect, WindowClose };
enum class Row { Writable, KeptForCorrection, Dropped };

struct Case {
    Close close;
    Row row;
};

std::string closeName(Close c)
{
    switch (c) {
    case Close::Pairing: return "Pairing";
    case Close::Refresh: return "Refresh";
    case Close::Reconnect: return "Reconnect";
    case Close::WindowClose: return "WindowClose";
    }
    return "?";
}

std::string rowName(Row r)
{
    switch (r) {
    case Row::Writable: return "Writable";
    case Row::KeptForCorrection: return "KeptForCorrection";
    case Row::Dropped: return "Dropped";
    }
    return "?";
}

[[maybe_unused]] void PrintTo(const Case& c, std::ostream* os)
{
    *os << closeName(c.close) << '/' << rowName(c.row);
}

class UnsavedRowTest : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override
    {
        db.exec(QStringLiteral(
            "INSERT INTO partner_3 VALUES (5, 'Szilva'); INSERT INTO partner_4 VALUES (6, 'Szilva négy');"
            "INSERT INTO partner_kodok VALUES (7, 'Hét', NULL, NULL)"));
        w = std::make_unique<WindowFixture>(db);
        w->form().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w->form()));
        // The partner page, with every mapping row in view.
        auto* pages = w->control<QTabWidget>(QStringLiteral("PageControl1"));
        for (int i = 0; i < pages->count(); ++i)
            if (pages->widget(i)->isAncestorOf(mappingGrid())) pages->setCurrentIndex(i);
        ASSERT_TRUE(mappingGrid()->isVisible());
        w->click(QStringLiteral("RadioButton_mindentetel"));
        w->refresh();
        ASSERT_TRUE(w->failures().isEmpty()) << w->failures().join('\n').toStdString();
    }

    void TearDown() override { Clock::setOverride({}); }

    DBGrid* mappingGrid() const { return w->control<DBGrid>(QStringLiteral("DBGrid1")); }
    TZQuery* mapping() const { return w->form().ZQuery_partner; }

    int column(const QString& field) const
    {
        for (int c = 0; c < mappingGrid()->model()->columnCount(); ++c)
            if (mappingGrid()->model()->headerData(c, Qt::Horizontal).toString() == field) return c;
        ADD_FAILURE() << "no column " << field.toStdString();
        return 0;
    }

    int rowMark(int row) const
    {
        return mappingGrid()->model()->headerData(row, Qt::Vertical, QueryModel::RowMarkRole).toInt();
    }

    // The incomplete row gets a logistics code typed into it; "abc" is no number and
    // cannot be written.
    void typeCode(const QString& text)
    {
        w->clickCell(QStringLiteral("DBGrid1"), 0, column(QStringLiteral("partner_kod_4")));
        WindowFixture::typeInCell(mappingGrid(), text);
        ASSERT_EQ(mapping()->state(), TZQuery::State::Edit);
    }

    // Starts the close; true when it went ahead.
    bool runClose(Close close)
    {
        TZConnection* connection = w->form().ZConnection1;
        const quint64 session = connection->sessionId();
        switch (close) {
        case Close::Pairing:
            clickName(QStringLiteral("DBGrid2"), QStringLiteral("Szilva"));
            clickName(QStringLiteral("DBGrid3"), QStringLiteral("Szilva négy"));
            w->click(QStringLiteral("Button1"));
            return db.scalar(QStringLiteral(
                       "SELECT count(*) FROM partner_kodok WHERE partner_kod_3 = 5 AND partner_kod_4 = 6")) ==
                   QLatin1String("1");
        case Close::Refresh: w->refresh(); return connection->sessionId() != session;
        case Close::Reconnect: {
            // The server's answer to the ping before an open comes after 20 s by the clock:
            // the session works, but the reconnect cycle replaces it.
            int readings = 0;
            Clock::setOverride([&readings] { return readings++ == 0 ? qint64(0) : qint64(20001); });
            w->pressEnter(QStringLiteral("Edit_partner_3"));
            Clock::setOverride({});
            return connection->sessionId() != session;
        }
        case Close::WindowClose: return w->form().close();
        }
        return false;
    }

    void clickName(const QString& grid, const QString& name)
    {
        const QStringList names = w->gridColumn(grid, QStringLiteral("nev"));
        const int row = int(names.indexOf(name));
        ASSERT_GE(row, 0) << name.toStdString();
        w->clickCell(grid, row, 0);
    }

    // "<NULL>" while nothing is written.
    QString storedCode() const
    {
        return db.scalar(QStringLiteral("SELECT partner_kod_4 FROM partner_kodok WHERE partner_kod_3 = 7"));
    }

    TestDatabase db;
    std::unique_ptr<WindowFixture> w;
};

TEST_P(UnsavedRowTest, IsWrittenOrSettledBeforeTheClose)
{
    const Case c = GetParam();
    const bool writable = c.row == Row::Writable;
    typeCode(writable ? QStringLiteral("8") : QStringLiteral("abc"));
    EXPECT_EQ(rowMark(0), int(QueryModel::RowMark::Edited));
    EXPECT_EQ(storedCode(), QStringLiteral("<NULL>")) << "nothing is written while the row is current";

    std::shared_ptr<WindowFixture::SeenMessageBox> question;
    if (!writable)
        question =
            WindowFixture::answerNextMessageBox(c.row == Row::KeptForCorrection ? QMessageBox::Yes : QMessageBox::No);
    const bool wentAhead = runClose(c.close);
    EXPECT_TRUE(w->failures().isEmpty()) << w->failures().join('\n').toStdString();

    if (c.close == Close::Reconnect && !writable) {
        // The reconnect goes ahead without a question; the row waits apart from the closed list.
        EXPECT_TRUE(wentAhead);
        EXPECT_FALSE(question->seen) << "asked inside the server check";
        EXPECT_TRUE(mapping()->hasHeldRow());
        EXPECT_EQ(storedCode(), QStringLiteral("<NULL>"));
        // The refresh cycle closes the lists on purpose: it cannot write the row and asks.
        const bool refreshed = runClose(Close::Refresh);
        EXPECT_TRUE(w->failures().isEmpty()) << w->failures().join('\n').toStdString();
        ASSERT_TRUE(question->seen);
        EXPECT_TRUE(question->text.contains(QStringLiteral("nem menthető"))) << question->text.toStdString();
        EXPECT_EQ(refreshed, c.row == Row::Dropped);
        EXPECT_EQ(mapping()->hasHeldRow(), c.row == Row::KeptForCorrection);
        EXPECT_EQ(storedCode(), QStringLiteral("<NULL>"));
        return;
    }

    switch (c.row) {
    case Row::Writable:
        EXPECT_TRUE(wentAhead);
        EXPECT_EQ(storedCode(), QStringLiteral("8"));
        break;
    case Row::KeptForCorrection:
        ASSERT_TRUE(question->seen);
        EXPECT_EQ(question->buttons, QMessageBox::Yes | QMessageBox::No);
        EXPECT_TRUE(question->text.contains(QStringLiteral("nem menthető"))) << question->text.toStdString();
        EXPECT_FALSE(wentAhead);
        // The operator's text is still there to be corrected, marked as not written.
        EXPECT_EQ(mapping()->state(), TZQuery::State::Edit);
        EXPECT_EQ(mappingGrid()->model()->index(0, column(QStringLiteral("partner_kod_4"))).data().toString(),
                  QStringLiteral("abc"));
        EXPECT_EQ(rowMark(0), int(QueryModel::RowMark::Edited));
        EXPECT_EQ(storedCode(), QStringLiteral("<NULL>"));
        break;
    case Row::Dropped:
        ASSERT_TRUE(question->seen);
        EXPECT_TRUE(wentAhead);
        EXPECT_NE(mapping()->state(), TZQuery::State::Edit);
        EXPECT_EQ(storedCode(), QStringLiteral("<NULL>"));
        break;
    }
}

std::vector<Case> allCases()
{
    std::vector<Case> cases;
    for (Close close : {Close::Pairing, Close::Refresh, Close::Reconnect, Close::WindowClose})
        for (Row row : {Row::Writable, Row::KeptForCorrection, Row::Dropped}) cases.push_back({close, row});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(EachClose, UnsavedRowTest, ::testing::ValuesIn(allCases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return closeName(info.param.close) + "_" + rowName(info.param.row);
                         });

// A new row shows the insert mark until it is written; the current row of a
// written list shows none.
TEST_F(UnsavedRowTest, NewRowIsMarkedUntilWritten)
{
    EXPECT_EQ(rowMark(0), int(QueryModel::RowMark::None));
    w->clickCell(QStringLiteral("DBGrid1"), 0, column(QStringLiteral("nev_3")));
    QTest::keyClick(mappingGrid(), Qt::Key_Insert);
    ASSERT_EQ(mapping()->state(), TZQuery::State::Insert);
    EXPECT_EQ(rowMark(0), int(QueryModel::RowMark::Inserted));
    WindowFixture::typeInCell(mappingGrid(), QStringLiteral("Új"));
    EXPECT_EQ(rowMark(0), int(QueryModel::RowMark::Inserted));
    w->refresh();
    EXPECT_TRUE(w->failures().isEmpty()) << w->failures().join('\n').toStdString();
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT count(*) FROM partner_kodok WHERE nev_3 = 'Új'")), QStringLiteral("1"));
    EXPECT_EQ(rowMark(0), int(QueryModel::RowMark::None));
}

} // namespace
