// tools/prepare-database.sh against the test server: it creates the search indexes and the
// journal table, a second run changes nothing, an invalid index is built again, a code column
// that already has an index gets no second one, and --remove takes its work away.

#include "support/PrepareScript.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

#include <QMap>

using testsupport::runPrepareDatabase;
using testsupport::TestDatabase;

namespace {

// Runs the prepare script against a test database of its own in each test and judges it by exit
// code, printed output and the PostgreSQL catalogs. This list of ten names is the yardstick: the
// catalog query looks for these names and nothing else, and the tests compare what it finds with
// the list's size or with single entries. Each test arranges a starting state, runs the script and
// then reads the catalogs again through the same database object.
const QStringList kIndexes{QStringLiteral("partner_3_nev_prefix_idx"), QStringLiteral("partner_4_nev_prefix_idx"),
                           QStringLiteral("tetel_3_nev_prefix_idx"),   QStringLiteral("tetel_4_nev_prefix_idx"),
                           QStringLiteral("partner_kodok_kod_3_idx"),  QStringLiteral("partner_kodok_kod_4_idx"),
                           QStringLiteral("tetel_kodok_kod_3_idx"),    QStringLiteral("tetel_kodok_kod_4_idx"),
                           QStringLiteral("tetel_3_kod_idx"),          QStringLiteral("tetel_4_kod_idx")};

// Index name -> "oid valid definition" for the script's indexes that exist.
QMap<QString, QString> indexes(const TestDatabase& db)
{
    // The oid is part of the value because an index that is dropped and created again gets a new
    // one, even when its definition stays the same. Names without an index are simply missing from
    // the map.
    QMap<QString, QString> found;
    // The join supplies the inner quotes and the text around %1 the outer ones, so two names a and
    // b become IN ('a','b').
    for (const QStringList& row :
         db.rows(QStringLiteral(
                     "SELECT c.relname, c.oid::text || ' ' || i.indisvalid::text || ' ' || pg_get_indexdef(c.oid) "
                     "FROM pg_index i JOIN pg_class c ON c.oid = i.indexrelid "
                     "WHERE c.relname IN ('%1')")
                     .arg(kIndexes.join(QStringLiteral("','")))))
        found.insert(row[0], row[1]);
    return found;
}

bool journalExists(const TestDatabase& db)
{
    // to_regclass gives NULL for an unknown table instead of raising an error, so the query
    // answers in both cases. A plain boolean arrives as "t", whereas the cast to text in the index
    // query yields "true".
    return db.scalar(QStringLiteral("SELECT to_regclass('parositas_naplo') IS NOT NULL")) == QLatin1String("t");
}

} // namespace

TEST(PrepareDatabase, CreatesIndexesAndJournalAndASecondRunChangesNothing)
{
    TestDatabase db;
    const auto first = runPrepareDatabase(db);
    ASSERT_EQ(first.exitCode, 0) << first.output.toStdString();

    // Kept as the baseline that the second run is compared with.
    const auto made = indexes(db);
    ASSERT_EQ(made.size(), kIndexes.size()) << first.output.toStdString();
    for (const QString& name : kIndexes)
        EXPECT_TRUE(made.value(name).contains(QLatin1String(" true "))) << name.toStdString();
    // text_pattern_ops lets a LIKE with a fixed beginning use the index whatever the collation.
    // The cast is printed because nev is not of type text itself, while lang_0000040e below needs
    // none.
    EXPECT_TRUE(made.value(QStringLiteral("partner_3_nev_prefix_idx"))
                    .endsWith(QLatin1String("(upper((nev)::text) text_pattern_ops)")));
    EXPECT_TRUE(made.value(QStringLiteral("tetel_4_nev_prefix_idx"))
                    .endsWith(QLatin1String("(upper(lang_0000040e) text_pattern_ops)")));
    EXPECT_TRUE(made.value(QStringLiteral("tetel_kodok_kod_3_idx")).endsWith(QLatin1String("(kod_3)")));
    // The item records by code, for a pairing's check that both records are still listed.
    EXPECT_TRUE(
        made.value(QStringLiteral("tetel_3_kod_idx")).endsWith(QLatin1String("ON public.tetel_3 USING btree (kod)")))
        << made.value(QStringLiteral("tetel_3_kod_idx")).toStdString();
    EXPECT_TRUE(
        made.value(QStringLiteral("tetel_4_kod_idx")).endsWith(QLatin1String("ON public.tetel_4 USING btree (kod)")))
        << made.value(QStringLiteral("tetel_4_kod_idx")).toStdString();

    // The journal takes a row as the tool writes one, with its defaults filled in.
    db.exec(QStringLiteral("INSERT INTO parositas_naplo (os_felhasznalo, munkater, muvelet, beszurt, torolt, koteg) "
                           "VALUES ('kata', 'partner', 'pair', '[{\"partner_kod_3\": 1}]', '[]', gen_random_uuid())"));
    // The insert named none of these three columns, so their values can come from the table's
    // defaults alone.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT count(*) FROM parositas_naplo "
                                       "WHERE id IS NOT NULL AND ido IS NOT NULL AND db_felhasznalo = current_user")),
              QStringLiteral("1"));
    // The same two columns are accepted with 'tetel' in the removal test, so it is the value
    // 'raktar' that the table refuses.
    EXPECT_THROW(db.exec(QStringLiteral("INSERT INTO parositas_naplo (munkater, muvelet) VALUES ('raktar', 'pair')")),
                 std::runtime_error);

    const auto second = runPrepareDatabase(db);
    ASSERT_EQ(second.exitCode, 0) << second.output.toStdString();
    // Equal maps mean equal oids too, so an index that was dropped and built again with the same
    // definition would fail here. The journal count below shows that the table kept its row.
    EXPECT_EQ(indexes(db), made) << "the second run rebuilt something:\n" << second.output.toStdString();
    EXPECT_FALSE(second.output.contains(QLatin1String("building"))) << second.output.toStdString();
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT count(*) FROM parositas_naplo")), QStringLiteral("1"));
}

