// The view modes of the two mapping grids over every combination of present,
// 0 and NULL codes, chosen by the real radio buttons.

#include "support/QStringPrint.h"
#include "support/TestDatabase.h"
#include "support/WindowFixture.h"

#include "db/TZQuery.h"
#include "db/Win1250.h"
#include "pairing/QueryTemplates.h"

#include <gtest/gtest.h>

#include <QRadioButton>
#include <QTimer>

#include <algorithm>

using namespace testsupport;

namespace {

// One mapping row per code combination; its billing name tells which.
struct Combination {
    // Stored in nev_3 of the row, so the names read back from a grid tell which combinations it
    // lists.
    const char* name;
    // Both codes are SQL text pasted into the INSERT without quotes, so "NULL" becomes a real NULL
    // and "0" a number.
    const char* code3;
    const char* code4;
    // Expected visibility of the row in each mode. The flags are set by hand, independently of the
    // SQL that condition() builds.
    bool all, unpaired, paired;
};

// A row with no present code on either side belongs to no mode, not even "all". The present codes
// are all different, so no two rows share one.
const Combination kCombinations[] = {
    {"present/present", "1", "2", true, false, true},   {"present/0", "3", "0", true, true, false},
    {"present/NULL", "4", "NULL", true, true, false},   {"0/present", "0", "5", true, true, false},
    {"NULL/present", "NULL", "6", true, true, false},   {"0/0", "0", "0", false, false, false},
    {"NULL/NULL", "NULL", "NULL", false, false, false}, {"0/NULL", "0", "NULL", false, false, false},
    {"NULL/0", "NULL", "0", false, false, false},
};

struct Mode {
    const char* name;
    // Points at the flag of Combination that holds this mode's expectation, so one loop can serve
    // all three modes.
    bool Combination::*shown;
};

// The order is fixed: the index here is also the mode number condition() takes and the index into
// MappingView::buttons.
const Mode kModes[] = {
    {"all", &Combination::all}, {"unpaired", &Combination::unpaired}, {"paired", &Combination::paired}};

struct MappingView {
    const char* table;
    const char* code3;
    const char* code4;
    const char* grid;
    const char* label;
    const char* query;
    const char* buttons[3]; // all, unpaired only, paired only
};

const MappingView kViews[] = {
    {"partner_kodok",
     "partner_kod_3",
     "partner_kod_4",
     "DBGrid1",
     "Label_t3_t4",
     "ZQuery_partner",
     {"RadioButton_mindentetel", "RadioButton_csak_parnelkuliek", "RadioButton_csak_paroztatott"}},
    {"tetel_kodok",
     "kod_3",
     "kod_4",
     "DBGrid_tetel_kodok",
     "Label_tetel34",
     "ZQuery_tetel_kodok",
     {"RadioButton_m", "RadioButton_cspn", "RadioButton_csp"}},
};

// Found by GoogleTest through argument-dependent lookup; without it a failing parameter would be
// printed as raw bytes.
void PrintTo(const MappingView& v, std::ostream* os)
{
    *os << v.query;
}

// The text is compared as a whole with the query's filter line, so spacing, letter case and
// brackets count as well as meaning. Any mode other than 1 or 2 gives the base condition alone.
QString condition(const MappingView& v, int mode)
{
    const QString c3 = QLatin1String(v.code3), c4 = QLatin1String(v.code4);
    // NULL codes rely on SQL's three-valued logic. For 0/NULL the AND is unknown, so is its NOT,
    // and WHERE drops the row. For 4/NULL the first comparison is false, which makes the AND false
    // and keeps the row.
    const QString base = QStringLiteral("WHERE (NOT((%1 = 0) AND (%2 = 0)))").arg(c3, c4);
    // One missing side is enough here: 3/0 passes by the zero test, 4/NULL by the null test.
    // NULL/0 would pass too, but the base condition has already dropped it.
    if (mode == 1)
        return base + QStringLiteral(" AND ((%1 is null) OR (%2 is null) OR (%1 = 0) OR (%2 = 0))").arg(c3, c4);
    if (mode == 2)
        return base +
               QStringLiteral(" AND ((not(%1 is null)) and (not(%2 is null)) and (not(%1 = 0)) and (not(%2 = 0)))")
                   .arg(c3, c4);
    return base;
}

// Takes a copy and orders it by QString's own comparison, so that lists can be compared as sets
// without depending on the database's collation. Duplicates stay and still count.
QStringList sorted(QStringList l)
{
    std::sort(l.begin(), l.end());
    return l;
}

// Yields 5 names for "all", 4 for "unpaired" and 1 for "paired", in table order.
QStringList expectedNames(bool Combination::*shown)
{
    QStringList out;
    for (const Combination& c : kCombinations)
        if (c.*shown) out << QString::fromLatin1(c.name);
    return out;
}

class ViewModeTest : public ::testing::TestWithParam<MappingView> {
protected:
    // Runs before the test body, so the rows are there before any window opens. The second
    // combination becomes (3, 'present/0', 0, 'logisztika').
    void SetUp() override
    {
        const MappingView& v = GetParam();
        QStringList values;
        for (const Combination& c : kCombinations)
            values << QStringLiteral("(%1, '%2', %3, 'logisztika')")
                          .arg(QLatin1String(c.code3), QLatin1String(c.name), QLatin1String(c.code4));
        db.exec(QStringLiteral("INSERT INTO %1 (%2, nev_3, %3, nev_4) VALUES %4")
                    .arg(QLatin1String(v.table), QLatin1String(v.code3), QLatin1String(v.code4), values.join(u',')));
    }

