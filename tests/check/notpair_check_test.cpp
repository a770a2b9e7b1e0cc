// "nem pár" answers in the check: a complete pair whose two records an operator also answered
// "nem pár" is listed for information (it does not block the merge); an answer about other
// records, about a half-filled row or about the other workspace lists nothing; without the
// "nem pár" table the check is as it was.

#include "CheckSupport.h"

#include "../pairing/MappingDump.h"
#include "support/QStringPrint.h"

#include <gtest/gtest.h>

using namespace testsupport;
using namespace checktest;

namespace {

// Billing 1, 2 paired with 11, 12; 4 half filled; logistics 14 unpaired. Item 21 paired with 31.
void seedRecords(const TestDatabase& db)
{
    db.exec(QString::fromUtf8(
        "INSERT INTO partner_3 VALUES (1, 'Alfa'), (2, 'Béta'), (4, 'Delta');"
        "INSERT INTO partner_4 VALUES (11, 'ALFA'), (12, 'BÉTA'), (14, 'DELTA');"
        "INSERT INTO partner_kodok VALUES (1, 'Alfa', 11, 'ALFA'), (2, 'Béta', 12, 'BÉTA'), (4, 'Delta', NULL, NULL);"
        "INSERT INTO tetel_3 VALUES (21, 'Csavar', 'db');"
        "INSERT INTO tetel_4 VALUES (31, 'CSAVAR', 'darab');"
        "INSERT INTO tetel_kodok VALUES (21, 'Csavar', 'db', 31, 'CSAVAR', 'darab')"));
}

struct Case {
    const char* what;
    const char* answers; // rows of parositas_nem_par: (munkater, kod_3, kod_4, oldal)
    QStringList expected;
};

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.what;
}

class CheckNotPairs : public testing::TestWithParam<Case> {};

TEST_P(CheckNotPairs, ListsACompletePairAnsweredNemParForInformationOnly)
{
    TestDatabase db;
    pairingtest::prepareJournal(db);
    seedRecords(db);
    const Case& c = GetParam();
    db.exec(QStringLiteral("INSERT INTO parositas_nem_par (munkater, kod_3, kod_4, oldal, ido, os_felhasznalo) "
                           "SELECT munkater, kod_3, kod_4, oldal, '2026-03-05 10:00', 'anna' FROM (VALUES %1) "
                           "AS a (munkater, kod_3, kod_4, oldal)")
                .arg(QLatin1String(c.answers)));
    const CheckResult r = check(db);
    EXPECT_TRUE(r.notPairsExist);
    QStringList found;
    for (const Finding& f : r.findings)
        if (f.kind == FindingKind::PairedNotPair) {
            EXPECT_FALSE(f.blocksMerge());
            found << line(f);
        }
    found.sort();
    EXPECT_EQ(found, c.expected);
    EXPECT_EQ(r.count(FindingKind::PairedNotPair), c.expected.size());
    EXPECT_FALSE(r.blocksMerge()) << "the operator decides which of the two is right";
}

INSTANTIATE_TEST_SUITE_P(
    Answers, CheckNotPairs,
    testing::Values(
        Case{"said on the billing record's list",
             "('partner', 1, 11, 3::smallint)",
             {"partner paired-notpair 3 row 1/11"}},
        Case{"said on the logistics record's list",
             "('partner', 2, 12, 4::smallint)",
             {"partner paired-notpair 4 row 2/12"}},
        Case{"both pairs, and one answer about records paired elsewhere",
             "('partner', 1, 11, 3::smallint), ('partner', 2, 12, 3::smallint), ('partner', 1, 12, 3::smallint)",
             {"partner paired-notpair 3 row 1/11", "partner paired-notpair 3 row 2/12"}},
        Case{"records paired elsewhere only", "('partner', 1, 12, 3::smallint), ('partner', 2, 11, 4::smallint)", {}},
        Case{"a half-filled row's record", "('partner', 4, 14, 3::smallint)", {}},
        Case{"the codes of a pair of the other workspace", "('tetel', 1, 11, 3::smallint)", {}},
        Case{"an item pair", "('tetel', 21, 31, 3::smallint)", {"tetel paired-notpair 3 row 21/31"}}),
    [](const testing::TestParamInfo<Case>& info) { return "case" + std::to_string(info.index); });

TEST(CheckNotPairsText, SaysWhoAnsweredAndWhen)
{
    TestDatabase db;
    pairingtest::prepareJournal(db);
    seedRecords(db);
    db.exec("INSERT INTO parositas_nem_par (munkater, kod_3, kod_4, oldal, ido, os_felhasznalo) VALUES "
            "('partner', 1, 11, 4, '2026-03-05 10:00', NULL)");
    const CheckResult r = check(db);
    ASSERT_EQ(r.count(FindingKind::PairedNotPair), 1);
    for (const Finding& f : r.findings)
        if (f.kind == FindingKind::PairedNotPair) {
            EXPECT_EQ(f.kindText(), QString::fromUtf8("párosítva, de „nem pár”"));
            EXPECT_EQ(f.description(),
                      QString::fromUtf8("A pár teljes, pedig a(z) logisztikai rekord (11) listáján „nem pár” szól a "
                                        "másikról (%1, 2026-03-05 10:00); melyik igaz, azt a kezelő dönti el "
                                        "(tájékoztatás).")
                          .arg(TestDatabase::kRole));
        }
}

// Without the table (a database not prepared) nothing changes: no such finding, nothing blocks.
TEST(CheckNotPairsText, WithoutTheTableTheCheckIsAsBefore)
{
    TestDatabase db;
    seedRecords(db);
    const CheckResult r = check(db);
    EXPECT_FALSE(r.notPairsExist);
    EXPECT_EQ(lines(r), QStringList({"partner half 3 row 4/NULL"}));
    EXPECT_FALSE(r.blocksMerge());
}

} // namespace
