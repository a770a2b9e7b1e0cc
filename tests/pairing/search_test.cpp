// Name search in the four source lists, typed into the real search boxes;
// the count labels; Enter and the clear buttons.

#include "support/QStringPrint.h"
#include "support/TestDatabase.h"
#include "support/WindowFixture.h"

#include "app/DBGrid.h"
#include "db/TZQuery.h"
#include "db/Win1250.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QTest>

#include <algorithm>

using namespace testsupport;

namespace {

// Makes a PostgreSQL string literal by doubling the single quotes, so O'Brien becomes 'O''Brien'.
// Backslashes are left alone, because a plain literal takes them as ordinary characters under the
// server's default settings. Both the inserted names and the patterns put in place of $1 go
// through here, so the two sides of a comparison are quoted alike.
QString sqlLiteral(const QString& s)
{
    QString q = s;
    q.replace(u'\'', QStringLiteral("''"));
    return u'\'' + q + u'\'';
}

// Takes the list by value and sorts that copy by code unit, not by Hungarian collation. This is
// enough to compare two lists as sets that keep their duplicates; it says nothing about the order
// a user sees.
QStringList sorted(QStringList l)
{
    std::sort(l.begin(), l.end());
    return l;
}

// Real key presses, one per character, each carrying its text (also for
// letters outside ASCII, which QTest::keyClicks cannot send).
void typeKeys(QWidget* widget, const QString& text)
{
    // The key code comes from the upper-case letter, while the text carries the character as
    // written, so "a" and "A" send the same key without a Shift modifier and the box still
    // receives the right case. The loop goes by UTF-16 unit, so a character outside the basic
    // plane would arrive as two separate events.
    for (const QChar ch : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key(ch.toUpper().unicode()), QString(ch), Qt::NoModifier);
}

// Replaces the text of a search box by typing; Enter optional.
void typeInto(WindowFixture& w, const QString& box, const QString& text, bool enter)
{
    // Selecting everything and pressing Delete empties the box first. With an empty text that is
    // the only edit made, and the optional Enter then searches for everything. Without Enter the
    // text stays in the box and the caller decides what happens next.
    auto* edit = w.control<QLineEdit>(box);
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    typeKeys(edit, text);
    if (enter) QTest::keyClick(edit, Qt::Key_Return);
}

// Records every open (after-open) and every before-open of the window's six
// queries, keeping the handlers the window bound.
class OpenLog {
public:
    // The installed handlers capture this log by pointer and are not taken off again, so none of
    // the queries may open once the log is gone. Create it after the window and after any
    // preparing searches, because opens before that point are not recorded.
    explicit OpenLog(TForm1& form)
    {
        for (TZQuery* q : {form.ZQuery_tetel_kodok, form.ZQuery_tetel_3, form.ZQuery_tetel_4, form.ZQuery_partner,
                           form.ZQuery_partner_3, form.ZQuery_partner_4}) {
            // The bound handler is copied before the assignment below replaces it. Reading
            // q->AfterOpen inside the new handler instead would find the new handler itself and
            // recurse. A query with nothing bound is allowed, hence the test before the call.
            TZQuery::Event after = q->AfterOpen;
            q->AfterOpen = [this, after](TZQuery& self) {
                events << QStringLiteral("open ") + self.objectName();
                if (after) after(self);
            };
        }
    }
    // Entries are in the order they happened. ClearTest appends its text changes to the same list,
    // so that one comparison covers the order of edits and reloads together.
    QStringList events;
};

// The names of one fixture, the same on all four source tables.
const QStringList kNames = {
    QStringLiteral("Alma Kft."),        QStringLiteral("Alma"),
    QStringLiteral("Álmos Bt."),        QStringLiteral("álom Zrt."),
    QStringLiteral("Őz Kft."),          QStringLiteral("őrség Kft."),
    QStringLiteral("Kalmár 100% Kft."), QStringLiteral("Kalmár 100 Kft."),
    QStringLiteral("A_B Kft."),         QStringLiteral("AXB Kft."),
    QStringLiteral("O'Brien Ltd."),     QStringLiteral("a:b Bt."),
    QStringLiteral("Pálma Bt."),        QStringLiteral("C\\D Kft."),
    QStringLiteral("CD Bt."),
};

// Numbers the names from 1 in the order of kNames and puts the same codes into all four tables, so
// one table of expected results serves every list. No mapping rows are written, so no record is
// left out as already paired.
void fillSources(const TestDatabase& db)
{
    QStringList partners, items;
    int kod = 0;
    for (const QString& name : kNames) {
        ++kod;
        // The name is substituted last, so a percent sign in it, as in "Kalmár 100% Kft.", is
        // never scanned for another placeholder.
        partners << QStringLiteral("(%1, %2)").arg(kod).arg(sqlLiteral(name));
        items << QStringLiteral("(%1, %2, 'db')").arg(kod).arg(sqlLiteral(name));
    }
    // Item names may be NULL; such a record is never listed.
    items << QStringLiteral("(99, NULL, 'db')");
    // Each statement receives its rows before the four are joined. Calling arg on the joined text
    // would scan the names already inserted.
    db.exec(QStringLiteral("INSERT INTO partner_3 VALUES %1;").arg(partners.join(u',')) +
            QStringLiteral("INSERT INTO partner_4 VALUES %1;").arg(partners.join(u',')) +
            QStringLiteral("INSERT INTO tetel_3 VALUES %1;").arg(items.join(u',')) +
            QStringLiteral("INSERT INTO tetel_4 VALUES %1;").arg(items.join(u',')));
}

// The text is what the operator types, before the search appends its own "%". The expected names
// may stand in any order, since they are compared sorted.
struct SearchCase {
    const char* text;
    QStringList expected;
};

// Each text becomes the pattern text + "%", matched without regard to case but with regard to
// accents. So "AL" gives "AL%", which finds "Alma" but neither "Álmos Bt." nor "Kalmár 100 Kft.",
// where the letters are not at the start. "Alma " gives "Alma %" and drops the bare "Alma".
// Backslashes are doubled for C++: "A\\_B" is typed as A\_B, where the underscore stands for
// itself and "AXB Kft." no longer matches.
const SearchCase kSearches[] = {
    {"", kNames},
    {"%", kNames},
    {"alma", {"Alma Kft.", "Alma"}},
    {"AL", {"Alma Kft.", "Alma"}}, // A is not Á
    {"ÁL", {"Álmos Bt.", "álom Zrt."}},
    {"álo", {"álom Zrt."}},
    {"ő", {"Őz Kft.", "őrség Kft."}},
    {"ŐRS", {"őrség Kft."}},
    {"lma", {}},                                  // only inside a name
    {"%lma", {"Alma Kft.", "Alma", "Pálma Bt."}}, // anywhere
    {"A_B", {"A_B Kft.", "AXB Kft.", "a:b Bt."}}, // "_" is any one character
    {"A\\_B", {"A_B Kft."}},
    {"Kalmár 100%", {"Kalmár 100% Kft.", "Kalmár 100 Kft."}},
    {"kalmár 100\\%", {"Kalmár 100% Kft."}},
    {"C\\D", {"CD Bt."}},      // the backslash escapes the D
    {"C\\\\D", {"C\\D Kft."}}, // a literal backslash
    {"Alma ", {"Alma Kft."}},  // the trailing space counts
    {"o'b", {"O'Brien Ltd."}},
    {"O'Brien", {"O'Brien Ltd."}},
    {"A:B", {"a:b Bt."}},
    {"%:", {"a:b Bt."}},
    {"zzz", {}},
};

// Object names of the widgets and the query that belong to one list; the tests look them up at run
// time, so a renamed object shows up only when the tests run.
struct SourceList {
    const char* box;
    const char* grid;
    const char* label;
    const char* query;
};

const SourceList kLists[] = {
    {"Edit_partner_3", "DBGrid2", "Label_t3", "ZQuery_partner_3"},
    {"Edit_tetel_3", "DBGrid_tetel_3", "Label_tetel3", "ZQuery_tetel_3"},
    {"Edit_partner_4", "DBGrid3", "Label_t4", "ZQuery_partner_4"},
    {"Edit_tetel_4", "DBGrid_tetel_4", "Label_tetel4", "ZQuery_tetel_4"},
};

// GoogleTest finds this by argument-dependent lookup and prints the query name for a parameter
// instead of its raw bytes.
void PrintTo(const SourceList& l, std::ostream* os)
{
    *os << l.query;
}

class SearchTest : public ::testing::TestWithParam<SourceList> {};

// Every search text through the real box and Enter (in a logistics box Enter
// reloads the logistics list too). What the grid shows is what the same
// statement with the same pattern returns through another session.
TEST_P(SearchTest, TypedSearchTextsNarrowTheListAsTheSqlDoes)
{
    const SourceList list = GetParam();
    TestDatabase db;
    fillSources(db);
    WindowFixture w(db);
    ASSERT_TRUE(w.failures().isEmpty()) << w.failures().join('\n').toStdString();
    auto* query = w.form().findChild<TZQuery*>(QLatin1String(list.query));
    ASSERT_NE(query, nullptr);

    // One window serves all the texts, so each round also shows that nothing of the previous
    // search remains. A failed ASSERT ends the test for this list and skips the remaining texts.
    for (const SearchCase& c : kSearches) {
        const QString text = QString::fromUtf8(c.text);
        SCOPED_TRACE("search text \"" + text.toStdString() + "\"");
        typeInto(w, QLatin1String(list.box), text, true);
        ASSERT_TRUE(w.failures().isEmpty()) << w.failures().join('\n').toStdString();
        EXPECT_EQ(w.control<QLineEdit>(QLatin1String(list.box))->text(), text) << "the box keeps the text as typed";
        ASSERT_TRUE(query->Active());

        const QStringList shown = w.gridColumn(QLatin1String(list.grid), QStringLiteral("nev"));
        // Sorted on both sides because kSearches does not follow the list's order; the order
        // itself is checked against the database at the end of the round.
        EXPECT_EQ(sorted(shown), sorted(c.expected));
        EXPECT_EQ(w.label(QLatin1String(list.label)), QString::number(c.expected.size()));

        // The pattern travels as a bound value, never inside the statement text.
        ASSERT_EQ(query->lastParams().size(), 1u);
        ASSERT_TRUE(query->lastParams()[0].has_value());
        // The bound value holds Windows-1250 bytes, so it is decoded before the comparison. For
        // "ő" this also shows that the letter survived the conversion.
        const QByteArray& raw = *query->lastParams()[0];
        const QString pattern = win1250::decode(raw.constData(), raw.size());
        EXPECT_EQ(pattern, text + u'%');
        QString sql = win1250::decode(query->lastStatement().constData(), query->lastStatement().size());
        // Exactly one placeholder is required because the replacement below fills in every
        // occurrence.
        EXPECT_EQ(sql.count(QStringLiteral("$1")), 1);
        // Every string contains the empty string, so the check would fail for the empty search.
        if (!text.isEmpty()) {
            EXPECT_FALSE(sql.contains(text));
        }
        // Turns the sent statement into one that can run without parameters: for O'Brien, $1
        // becomes 'O''Brien%'.
        sql.replace(QStringLiteral("$1"), sqlLiteral(pattern));
        QStringList fromSql;
        // The name is the second column. The "<NULL>" marker is turned into an empty string so
        // that it compares equal to an empty grid cell.
        for (const QStringList& row : db.rows(sql)) fromSql << (row[1] == QLatin1String("<NULL>") ? QString() : row[1]);
        EXPECT_EQ(shown, fromSql) << "the grid shows what the statement returns, in its order";
    }
}

// A character that the connection cannot carry is refused, naming it, before
// the statement is sent; the list stays closed and its count unchanged.
TEST_P(SearchTest, ACharacterOutsideTheConnectionsCodePageIsRefusedBeforeSending)
{
    const SourceList list = GetParam();
    TestDatabase db;
    fillSources(db);
    WindowFixture w(db);
    auto* query = w.form().findChild<TZQuery*>(QLatin1String(list.query));
    typeInto(w, QLatin1String(list.box), QStringLiteral("al"), true);
    ASSERT_TRUE(w.failures().isEmpty()) << w.failures().join('\n').toStdString();
    const QByteArray statement = query->lastStatement();
    const auto params = query->lastParams();

    typeInto(w, QLatin1String(list.box), QStringLiteral("Бa"), true);
    ASSERT_EQ(w.failures().size(), 1) << w.failures().join('\n').toStdString();
    EXPECT_TRUE(w.failures()[0].contains(QStringLiteral("\u201EБ\u201D"))) << w.failures()[0].toStdString();
    EXPECT_TRUE(w.failures()[0].contains(QStringLiteral("U+0411"))) << w.failures()[0].toStdString();
    EXPECT_FALSE(query->Active());
    EXPECT_EQ(w.gridColumn(QLatin1String(list.grid), QStringLiteral("nev")), QStringList());
    EXPECT_EQ(w.label(QLatin1String(list.label)), QStringLiteral("2"));
    EXPECT_EQ(query->lastStatement(), statement) << "nothing was sent";
    EXPECT_EQ(query->lastParams(), params);

    // The next search works again.
    w.clearFailures();
    typeInto(w, QLatin1String(list.box), QStringLiteral("álo"), true);
    EXPECT_TRUE(w.failures().isEmpty()) << w.failures().join('\n').toStdString();
    EXPECT_EQ(w.label(QLatin1String(list.label)), QStringLiteral("1"));
}

// Dropping the seven characters of "ZQuery_" leaves test names such as partner_3.
INSTANTIATE_TEST_SUITE_P(Lists, SearchTest, ::testing::ValuesIn(kLists),
                         [](const auto& info) { return std::string(info.param.query).substr(7); });

// Counts are result rows: a record named by two mapping rows without a
// partner is listed, and counted, twice; an empty result shows "0".
TEST(CountLabels, CountResultRowsIncludingDoublesAndZero)
{
    // Alma has two mapping rows whose other side is 0 or NULL, so she stays unpaired and appears
    // twice. Barack is paired with 40, which removes both of them from their lists, and the record
    // with code 0 is not listed. That leaves three billing rows and one logistics row. Among the
    // items, Szilva doubles in the same way and the nameless record 6 is left out.
    TestDatabase db;
    db.exec(QStringLiteral(
        "INSERT INTO partner_3 VALUES (1, 'Alma'), (2, 'Barack'), (3, 'Cseresznye'), (0, 'Nulla');"
        "INSERT INTO partner_4 VALUES (40, 'Barack négy'), (41, 'Dinnye');"
        "INSERT INTO partner_kodok VALUES (1, 'Alma', 0, NULL), (1, 'Alma', NULL, NULL), (2, 'Barack', 40, 'Barack négy');"
        "INSERT INTO tetel_3 VALUES (5, 'Szilva', 'kg'), (6, NULL, 'kg');"
        "INSERT INTO tetel_kodok VALUES (5, 'Szilva', 'kg', 0, NULL, NULL), (5, 'Szilva', 'kg', NULL, NULL, NULL);"));
    WindowFixture w(db);
    ASSERT_TRUE(w.failures().isEmpty()) << w.failures().join('\n').toStdString();

    EXPECT_EQ(w.gridColumn(QStringLiteral("DBGrid2"), QStringLiteral("nev")),
              (QStringList{"Alma", "Alma", "Cseresznye"}));
    EXPECT_EQ(w.label(QStringLiteral("Label_t3")), QStringLiteral("3"));
    EXPECT_EQ(w.label(QStringLiteral("Label_t4")), QStringLiteral("1"));
    EXPECT_EQ(w.label(QStringLiteral("Label_t3_t4")), QStringLiteral("2")); // unpaired only at start
    EXPECT_EQ(w.label(QStringLiteral("Label_tetel3")), QStringLiteral("2"));
    EXPECT_EQ(w.label(QStringLiteral("Label_tetel4")), QStringLiteral("0"));
    EXPECT_EQ(w.label(QStringLiteral("Label_tetel34")), QStringLiteral("2"));

    // The doubling also holds under a filter: the one matching record still gives two rows.
    typeInto(w, QStringLiteral("Edit_partner_3"), QStringLiteral("alm"), true);
    EXPECT_EQ(w.label(QStringLiteral("Label_t3")), QStringLiteral("2"));
    typeInto(w, QStringLiteral("Edit_partner_3"), QStringLiteral("x"), true);
    EXPECT_EQ(w.label(QStringLiteral("Label_t3")), QStringLiteral("0"));
    EXPECT_TRUE(w.gridColumn(QStringLiteral("DBGrid2"), QStringLiteral("nev")).isEmpty());
    typeInto(w, QStringLiteral("Edit_tetel_3"), QStringLiteral("x"), true);
    EXPECT_EQ(w.label(QStringLiteral("Label_tetel3")), QStringLiteral("0"));
    EXPECT_TRUE(w.failures().isEmpty()) << w.failures().join('\n').toStdString();
}

struct BillingBox {
    const char* box;
    const char* query;
};

void PrintTo(const BillingBox& b, std::ostream* os)
{
    *os << b.box;
}

class EnterTest : public ::testing::TestWithParam<BillingBox> {};

// Typing only edits the box; Enter reloads that box's billing list and nothing else.
TEST_P(EnterTest, EnterReloadsOnlyItsBillingList)
{
    TestDatabase db;
    fillSources(db);
    WindowFixture w(db);
    // Created after the window, so the opens at start-up are not in the log.
    OpenLog log(w.form());
    typeInto(w, QLatin1String(GetParam().box), QStringLiteral("Alma x"), false);
    EXPECT_EQ(log.events, QStringList()) << "typing reloads nothing";
    w.pressEnter(QLatin1String(GetParam().box));
    // The whole list is compared, so a second open of the same query would fail the test as well
    // as an open of another one. The text matches no name, which shows that an empty result is
    // logged as an open too.
    EXPECT_EQ(log.events, QStringList{QStringLiteral("open ") + QLatin1String(GetParam().query)});
    EXPECT_TRUE(w.failures().isEmpty()) << w.failures().join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Boxes, EnterTest,
                         ::testing::Values(BillingBox{"Edit_partner_3", "ZQuery_partner_3"},
                                           BillingBox{"Edit_tetel_3", "ZQuery_tetel_3"}),
                         [](const auto& info) { return std::string(info.param.query).substr(7); });

// One workspace's clear button with its two boxes, queries and grids, billing and logistics apart,
// so the same tests can check the order between the two sides.
struct ClearCase {
    const char* button;
    const char* billingBox;
    const char* logisticsBox;
    const char* billingQuery;
    const char* logisticsQuery;
    const char* billingGrid;
    const char* logisticsGrid;
};

void PrintTo(const ClearCase& c, std::ostream* os)
{
    *os << c.button;
}

class ClearTest : public ::testing::TestWithParam<ClearCase> {};

// The clear button empties the logistics box, then the billing box, then
// reloads the billing list and then the logistics list, both unfiltered.
TEST_P(ClearTest, ClearEmptiesBothBoxesThenReloadsBillingThenLogistics)
{
    const ClearCase c = GetParam();
    TestDatabase db;
    fillSources(db);
    WindowFixture w(db);
    typeInto(w, QLatin1String(c.billingBox), QStringLiteral("alma"), true);
    // The text is set directly and the query closed and opened by hand, which narrows the
    // logistics list without an Enter in its box. The size check below confirms that opening
    // picked up the new text: "Őz Kft." and "őrség Kft." remain.
    w.control<QLineEdit>(QLatin1String(c.logisticsBox))->setText(QStringLiteral("ő"));
    w.form().findChild<TZQuery*>(QLatin1String(c.logisticsQuery))->Close();
    w.form().findChild<TZQuery*>(QLatin1String(c.logisticsQuery))->Open();
    // Both lists must be narrowed before the click; otherwise the full sizes at the end would not
    // show that the filters were dropped.
    ASSERT_EQ(w.gridColumn(QLatin1String(c.billingGrid), QStringLiteral("nev")).size(), 2);
    ASSERT_EQ(w.gridColumn(QLatin1String(c.logisticsGrid), QStringLiteral("nev")).size(), 2);

    OpenLog log(w.form());
    for (const char* box : {c.billingBox, c.logisticsBox}) {
        auto* edit = w.control<QLineEdit>(QLatin1String(box));
        // QLineEdit emits textChanged only when the text really changes, so both boxes must hold
        // something before the click or their entries would be missing from the log.
        QObject::connect(edit, &QLineEdit::textChanged, edit, [&log, edit](const QString& t) {
            log.events << edit->objectName() + QStringLiteral(" = \"") + t + u'"';
        });
    }
    w.click(QLatin1String(c.button));
    EXPECT_EQ(log.events, (QStringList{QLatin1String(c.logisticsBox) + QStringLiteral(" = \"\""),
                                       QLatin1String(c.billingBox) + QStringLiteral(" = \"\""),
                                       QStringLiteral("open ") + QLatin1String(c.billingQuery),
                                       QStringLiteral("open ") + QLatin1String(c.logisticsQuery)}));
    // The item tables hold one row more than kNames, the record without a name, which must not be
    // counted here.
    EXPECT_EQ(w.gridColumn(QLatin1String(c.billingGrid), QStringLiteral("nev")).size(), kNames.size());
    EXPECT_EQ(w.gridColumn(QLatin1String(c.logisticsGrid), QStringLiteral("nev")).size(), kNames.size());
    EXPECT_TRUE(w.failures().isEmpty()) << w.failures().join('\n').toStdString();
}

// A billing list that cannot be reopened ends the click: one failure message,
// the logistics list is not reloaded, both boxes are already empty.
TEST_P(ClearTest, AFailedBillingReloadSkipsTheLogisticsReload)
{
    const ClearCase c = GetParam();
    TestDatabase db;
    fillSources(db);
    WindowFixture w(db);
    typeInto(w, QLatin1String(c.billingBox), QStringLiteral("alma"), true);
    // Typed without Enter: the box has text to be cleared, while the logistics list stays open as
    // it was loaded at start.
    typeInto(w, QLatin1String(c.logisticsBox), QStringLiteral("ő"), false);
    // Cutting "ZQuery_" from the query's name gives the table it reads, such as partner_3. The
    // same string picks the count label and is looked for in the failure message.
    const QString billingTable = QString::fromLatin1(c.billingQuery).mid(7);
    const QString billingLabel = w.label(billingTable == QLatin1String("partner_3") ? QStringLiteral("Label_t3")
                                                                                    : QStringLiteral("Label_tetel3"));
    // The window is already up, so renaming the table leaves the lists loaded so far alone and
    // makes only the next billing statement fail.
    db.exec(QStringLiteral("ALTER TABLE %1 RENAME TO %1_elsewhere").arg(billingTable));

    OpenLog log(w.form());
    w.click(QLatin1String(c.button));
    ASSERT_EQ(w.failures().size(), 1) << w.failures().join('\n').toStdString();
    EXPECT_TRUE(w.failures()[0].contains(billingTable)) << w.failures()[0].toStdString();
    EXPECT_EQ(log.events, QStringList()) << "the logistics list is not reopened";
    // The billing query was closed for the reload and could not open again, whereas the logistics
    // query is still active from before the click.
    EXPECT_FALSE(w.form().findChild<TZQuery*>(QLatin1String(c.billingQuery))->Active());
    EXPECT_TRUE(w.form().findChild<TZQuery*>(QLatin1String(c.logisticsQuery))->Active());
    EXPECT_TRUE(w.gridColumn(QLatin1String(c.billingGrid), QStringLiteral("nev")).isEmpty());
    // The count keeps its value from the search for "alma", because a failed open does not update
    // it.
    EXPECT_EQ(w.label(billingTable == QLatin1String("partner_3") ? QStringLiteral("Label_t3")
                                                                 : QStringLiteral("Label_tetel3")),
              billingLabel);
    // The boxes are emptied before the first reload and are not filled again when it fails.
    EXPECT_EQ(w.control<QLineEdit>(QLatin1String(c.billingBox))->text(), QString());
    EXPECT_EQ(w.control<QLineEdit>(QLatin1String(c.logisticsBox))->text(), QString());
}

// Here the button's name is used whole as the test name, since it is already a valid identifier.
INSTANTIATE_TEST_SUITE_P(Workspaces, ClearTest,
                         ::testing::Values(ClearCase{"SpeedButton1", "Edit_partner_3", "Edit_partner_4",
                                                     "ZQuery_partner_3", "ZQuery_partner_4", "DBGrid2", "DBGrid3"},
                                           ClearCase{"SpeedButton2", "Edit_tetel_3", "Edit_tetel_4", "ZQuery_tetel_3",
                                                     "ZQuery_tetel_4", "DBGrid_tetel_3", "DBGrid_tetel_4"}),
                         [](const auto& info) { return std::string(info.param.button); });

} // namespace