    // A fixture member outlives the WindowFixture local to a test body, so the window is gone
    // before its database is.
    TestDatabase db;
};

// Each button, clicked and applied by the refresh cycle, shows exactly the rows
// its condition selects and counts them; all = unpaired + paired.
TEST_P(ViewModeTest, EachModeShowsItsCombinationsAndCountsThem)
{
    const MappingView& v = GetParam();
    WindowFixture w(db);
    auto* query = w.form().findChild<TZQuery*>(QLatin1String(v.query));
    int counts[3] = {};
    for (int m = 0; m < 3; ++m) {
        SCOPED_TRACE(std::string("mode ") + kModes[m].name);
        w.click(QLatin1String(v.buttons[m]));
        EXPECT_TRUE(w.control<QRadioButton>(QLatin1String(v.buttons[m]))->isChecked());
        EXPECT_TRUE(w.form().Timer1->isActive()) << "the click arms the refresh timer";
        w.refresh();
        ASSERT_TRUE(w.failures().isEmpty()) << w.failures().join('\n').toStdString();
        EXPECT_EQ(query->SQL[templates::kMappingFilterSlot], condition(v, m));
        const QStringList expected = expectedNames(kModes[m].shown);
        EXPECT_EQ(sorted(w.gridColumn(QLatin1String(v.grid), QStringLiteral("nev_3"))), sorted(expected));
        EXPECT_EQ(w.label(QLatin1String(v.label)), QString::number(expected.size()));
        counts[m] = w.label(QLatin1String(v.label)).toInt();

        // The grid shows what the statement sent returns through another session, in its order.
        ASSERT_TRUE(query->lastParams().empty());
        // With no parameters to bind, the sent statement can be run again as it stands, once its
        // Windows-1250 bytes are decoded. Its second column is compared with nev_3, and neither
        // list is sorted, so a difference in order fails too.
        QStringList fromSql;
        for (const QStringList& row :
             db.rows(win1250::decode(query->lastStatement().constData(), query->lastStatement().size())))
            fromSql << row[1];
        EXPECT_EQ(w.gridColumn(QLatin1String(v.grid), QStringLiteral("nev_3")), fromSql);
    }
    // 5 = 4 + 1 with these rows: none may be counted in both narrower modes or be missing from
    // both.
    EXPECT_EQ(counts[0], counts[1] + counts[2]);
}

// With no button of the group checked the base condition applies, as with "all".
TEST_P(ViewModeTest, NoButtonCheckedShowsAll)
{
    const MappingView& v = GetParam();
    WindowFixture w(db);
    auto* query = w.form().findChild<TZQuery*>(QLatin1String(v.query));
    for (const char* name : v.buttons) {
        auto* button = w.control<QRadioButton>(QLatin1String(name));
        // Qt ignores unchecking the checked button of an auto-exclusive group, so exclusivity has
        // to go first.
        button->setAutoExclusive(false);
        button->setChecked(false);
    }
    // Reopening the query directly, with no click or refresh cycle, must be enough to bring the
    // filter line up to date.
    query->Close();
    query->Open();
    EXPECT_EQ(query->SQL[templates::kMappingFilterSlot], condition(v, 0));
    EXPECT_EQ(sorted(w.gridColumn(QLatin1String(v.grid), QStringLiteral("nev_3"))),
              sorted(expectedNames(&Combination::all)));
    EXPECT_EQ(w.label(QLatin1String(v.label)), QStringLiteral("5"));
}

INSTANTIATE_TEST_SUITE_P(Views, ViewModeTest, ::testing::ValuesIn(kViews),
                         [](const auto& info) { return std::string(info.param.table); });

// The two workspaces' groups are independent: a mode chosen on one page
// leaves the other page's mapping view as it was.
TEST(ViewModeGroups, TheWorkspacesModesAreIndependent)
{
    TestDatabase db;
    // Each table gets one full pair and one half pair; the missing code is NULL in one and 0 in
    // the other, so both forms of "missing" are covered.
    db.exec(QStringLiteral(
        "INSERT INTO partner_kodok VALUES (1, 'pár', 2, 'pár'), (3, 'fél', NULL, NULL);"
        "INSERT INTO tetel_kodok VALUES (1, 'pár', 'db', 2, 'pár', 'db'), (3, 'fél', 'db', 0, NULL, NULL);"));
    WindowFixture w(db);
    w.click(QStringLiteral("RadioButton_csak_paroztatott"));
    w.refresh();
    // Nothing has clicked this button: the item page is expected to start in the unpaired mode and
    // stay there, listing only the half pair.
    EXPECT_TRUE(w.control<QRadioButton>(QStringLiteral("RadioButton_cspn"))->isChecked());
    EXPECT_EQ(w.gridColumn(QStringLiteral("DBGrid1"), QStringLiteral("nev_3")), QStringList{QStringLiteral("pár")});
    EXPECT_EQ(w.gridColumn(QStringLiteral("DBGrid_tetel_kodok"), QStringLiteral("nev_3")),
              QStringList{QStringLiteral("fél")});
    EXPECT_TRUE(w.failures().isEmpty()) << w.failures().join('\n').toStdString();
}

} // namespace
