/*
 * Checks the sqltext functions on literal SQL, without a database. Much of the work lies in
 * telling SQL words and colons that count from lookalikes inside quotes, comments or parentheses,
 * so plain statements stand beside such traps. The program's query templates also go through the
 * table lookup, which ties their FROM clauses to the table names expected here.
 */
#include "db/SqlText.h"
#include "pairing/QueryTemplates.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

QString joined(const QStringList& lines)
{
    // The last line gets a line break too, so a template's text ends in one.
    QString s;
    for (const QString& line : lines) s += line + u'\n';
    return s;
}

struct NumberCase {
    const char* sql;
    const char* numbered;
    // One entry per distinct name in order of first use, so entry 0 belongs to $1. For :p, :q, :p
    // that is p and q, and the second :p reuses $1.
    QStringList names;
};

TEST(SqlText, NumbersNamedParametersOutsideQuotesAndComments)
{
    const NumberCase cases[] = {
        {"WHERE a = :p OR b = :q OR c = :p", "WHERE a = $1 OR b = $2 OR c = $1", {"p", "q"}},
        {"AND (UPPER(nev) LIKE UPPER(:pattern))", "AND (UPPER(nev) LIKE UPPER($1))", {"pattern"}},
        // Casts, quoted text, quoted identifiers and comments keep their colons.
        {"SELECT kod::text, ':x', \"a:b\" FROM t -- :c\nWHERE k = :k /* :d */",
         "SELECT kod::text, ':x', \"a:b\" FROM t -- :c\nWHERE k = $1 /* :d */",
         {"k"}},
        {"SELECT 'it''s :no' , :yes", "SELECT 'it''s :no' , $1", {"yes"}},
        // Array slices are no parameters.
        {"SELECT arr[1:2], arr[:n] FROM t", "SELECT arr[1:2], arr[$1] FROM t", {"n"}},
        {"SELECT 1", "SELECT 1", {}},
    };
    for (const NumberCase& c : cases) {
        SCOPED_TRACE(c.sql);
        QString out;
        const auto names = sqltext::numberParameters(QString::fromUtf8(c.sql), out);
        EXPECT_EQ(out, QString::fromUtf8(c.numbered));
        EXPECT_EQ(QStringList(names.begin(), names.end()), c.names);
    }
}

TEST(SqlText, FindsTheTableOfTheTopLevelFrom)
{
    // A FROM inside parentheses does not count, whether in a subselect or in extract(year FROM
    // ...). A schema prefix stays in the result, and a statement without FROM gives an empty
    // string.
    const std::pair<QString, QString> cases[] = {
        {joined(templates::partner3()), "partner_3"},
        {joined(templates::partner4()), "partner_4"},
        {joined(templates::partnerMap()), "partner_kodok"},
        {joined(templates::tetel3()), "tetel_3"},
        {joined(templates::tetel4()), "tetel_4"},
        {joined(templates::tetelMap()), "tetel_kodok"},
        {"SELECT (SELECT max(kod) FROM partner_4) AS m, kod FROM partner_3", "partner_3"},
        {"SELECT extract(year FROM now()) FROM tetel_kodok", "tetel_kodok"},
        {"SELECT 'FROM x' AS a, \"from\" FROM public.tetel_3", "public.tetel_3"},
        {"select kod\nfrom\n  partner_kodok", "partner_kodok"},
        {"SELECT 1", ""},
    };
    for (const auto& [sql, table] : cases) EXPECT_EQ(sqltext::firstFromTable(sql), table) << sql.toStdString();
}

TEST(SqlText, RecognisesADistinctSelectList)
{
    // Only a whole word DISTINCT right after the outer SELECT counts, in either case and across
    // line breaks.
    const std::pair<const char*, bool> cases[] = {
        {"SELECT DISTINCT kod FROM t", true},
        {"  select\n distinct on (kod) kod, nev FROM t", true},
        {"SELECT kod FROM t", false},
        {"SELECT count(DISTINCT kod) FROM t", false},
        {"SELECT (SELECT DISTINCT 1) FROM t", false},
        {"SELECT distinctive FROM t", false},
        {"SELECT 'DISTINCT' FROM t", false},
    };
    for (const auto& [sql, distinct] : cases)
        EXPECT_EQ(sqltext::selectsDistinct(QString::fromUtf8(sql)), distinct) << sql;
}

TEST(SqlText, InsertsSelectListTextBeforeTheTopLevelFrom)
{
    // The text goes directly before the FROM keyword with one space after it; the line break and
    // indentation stay in front.
    EXPECT_EQ(sqltext::insertBeforeFrom("SELECT a\n   FROM t\nWHERE b", ", t.ctid AS r"),
              "SELECT a\n   , t.ctid AS r FROM t\nWHERE b");
    EXPECT_EQ(sqltext::insertBeforeFrom("SELECT (SELECT 1 FROM u), 'FROM' FROM t", ", x"),
              "SELECT (SELECT 1 FROM u), 'FROM' , x FROM t");
    // Without a top-level FROM there is no place to insert, which is reported as nullopt and not
    // as unchanged text.
    EXPECT_EQ(sqltext::insertBeforeFrom("SELECT 1", ", x"), std::nullopt);
}

TEST(SqlText, QuotesIdentifiers)
{
    EXPECT_EQ(sqltext::quoteIdentifier("nev_3"), "\"nev_3\"");
    // An inner quote is doubled, so a"b becomes "a""b" and cannot end the identifier early.
    EXPECT_EQ(sqltext::quoteIdentifier("a\"b"), "\"a\"\"b\"");
}

} // namespace
