// Every way of writing a pair takes the pair fields from the workspace design: a design with one
// field more than the item workspace has (the unit of measure, "egyseg", read by both lists and
// kept in the mapping table beside the type) has it stored by the button, by the suggestion
// window's pairing with a record known by its code, by a batch of one sure pair and by a batch of
// several, each name and unit exactly as stored.

#include "PairingWindow.h"

#include "db/TZConnection.h"
#include "db/TZQuery.h"
#include "pairing/BatchWrite.h"
#include "pairing/MappingWrite.h"
#include "pairing/PairingAction.h"
#include "pairing/PairingHistory.h"
#include "pairing/PairingUndo.h"
#include "pairing/QueryTemplates.h"
#include "pairing/SurePairFinder.h"
#include "pairing/Workspace.h"
#include "pairing/WorkspaceSpec.h"

#include <algorithm>

using namespace testsupport;
using namespace pairingtest;

namespace {

QStringList billingWithUnit()
{
    QStringList lines = templates::tetel3();
    lines[0] += QStringLiteral(", tetel_3.egyseg");
    return lines;
}

QStringList logisticsWithUnit()
{
    QStringList lines = templates::tetel4();
    lines[0] += QStringLiteral(", tetel_4.egyseg");
    return lines;
}

QStringList mappingWithUnit()
{
    QStringList lines = templates::tetelMap();
    lines[0] = QStringLiteral("SELECT kod_3, nev_3, tipus_3, egyseg_3, kod_4, nev_4, tipus_4, egyseg_4");
    return lines;
}

// The item workspace with the unit as a pair field of each side, after the type.
const WorkspaceSpec& unitDesign()
{
    static const WorkspaceSpec design = [] {
        WorkspaceSpec d = itemWorkspace();
        d.billing.makeTemplate = &billingWithUnit;
        d.logistics.makeTemplate = &logisticsWithUnit;
        d.mapping.makeTemplate = &mappingWithUnit;
        const QString unit = QStringLiteral("egyseg");
        for (const auto& [after, field] :
             {std::pair(QStringLiteral("tipus_3"), PairField{"egyseg_3", Side::Billing, unit, FieldKind::String, unit}),
              std::pair(QStringLiteral("tipus_4"),
                        PairField{"egyseg_4", Side::Logistics, unit, FieldKind::String, unit})}) {
            const auto at = std::find_if(d.pairFields.begin(), d.pairFields.end(),
                                         [&](const PairField& f) { return f.mappingField == after; });
            d.pairFields.insert(at + 1, field);
        }
        return d;
    }();
    return design;
}

enum class Path { Button, Counterpart, BatchOfOne, Batch };

struct PathCase {
    const char* name;
    Path path;
    QStringList stored; // the mapping table afterwards
};

void PrintTo(const PathCase& c, std::ostream* os)
{
    *os << c.name;
}

const QString kKorte = QStringLiteral("1|Körte|db|kg|11|Körte|db|kg");
const QString kSzilva = QStringLiteral("2|Szilva|láda|5 kg|12|Szilva|láda|5 kg");

const PathCase kPaths[] = {
    {"Button", Path::Button, {kKorte}},
    {"SuggestionWindow", Path::Counterpart, {kKorte}},
    {"BatchOfOne", Path::BatchOfOne, {kKorte}},
    {"Batch", Path::Batch, {kKorte, kSzilva}},
};

class ExtraPairField : public testing::TestWithParam<PathCase> {
protected:
    void SetUp() override
    {
        db.exec("ALTER TABLE tetel_3 ADD COLUMN egyseg text; ALTER TABLE tetel_4 ADD COLUMN egyseg text; "
                "ALTER TABLE tetel_kodok ADD COLUMN egyseg_3 text, ADD COLUMN egyseg_4 text;"
                "INSERT INTO tetel_3 (kod, lang_0000040e, sor2, egyseg) VALUES (1, 'Körte', 'db', 'kg'), "
                "(2, 'Szilva', 'láda', '5 kg');"
                "INSERT INTO tetel_4 (kod, lang_0000040e, sor2, egyseg) VALUES (11, 'Körte', 'db', 'kg'), "
                "(12, 'Szilva', 'láda', '5 kg')");
        connection.HostName = server().host;
        connection.Port = server().port;
        connection.Database = db.name();
        connection.PassFile = server().passfile;
        connection.Connect();
        Workspace::setUpQueries(unitDesign(), billing, logistics, mapping, &connection);
        billing.Open();
        logistics.Open();
    }

    // The rows of the mapping table, every pair field.
    QStringList stored() const
    {
        return db
            .scalar("SELECT coalesce(string_agg(concat_ws('|', kod_3, nev_3, tipus_3, egyseg_3, kod_4, nev_4, tipus_4, "
                    "egyseg_4), ',' ORDER BY kod_3), '') FROM tetel_kodok")
            .split(u',', Qt::SkipEmptyParts);
    }

    static void select(TZQuery& list, int code)
    {
        for (int r = 0; r < list.RecordCount(); ++r)
            if (list.integer(r, list.requireField(QStringLiteral("kod"))) == code) list.setRecNo(r);
    }

    TestDatabase db;
    TZConnection connection;
    TZQuery billing, logistics, mapping;
};

TEST_P(ExtraPairField, IsStoredByEveryWayOfWritingAPair)
{
    const PathCase& c = GetParam();
    PairingHistory history;
    switch (c.path) {
    case Path::Button:
    case Path::Counterpart: {
        select(billing, 1);
        select(logistics, 11);
        PairingAction action(unitDesign(), billing, logistics, mapping);
        action.setHistory(&history);
        if (c.path == Path::Button)
            action.run();
        else
            action.runWithCounterpart(Side::Logistics, 11);
        // The new pair heads the mapping view, with its unit.
        ASSERT_TRUE(mapping.Active());
        EXPECT_EQ(mapping.FieldAsString(QStringLiteral("egyseg_3")), QStringLiteral("kg"));
        EXPECT_EQ(mapping.FieldAsString(QStringLiteral("egyseg_4")), QStringLiteral("kg"));
        break;
    }
    case Path::BatchOfOne:
    case Path::Batch: {
        std::vector<RecordPair> pairs = SurePairFinder::find(connection, unitDesign());
        ASSERT_EQ(pairs.size(), 2u);
        if (c.path == Path::BatchOfOne) std::erase_if(pairs, [](const RecordPair& p) { return p.code3() != 1; });
        BatchWrite batches(unitDesign(), billing, logistics, mapping, nullptr, history);
        const BatchWrite::Report r = batches.write(pairs, [](size_t, size_t) { return true; });
        EXPECT_EQ(r.failure, QString());
        EXPECT_EQ(r.stored, int(pairs.size()));
        // The window reads its lists again once the write has ended.
        MappingWrite::reloadLists(mapping, billing, logistics, true);
        break;
    }
    }
    EXPECT_EQ(stored(), c.stored);
    // Every list is read again without the pairs.
    EXPECT_EQ(billing.RecordCount(), 2 - int(c.stored.size()));
    EXPECT_EQ(logistics.RecordCount(), 2 - int(c.stored.size()));
    // Ctrl+Z takes it back whole.
    ASSERT_EQ(history.size(), 1u);
    MappingWrite undo(billing, logistics, mapping, nullptr, &history);
    UndoWrite change(unitDesign(), history.last(), history.journal());
    undo.run(change);
    EXPECT_EQ(stored(), QStringList());
    EXPECT_TRUE(history.empty());
}

INSTANTIATE_TEST_SUITE_P(, ExtraPairField, testing::ValuesIn(kPaths),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
