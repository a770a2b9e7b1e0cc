// Which records the four source templates list, run on the real server.
#include "db/DbTestFixture.h"
#include "db/Errors.h"
#include "pairing/QueryTemplates.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

struct SourceList {
    const char* label;
    std::function<QStringList()> lines;
    QString table;      // source table
    QString nameColumn; // its name column
    QString mappingTable;
    QString ownCode;   // mapping column of the record's own side
    QString otherCode; // mapping column of the other side
    bool nullableName; // the item tables allow a NULL name and a NULL code
};

void PrintTo(const SourceList& list, std::ostream* os)
{
    *os << list.label;
}

const SourceList kLists[] = {
    {"partner_3", templates::partner3, "partner_3", "nev", "partner_kodok", "partner_kod_3", "partner_kod_4", false},
    {"partner_4", templates::partner4, "partner_4", "nev", "partner_kodok", "partner_kod_4", "partner_kod_3", false},
    {"tetel_3", templates::tetel3, "tetel_3", "lang_0000040e", "tetel_kodok", "kod_3", "kod_4", true},
    {"tetel_4", templates::tetel4, "tetel_4", "lang_0000040e", "tetel_kodok", "kod_4", "kod_3", true},
};

QString nameFilter(const SourceList& list)
{
    return QStringLiteral("    AND (UPPER(%1.%2) LIKE UPPER(:pattern))").arg(list.table, list.nameColumn);
}

// Records and mapping rows that exercise every listing rule:
//   1 Őr     no mapping row                              listed
//   2 Abony  mapping row with other-side code 0          listed
//   3 Ödön   mapping row with other-side code NULL       listed
//   4 Zala   mapping row with a present other-side code  not listed
//   5 Olt    two mapping rows with a missing other code  listed twice
//   6 Áron   one row with a missing, one with a present  listed once
//   0 Ózd    own code 0, with a row missing the other    never listed
// Items only: 8 with a NULL name (listed only without the name filter), and a record whose
// own code is NULL (never listed).
void fill(const testsupport::TestDatabase& db, const SourceList& l)
{
    db.exec(QStringLiteral("INSERT INTO %1 (kod, %2) VALUES (1, 'Őr'), (2, 'Abony'), (3, 'Ödön'), "
                           "(4, 'Zala'), (5, 'Olt'), (6, 'Áron'), (0, 'Ózd')")
                .arg(l.table, l.nameColumn));
    db.exec(QStringLiteral("INSERT INTO %1 (%2, %3) VALUES (2, 0), (3, NULL), (4, 9), (5, 0), (5, NULL), "
                           "(6, 0), (6, 8), (0, NULL)")
                .arg(l.mappingTable, l.ownCode, l.otherCode));
    if (l.nullableName) {
        db.exec(
            QStringLiteral("INSERT INTO %1 (kod, %2) VALUES (8, NULL), (NULL, 'Ágnes')").arg(l.table, l.nameColumn));
        db.exec(QStringLiteral("INSERT INTO %1 (%2, %3) VALUES (NULL, 0)").arg(l.mappingTable, l.ownCode, l.otherCode));
    }
}

// "kod nev" of every listed row, in the order of the result.
QStringList listed(TZQuery& q)
{
    QStringList out;
    for (int row = 0; row < q.RecordCount(); ++row) {
        q.setRecNo(row);
        out << QStringLiteral("%1 %2").arg(q.FieldAsString("kod"), q.FieldAsString("nev")).trimmed();
    }
    return out;
}

class SourceTemplates : public dbtest::ConnectedTest, public ::testing::WithParamInterface<SourceList> {};

TEST_P(SourceTemplates, ListUnpairedRecordsSortedByHungarianName)
{
    const SourceList& l = GetParam();
    fill(db, l);
    TZQuery q;
    attach(q, l.lines());
    ASSERT_GE(q.SQL.size(), templates::kSourceFilterSlot + 1);

    const QStringList filtered{"2 Abony", "6 Áron", "5 Olt", "5 Olt", "3 Ödön", "1 Őr"};
    q.setLine(templates::kSourceFilterSlot, nameFilter(l));
    q.setParam("pattern", "%");
    q.Open();
    EXPECT_EQ(listed(q), filtered);
    EXPECT_EQ(q.RecordCount(), 6);

    // Without the name filter a NULL name is listed too (last, as NULL sorts last).
    q.Close();
    q.setLine(templates::kSourceFilterSlot, QString());
    q.Open();
    QStringList unfiltered = filtered;
    if (l.nullableName) unfiltered << "8";
    EXPECT_EQ(listed(q), unfiltered);
}

TEST_P(SourceTemplates, NameFilterIsAPrefixMatchIgnoringCase)
{
    const SourceList& l = GetParam();
    fill(db, l);
    TZQuery q;
    attach(q, l.lines());
    q.BeforeOpen = [&](TZQuery& self) { self.setLine(templates::kSourceFilterSlot, nameFilter(l)); };

    const std::pair<QString, QStringList> cases[] = {
        {"ő%", {"1 Őr"}},           // lower-case search text finds the upper-case name
        {"o%", {"5 Olt", "5 Olt"}}, // O, Ö and Ő are different letters
        {"lt%", {}},                // inside the name only: no prefix
        {"%lt%", {"5 Olt", "5 Olt"}},
        {"ab'%", {}}, // a quote is an ordinary character
    };
    for (const auto& [pattern, expected] : cases) {
        SCOPED_TRACE(pattern.toStdString());
        q.Close();
        q.setParam("pattern", pattern);
        q.Open();
        EXPECT_EQ(listed(q), expected);
    }
}

INSTANTIATE_TEST_SUITE_P(AllFour, SourceTemplates, ::testing::ValuesIn(kLists),
                         [](const ::testing::TestParamInfo<SourceList>& info) {
                             return std::string(info.param.label);
                         });

TEST(QueryTemplates, LineCountsAndFilterSlots)
{
    const std::tuple<const char*, QStringList, int> cases[] = {
        {"partner_3", templates::partner3(), 14},      {"partner_4", templates::partner4(), 17},
        {"partner_kodok", templates::partnerMap(), 7}, {"tetel_3", templates::tetel3(), 14},
        {"tetel_4", templates::tetel4(), 17},          {"tetel_kodok", templates::tetelMap(), 7},
    };
    for (const auto& [label, lines, count] : cases) {
        SCOPED_TRACE(label);
        EXPECT_EQ(lines.size(), count);
        const int slot = count == 7 ? templates::kMappingFilterSlot : templates::kSourceFilterSlot;
        EXPECT_TRUE(lines.value(slot).isEmpty());
    }
    EXPECT_TRUE(templates::partner3()[3].endsWith(")   "));
    EXPECT_TRUE(templates::partner4()[3].endsWith(")  "));
    EXPECT_TRUE(templates::partnerMap()[0].endsWith("nev_4 "));
}

} // namespace
