// tools/prepare-database.sh against the test server: it creates the search indexes and the
// tables of the tool's own data (journal, decisions, learned weights), a second run changes
// nothing, an invalid index is built again, a code column that already has an index gets no
// second one, and --remove takes its work away but keeps a table that holds rows.

#include "DbTestFixture.h"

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

bool tableExists(const TestDatabase& db, const QString& table)
{
    return db.scalar(QStringLiteral("SELECT to_regclass('%1') IS NOT NULL").arg(table)) == QLatin1String("t");
}

bool journalExists(const TestDatabase& db)
{
    return tableExists(db, QStringLiteral("parositas_naplo"));
}

// The SQLSTATE a statement of the tool's own connection fails with; empty when it does not fail.
QString stateOf(TZConnection& connection, const QString& sql)
{
    try {
        connection.execute(sql);
    } catch (const EZSQLException& e) {
        return e.sqlState();
    }
    return {};
}

} // namespace

TEST(PrepareDatabase, CreatesIndexesAndJournalAndASecondRunChangesNothing)
{
    TestDatabase db;
    const auto first = runPrepareDatabase(db);
    ASSERT_EQ(first.exitCode, 0) << first.output.toStdString();

    const auto made = indexes(db);
    ASSERT_EQ(made.size(), kIndexes.size()) << first.output.toStdString();
    for (const QString& name : kIndexes)
        EXPECT_TRUE(made.value(name).contains(QLatin1String(" true "))) << name.toStdString();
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
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT count(*) FROM parositas_naplo "
                                       "WHERE id IS NOT NULL AND ido IS NOT NULL AND db_felhasznalo = current_user")),
              QStringLiteral("1"));
    EXPECT_THROW(db.exec(QStringLiteral("INSERT INTO parositas_naplo (munkater, muvelet) VALUES ('raktar', 'pair')")),
                 std::runtime_error);

    // The decisions and the learned weights take rows as the tool writes them, defaults filled in;
    // one live decision per record, and only the keys the tool knows.
    TZConnection tool;
    dbtest::pointAt(tool, db);
    tool.Connect();
    const QString decision = QStringLiteral(
        "INSERT INTO parositas_dontes (munkater, oldal, kod, dontes, os_felhasznalo, nev) VALUES ('%1', %2, 5, '%3', "
        "'kata', 'Alfa')");
    EXPECT_EQ(stateOf(tool, decision.arg("partner").arg(3).arg("nincs_parja")), QString());
    EXPECT_EQ(stateOf(tool, decision.arg("partner").arg(4).arg("kesobb")), QString());
    EXPECT_EQ(stateOf(tool, decision.arg("tetel").arg(3).arg("kesobb")), QString());
    EXPECT_EQ(stateOf(tool, decision.arg("partner").arg(3).arg("kesobb")), QStringLiteral("23505"))
        << "a second decision for one record";
    EXPECT_EQ(stateOf(tool, decision.arg("raktar").arg(3).arg("kesobb")), QStringLiteral("23514"));
    EXPECT_EQ(stateOf(tool, decision.arg("partner").arg(5).arg("kesobb")), QStringLiteral("23514"));
    EXPECT_EQ(stateOf(tool, decision.arg("tetel").arg(4).arg("talan")), QStringLiteral("23514"));
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT count(*) FROM parositas_dontes "
                                       "WHERE ido IS NOT NULL AND db_felhasznalo = current_user")),
              QStringLiteral("3"));
    EXPECT_EQ(
        stateOf(tool, QStringLiteral("UPDATE parositas_dontes SET dontes = 'kesobb' WHERE kod = 5 AND oldal = 3")),
        QString());
    EXPECT_EQ(stateOf(tool, QStringLiteral("DELETE FROM parositas_dontes WHERE munkater = 'tetel'")), QString());
    // One "nem pár" per pair of codes and workspace, whichever side said it.
    const QString notPair = QStringLiteral(
        "INSERT INTO parositas_nem_par (munkater, kod_3, kod_4, oldal, os_felhasznalo) VALUES ('%1', %2, %3, %4, 'kata')");
    EXPECT_EQ(stateOf(tool, notPair.arg("partner").arg(5).arg(21).arg(3)), QString());
    EXPECT_EQ(stateOf(tool, notPair.arg("tetel").arg(5).arg(21).arg(4)), QString());
    EXPECT_EQ(stateOf(tool, notPair.arg("partner").arg(5).arg(21).arg(4)), QStringLiteral("23505"))
        << "the same pair said from the other side";
    EXPECT_EQ(stateOf(tool, notPair.arg("raktar").arg(5).arg(22).arg(3)), QStringLiteral("23514"));
    EXPECT_EQ(stateOf(tool, notPair.arg("partner").arg(5).arg(22).arg(5)), QStringLiteral("23514"));
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT count(*) FROM parositas_nem_par "
                                       "WHERE ido IS NOT NULL AND db_felhasznalo = current_user")),
              QStringLiteral("2"));
    EXPECT_EQ(stateOf(tool, QStringLiteral("DELETE FROM parositas_nem_par WHERE munkater = 'tetel'")), QString());
    const QString weights =
        QStringLiteral("INSERT INTO parositas_sulyok (munkater, verzio, sulyok, peldak) VALUES ('%1', '%2', '%3', %4)");
    EXPECT_EQ(stateOf(tool, weights.arg("partner", "21", R"({"bias": -3.5, "gram_cos": 4.25, "lead": 1.5})").arg(60)),
              QString());
    EXPECT_EQ(stateOf(tool, weights.arg("partner", "22", R"({"bias": -3})").arg(75)), QString())
        << "another version beside it";
    EXPECT_EQ(stateOf(tool, weights.arg("partner", "21", "{}").arg(80)), QStringLiteral("23505"));
    EXPECT_EQ(stateOf(tool, weights.arg("tetel", "21", "[1, 2]").arg(80)), QStringLiteral("23514"));
    EXPECT_EQ(stateOf(tool, weights.arg("tetel", "21", "{}").arg(-1)), QStringLiteral("23514"));

    const auto second = runPrepareDatabase(db);
    ASSERT_EQ(second.exitCode, 0) << second.output.toStdString();
    EXPECT_EQ(indexes(db), made) << "the second run rebuilt something:\n" << second.output.toStdString();
    EXPECT_FALSE(second.output.contains(QLatin1String("building"))) << second.output.toStdString();
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT count(*) FROM parositas_naplo")), QStringLiteral("1"));
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT count(*) FROM parositas_dontes")), QStringLiteral("2"));
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT count(*) FROM parositas_sulyok")), QStringLiteral("2"));
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT count(*) FROM parositas_nem_par")), QStringLiteral("1"));
    for (const char* table : {"parositas_naplo", "parositas_dontes", "parositas_nem_par", "parositas_sulyok"})
        EXPECT_TRUE(second.output.contains(QStringLiteral("table %1: present").arg(table)))
            << second.output.toStdString();
}

