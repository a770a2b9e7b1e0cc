// A pairing that fails part of the way leaves the mapping view as the database holds it:
// no unsaved row that a later move in the grid would store on its own.

#include "PairingWindow.h"

using namespace testsupport;
using namespace pairingtest;

namespace {

class PairingFailure : public ::testing::TestWithParam<const char*> {};

TEST_P(PairingFailure, ARefusedInsertLeavesNothingForALaterMoveToStore)
{
    const Ws& ws = wsByKey(GetParam());
    TestDatabase db;
    addRecord(db, ws, 3, 1, "Alma");
    addRecord(db, ws, 3, 2, "Barack");
    addRecord(db, ws, 4, 11, "Alma");
    addRecord(db, ws, 4, 12, "Barack");
    // Old rows that the pairing deletes before its insert.
    addMapping(db, ws, {"1", "Alma", "0", "<NULL>"});
    addMapping(db, ws, {"0", "<NULL>", "11", "Alma"});
    addMapping(db, ws, {"5", "Citrom", "15", "Citrom"});
    db.exec(QStringLiteral("CREATE FUNCTION refuse_pair() RETURNS trigger LANGUAGE plpgsql AS "
                           "$$BEGIN RAISE EXCEPTION 'no new pairs today'; END$$; "
                           "CREATE TRIGGER refuse_pair BEFORE INSERT ON %1 FOR EACH ROW EXECUTE FUNCTION refuse_pair()")
                .arg(ws.mappingTable));
    WindowFixture w(db);
    w.click(ws.allRowsButton);
    w.refresh();
    const QStringList before = mappingTable(db, ws);
    ASSERT_EQ(w.gridColumn(ws.mappingGrid, "nev_3").size(), 3);

    showPageOf(w, grid(w, ws.mappingGrid));
    w.click(ws.pairButton);
    ASSERT_EQ(w.failures().size(), 1);
    EXPECT_TRUE(w.failures().first().contains("no new pairs today")) << w.failures().first().toStdString();
    w.clearFailures();
    // From now on an insert would pass.
    db.exec(QStringLiteral("DROP TRIGGER refuse_pair ON %1").arg(ws.mappingTable));

    // The view shows the stored rows, with nothing pending.
    EXPECT_EQ(w.gridColumn(ws.mappingGrid, "nev_3").size(), 3);
    EXPECT_EQ((w.form().*ws.mappingQuery)->state(), TZQuery::State::Browse);
    clickRow(w, ws.mappingGrid, 1);
    pressKey(w, ws.mappingGrid, Qt::Key_Down);
    clickRow(w, ws.mappingGrid, 0);
    EXPECT_TRUE(w.failures().isEmpty()) << w.failures().join(u'\n').toStdString();
    EXPECT_EQ(mappingTable(db, ws), before);
}

INSTANTIATE_TEST_SUITE_P(Workspaces, PairingFailure, ::testing::Values("partner", "tetel"));

} // namespace