TEST(PrepareDatabase, FindsItsWayThroughTheToolsSettingsFile)
{
    TestDatabase db;
    // No extra arguments are passed; with settingsOnly set, the run must still end with the full
    // set of indexes and the journal in this very database.
    const auto run = runPrepareDatabase(db, {}, /*settingsOnly=*/true);
    ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
    EXPECT_EQ(indexes(db).size(), kIndexes.size());
    EXPECT_TRUE(journalExists(db));
}

TEST(PrepareDatabase, BuildsAnIndexLeftInvalidAgain)
{
    TestDatabase db;
    // An interrupted concurrent build leaves an invalid index behind under the name; here the
    // build fails on duplicate names, which leaves the same state.
    db.exec(QStringLiteral("INSERT INTO partner_3 VALUES (1, 'Alfa Kft.'), (2, 'ALFA KFT.')"));
    // Both names become 'ALFA KFT.' under upper, so the unique build fails. CONCURRENTLY matters:
    // a plain CREATE INDEX would be rolled back whole and leave no index behind. PostgreSQL
    // refuses the concurrent form inside a transaction block, so the statement has to run outside
    // one.
    EXPECT_THROW(db.exec(QStringLiteral("CREATE UNIQUE INDEX CONCURRENTLY partner_3_nev_prefix_idx "
                                        "ON partner_3 (upper(nev) text_pattern_ops)")),
                 std::runtime_error);
    // Makes sure the broken state really exists; otherwise the run below would just be a first
    // build.
    ASSERT_TRUE(indexes(db).value(QStringLiteral("partner_3_nev_prefix_idx")).contains(QLatin1String(" false ")));

    const auto run = runPrepareDatabase(db);
    ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
    const QString rebuilt = indexes(db).value(QStringLiteral("partner_3_nev_prefix_idx"));
    EXPECT_TRUE(rebuilt.contains(QLatin1String(" true "))) << rebuilt.toStdString();
    // The leftover was unique and the new index is not, so the script replaced it with its own
    // definition. Rebuilding the unique one would fail again on the two names.
    EXPECT_FALSE(rebuilt.contains(QLatin1String("UNIQUE"))) << rebuilt.toStdString();
    EXPECT_TRUE(run.output.contains(QLatin1String("partner_3_nev_prefix_idx: left invalid")))
        << run.output.toStdString();
}

TEST(PrepareDatabase, LeavesACodeColumnWithAnIndexOfItsOwnAlone)
{
    TestDatabase db;
    // Both indexes have names the script does not use, so it has to recognise them by the column
    // they cover. The second one is unique, and that counts as well.
    db.exec(QStringLiteral("CREATE INDEX partner_kodok_partner_kod_3 ON partner_kodok (partner_kod_3)"));
    db.exec(QStringLiteral("CREATE UNIQUE INDEX tetel_4_by_code ON tetel_4 (kod)"));
    const auto run = runPrepareDatabase(db);
    ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
    const auto made = indexes(db);
    EXPECT_FALSE(made.contains(QStringLiteral("partner_kodok_kod_3_idx")));
    // The decision is made per column: the other code column of the same table still gets its
    // index.
    EXPECT_TRUE(made.contains(QStringLiteral("partner_kodok_kod_4_idx")));
    EXPECT_FALSE(made.contains(QStringLiteral("tetel_4_kod_idx")));
    EXPECT_TRUE(made.contains(QStringLiteral("tetel_3_kod_idx")));
    // The index that was there before must also survive the run under its own name.
    EXPECT_EQ(
        db.scalar(QStringLiteral("SELECT count(*) FROM pg_indexes WHERE indexname = 'partner_kodok_partner_kod_3'")),
        QStringLiteral("1"));
}

TEST(PrepareDatabase, RemoveTakesTheIndexesAndAnEmptyJournalAndKeepsAJournalWithHistory)
{
    struct Case {
        const char* what;
        int journalRows;
        bool journalKept;
    };
    // Each case gets a new database, so the rows of one cannot decide the fate of the journal in
    // the other.
    for (const Case& c : {Case{"empty journal", 0, false}, Case{"journal with rows", 2, true}}) {
        SCOPED_TRACE(c.what);
        TestDatabase db;
        ASSERT_EQ(runPrepareDatabase(db).exitCode, 0);
        // Runs zero times for the empty journal, which leaves the table as the script made it.
        for (int i = 0; i < c.journalRows; ++i)
            db.exec(QStringLiteral("INSERT INTO parositas_naplo (munkater, muvelet) VALUES ('tetel', 'pair')"));

        const auto run = runPrepareDatabase(db, {QStringLiteral("--remove")});
        ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
        // The indexes go in both cases; the journal's rows decide about the journal table and
        // nothing else.
        EXPECT_TRUE(indexes(db).isEmpty()) << run.output.toStdString();
        EXPECT_EQ(journalExists(db), c.journalKept) << run.output.toStdString();
        if (c.journalKept) {
            // Being kept is not enough, the two rows must still be in it.
            EXPECT_EQ(db.scalar(QStringLiteral("SELECT count(*) FROM parositas_naplo")),
                      QString::number(c.journalRows));
        }
        // The tables themselves are untouched, and removing twice is harmless.
        EXPECT_EQ(runPrepareDatabase(db, {QStringLiteral("--remove")}).exitCode, 0);
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT count(*) FROM partner_3")), QStringLiteral("0"));
    }
}