// A table of that name made otherwise is not taken for the tool's own.
TEST(PrepareDatabase, RefusesADecisionsTableWithoutTheToolsColumns)
{
    TestDatabase db;
    db.exec(QStringLiteral("CREATE TABLE parositas_dontes (kod integer, megjegyzes text)"));
    const auto run = runPrepareDatabase(db);
    EXPECT_EQ(run.exitCode, 1) << run.output.toStdString();
    EXPECT_TRUE(run.output.contains(QLatin1String(
        "table parositas_dontes exists without the columns: munkater oldal dontes ido db_felhasznalo os_felhasznalo nev")))
        << run.output.toStdString();
}

TEST(PrepareDatabase, FindsItsWayThroughTheToolsSettingsFile)
{
    TestDatabase db;
    const auto run = runPrepareDatabase(db, {}, /*settingsOnly=*/true);
    ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
    EXPECT_EQ(indexes(db).size(), kIndexes.size());
    EXPECT_TRUE(journalExists(db));
    EXPECT_TRUE(tableExists(db, QStringLiteral("parositas_dontes")));
    EXPECT_TRUE(tableExists(db, QStringLiteral("parositas_sulyok")));
    EXPECT_TRUE(tableExists(db, QStringLiteral("parositas_nem_par")));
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

TEST(PrepareDatabase, RemoveTakesTheIndexesAndTheEmptyTablesAndKeepsEachTableThatHoldsRows)
{
    const QString journal = QStringLiteral("parositas_naplo"), decisions = QStringLiteral("parositas_dontes"),
                  notPairs = QStringLiteral("parositas_nem_par"), weights = QStringLiteral("parositas_sulyok");
    const QMap<QString, QString> oneRow{
        {journal, QStringLiteral("INSERT INTO parositas_naplo (munkater, muvelet) VALUES ('tetel', 'pair')")},
        {decisions, QStringLiteral("INSERT INTO parositas_dontes (munkater, oldal, kod, dontes) "
                                   "VALUES ('partner', 3, 7, 'nincs_parja')")},
        {notPairs, QStringLiteral("INSERT INTO parositas_nem_par (munkater, kod_3, kod_4, oldal) "
                                  "VALUES ('partner', 7, 17, 3)")},
        {weights, QStringLiteral("INSERT INTO parositas_sulyok (munkater, verzio, sulyok, peldak) "
                                 "VALUES ('tetel', '21', '{}', 50)")},
    };
    struct Case {
        const char* what;
        QStringList holdingRows;
    };
    const Case cases[] = {
        {"all empty", {}},
        {"journal with rows", {journal}},
        {"decisions with rows", {decisions}},
        {"\"nem pár\" answers with rows", {notPairs}},
        {"weights with rows", {weights}},
        {"all with rows", {journal, decisions, notPairs, weights}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestDatabase db;
        ASSERT_EQ(runPrepareDatabase(db).exitCode, 0);
        for (const QString& table : c.holdingRows) db.exec(oneRow.value(table));

        const auto run = runPrepareDatabase(db, {QStringLiteral("--remove")});
        ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
        EXPECT_TRUE(indexes(db).isEmpty()) << run.output.toStdString();
        for (const QString& table : {journal, decisions, notPairs, weights}) {
            const bool kept = c.holdingRows.contains(table);
            EXPECT_EQ(tableExists(db, table), kept) << table.toStdString() << "\n" << run.output.toStdString();
            EXPECT_TRUE(
                run.output.contains(QStringLiteral("table %1: %2").arg(table, kept ? "holds" : "absent or empty")))
                << run.output.toStdString();
            if (kept) {
                EXPECT_EQ(db.scalar(QStringLiteral("SELECT count(*) FROM %1").arg(table)), QStringLiteral("1"));
            }
        }
        // The tables themselves are untouched, and removing twice is harmless.
        EXPECT_EQ(runPrepareDatabase(db, {QStringLiteral("--remove")}).exitCode, 0);
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT count(*) FROM partner_3")), QStringLiteral("0"));
        for (const QString& table : c.holdingRows) EXPECT_TRUE(tableExists(db, table)) << table.toStdString();
    }
}
