// Ctrl+Z takes the window's pairings back: the mapping table comes back byte
// for byte, two steps walk back two pairings, a change made since refuses the
// undo and names it, a text box keeps Ctrl+Z for its typing, and the journal
// table receives one row per pairing and per undo when it exists.

#include "MappingDump.h"
#include "PairingWindow.h"

#include "pairing/PairingHistory.h"
#include "pairing/PairingJournal.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace testsupport;
using namespace pairingtest;

namespace {

void pressUndo(WindowFixture& w, const QString& onGrid)
{
    DBGrid* g = grid(w, onGrid);
    w.form().activateWindow();
    g->setFocus();
    QTest::keyClick(g, Qt::Key_Z, Qt::ControlModifier);
    QApplication::processEvents();
}

void pairNames(WindowFixture& w, const Ws& ws, const QString& billing, const QString& logistics)
{
    clickName(w, ws.billingGrid, billing);
    clickName(w, ws.logisticsGrid, logistics);
    w.click(ws.pairButton);
    QApplication::processEvents();
}

// Alfa has an unpaired row and a pair with Bravo L; Alfa L an unpaired row.
// Names keep trailing spaces, quotes and accents; one type is empty, one NULL.
void seedCrossing(const TestDatabase& db, const Ws& ws)
{
    for (auto [k, n] :
         std::initializer_list<std::pair<int, const char*>>{{1, "Alfa"}, {2, "Bravo"}, {3, "Árvíztűrő 'tükör' "}})
        addRecord(db, ws, 3, k, QString::fromUtf8(n));
    for (auto [k, n] :
         std::initializer_list<std::pair<int, const char*>>{{11, "Alfa L"}, {12, "Bravo L"}, {13, "Charlie L"}})
        addRecord(db, ws, 4, k, QString::fromUtf8(n));
    if (ws.types) {
        db.exec(
            "INSERT INTO tetel_kodok VALUES (1, 'Alfa  ', '', 0, NULL, NULL), (1, 'Alfa', 'x', 12, 'Bravo L', NULL),"
            " (NULL, NULL, NULL, 11, 'Alfa L', 'ő'), (2, 'Bravo', NULL, 13, 'Charlie L', 'T')");
    } else {
        db.exec("INSERT INTO partner_kodok VALUES (1, 'Alfa  ', 0, NULL), (1, 'Alfa', 12, 'Bravo L'),"
                " (NULL, NULL, 11, 'Alfa L'), (2, 'Bravo', 13, 'Charlie L')");
    }
}

class Undo : public testing::TestWithParam<std::string> {};

TEST_P(Undo, RestoresTheTableExactlyAndWalksBackTwoSteps)
{
    const Ws& ws = wsByKey(GetParam());
    TestDatabase db;
    seedCrossing(db, ws);
    const QStringList start = mappingDump(db, ws);

    WindowFixture w(db);
    pairNames(w, ws, "Alfa", "Alfa L");
    const QStringList afterFirst = mappingDump(db, ws);
    ASSERT_NE(afterFirst, start);
    pairNames(w, ws, QString::fromUtf8("Árvíztűrő 'tükör' "), "Bravo L");
    ASSERT_TRUE(w.failures().isEmpty()) << w.failures().join('\n').toStdString();
    ASSERT_NE(mappingDump(db, ws), afterFirst);

    pressUndo(w, ws.mappingGrid);
    EXPECT_EQ(mappingDump(db, ws), afterFirst);
    pressUndo(w, ws.billingGrid);
    EXPECT_EQ(mappingDump(db, ws), start);
    // The lists read again: Alfa and Alfa L are listed as before the pairing.
    EXPECT_TRUE(w.gridColumn(ws.billingGrid, "nev").contains("Alfa"));
    EXPECT_TRUE(w.gridColumn(ws.logisticsGrid, "nev").contains("Alfa L"));
    // Nothing more to take back.
    pressUndo(w, ws.logisticsGrid);
    EXPECT_EQ(mappingDump(db, ws), start);
    EXPECT_TRUE(w.failures().isEmpty()) << w.failures().join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(, Undo, testing::Values("partner", "tetel"), [](const auto& i) { return i.param; });

// What another session does between the pairing and Ctrl+Z.
struct Change {
    const char* name;
    const char* partnerSql;
    const char* itemSql;
    const char* seen; // a text the operator reads in the message
};

void PrintTo(const Change& c, std::ostream* os)
{
    *os << c.name;
}

const Change kChanges[] = {
    // Another operator paired Alfa with Charlie L since.
    {"SameCodePairedByAnother",
     "DELETE FROM partner_kodok WHERE partner_kod_3 = 1; INSERT INTO partner_kodok VALUES (1, 'Alfa', 13, 'Charlie L')",
     "DELETE FROM tetel_kodok WHERE kod_3 = 1; INSERT INTO tetel_kodok VALUES (1, 'Alfa', NULL, 13, 'Charlie L', NULL)",
     "Charlie L"},
    // A grid edit renamed the new pair.
    {"GridEdit", "UPDATE partner_kodok SET nev_4 = 'Átírva' WHERE partner_kod_3 = 1",
     "UPDATE tetel_kodok SET nev_4 = 'Átírva' WHERE kod_3 = 1", "Átírva"},
    // A row for Bravo L, whose pair with Alfa the pairing deleted, was added since.
    {"RowForADeletedPairsCode", "INSERT INTO partner_kodok VALUES (0, NULL, 12, 'Bravo L új')",
     "INSERT INTO tetel_kodok VALUES (0, NULL, NULL, 12, 'Bravo L új', NULL)", "Bravo L új"},
};

class UndoRefused : public testing::TestWithParam<std::tuple<std::string, Change>> {};

TEST_P(UndoRefused, AfterAChangeUndoesNothingAndSaysWhatChanged)
{
    const Ws& ws = wsByKey(std::get<0>(GetParam()));
    const Change& change = std::get<1>(GetParam());
    TestDatabase db;
    seedCrossing(db, ws);
    WindowFixture w(db);
    pairNames(w, ws, "Alfa", "Alfa L");
    ASSERT_TRUE(w.failures().isEmpty()) << w.failures().join('\n').toStdString();

    RawSession other(db);
    other.exec(QString::fromUtf8(ws.types ? change.itemSql : change.partnerSql));
    const QStringList changed = mappingDump(db, ws);

    pressUndo(w, ws.mappingGrid);
    EXPECT_EQ(mappingDump(db, ws), changed);
    ASSERT_EQ(w.failures().size(), 1);
    EXPECT_TRUE(w.failures().first().contains(QStringLiteral("visszavonás elmaradt")))
        << w.failures().first().toStdString();
    EXPECT_TRUE(w.failures().first().contains(QString::fromUtf8(change.seen))) << w.failures().first().toStdString();

    // The step is gone: Ctrl+Z again changes nothing and says nothing.
    w.clearFailures();
    pressUndo(w, ws.mappingGrid);
    EXPECT_EQ(mappingDump(db, ws), changed);
    EXPECT_TRUE(w.failures().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(, UndoRefused,
                         testing::Combine(testing::Values("partner", "tetel"), testing::ValuesIn(kChanges)),
                         [](const auto& i) { return std::get<0>(i.param) + "_" + std::get<1>(i.param).name; });

TEST(UndoKeys, CtrlZInATextBoxUndoesTheTyping)
{
    const Ws& ws = partnerWs();
    TestDatabase db;
    seedCrossing(db, ws);
    WindowFixture w(db);
    pairNames(w, ws, "Alfa", "Alfa L");
    const QStringList paired = mappingDump(db, ws);

    w.form().activateWindow();
    w.type(ws.billingBox, "Br", false);
    QTest::keyClick(w.control<QLineEdit>(ws.billingBox), Qt::Key_Z, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_NE(boxText(w, ws.billingBox), "Br");
    EXPECT_EQ(mappingDump(db, ws), paired);
    EXPECT_EQ(w.form().pairingHistory().size(), 1u);
}

// ---- journal ---------------------------------------------------------------------------

QJsonValue json(const QString& text)
{
    return QJsonDocument::fromJson(("[" + text + "]").toUtf8()).array().at(0);
}

class Journal : public testing::TestWithParam<std::string> {};

TEST_P(Journal, OneRowPerPairingAndPerUndoInsideTheirTransactions)
{
    const Ws& ws = wsByKey(GetParam());
    TestDatabase db;
    prepareJournal(db);
    seedCrossing(db, ws);
    WindowFixture w(db);
    pairNames(w, ws, "Alfa", "Alfa L");
    ASSERT_TRUE(w.failures().isEmpty()) << w.failures().join('\n').toStdString();

    auto rows = db.rows("SELECT db_felhasznalo, os_felhasznalo, munkater, muvelet, beszurt::text, torolt::text, "
                        "koteg::text, ido <= now() FROM parositas_naplo ORDER BY id");
    ASSERT_EQ(rows.size(), 1);
    const QStringList pair = rows[0];
    EXPECT_EQ(pair[0], "Veltaplexum_egyesit_User");
    EXPECT_EQ(pair[1], PairingJournal::osUser());
    EXPECT_EQ(pair[2], QString::fromLatin1(ws.key));
    EXPECT_EQ(pair[3], "pair");
    const QJsonObject inserted = json(pair[4]).toObject();
    EXPECT_EQ(inserted.value(ws.code3).toInt(), 1);
    EXPECT_EQ(inserted.value(ws.code4).toInt(), 11);
    EXPECT_EQ(inserted.value("nev_4").toString(), "Alfa L");
    // The three old rows of Alfa and Alfa L, the trailing spaces kept.
    const QJsonArray deleted = json(pair[5]).toArray();
    EXPECT_EQ(deleted.size(), 3);
    QStringList names;
    for (const QJsonValue& r : deleted) names << r.toObject().value("nev_3").toString("<NULL>");
    names.sort();
    EXPECT_EQ(names, QStringList({"<NULL>", "Alfa", "Alfa  "}));
    EXPECT_NE(pair[6], "<NULL>");
    EXPECT_EQ(pair[7], "t");

    pressUndo(w, ws.mappingGrid);
    rows = db.rows("SELECT muvelet, beszurt::text, torolt::text, koteg::text FROM parositas_naplo ORDER BY id");
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[1][0], "undo");
    EXPECT_EQ(json(rows[1][1]).toArray().size(), 3);                    // the old rows put back
    EXPECT_EQ(json(rows[1][2]).toArray(), QJsonArray({json(pair[4])})); // the pair taken away
    EXPECT_EQ(rows[1][3], pair[6]);                                     // the step it undid
}

// A pairing whose insert the database refuses leaves no journal row behind.
TEST_P(Journal, AFailedPairingLeavesNoJournalRow)
{
    const Ws& ws = wsByKey(GetParam());
    TestDatabase db;
    prepareJournal(db);
    seedCrossing(db, ws);
    db.exec(QStringLiteral("ALTER TABLE %1 ADD CONSTRAINT no_alfa_l CHECK (%2 <> 11) NOT VALID")
                .arg(ws.mappingTable, ws.code4));
    const QStringList start = mappingDump(db, ws);
    WindowFixture w(db);
    pairNames(w, ws, "Alfa", "Alfa L");
    EXPECT_EQ(w.failures().size(), 1);
    EXPECT_EQ(mappingDump(db, ws), start);
    EXPECT_EQ(db.scalar("SELECT count(*) FROM parositas_naplo"), "0");
    EXPECT_EQ(w.form().pairingHistory().size(), 0u);
}

INSTANTIATE_TEST_SUITE_P(, Journal, testing::Values("partner", "tetel"), [](const auto& i) { return i.param; });

} // namespace
