// The statements the window sends for a name search and for a pairing's deletions are answered
// from the indexes that tools/prepare-database.sh makes: EXPLAIN of exactly what was sent (the
// query's last statement with its bound values) names them once the script has run.

#include "PairingWindow.h"
#include "support/PrepareScript.h"
#include "support/TestDatabase.h"
#include "support/WindowFixture.h"

#include "db/ResultSet.h"
#include "db/TZConnection.h"
#include "db/TZQuery.h"
#include "pairing/WorkspaceSpec.h"

#include <gtest/gtest.h>

#include <QLineEdit>

using namespace testsupport;

namespace {

constexpr int kRecords = 20000;

// Names are the hexadecimal digest of the code, the same on both sides, so that an 8-letter
// prefix taken from one record picks out about one record per side.
void fill(const TestDatabase& db)
{
    db.exec(
        QStringLiteral(
            "INSERT INTO partner_3 SELECT i, md5(i::text) FROM generate_series(1, %1) i;"
            "INSERT INTO partner_4 SELECT i, md5(i::text) FROM generate_series(1, %1) i;"
            "INSERT INTO tetel_3 SELECT i, md5(i::text), 'db' FROM generate_series(1, %1) i;"
            "INSERT INTO tetel_4 SELECT i, md5(i::text), 'db' FROM generate_series(1, %1) i;"
            "INSERT INTO partner_kodok SELECT i, md5(i::text), i, md5(i::text) FROM generate_series(1, %1, 2) i;"
            "INSERT INTO tetel_kodok SELECT i, md5(i::text), 'db', i, md5(i::text), 'db' FROM generate_series(1, %1, 2) i;"
            "ANALYZE")
            .arg(kRecords));
}

QString explain(TZConnection& connection, const QByteArray& statement, const std::vector<SqlParam>& params = {})
{
    const ResultSet plan = connection.execute(QByteArray("EXPLAIN ") + statement, params);
    QString text;
    for (int i = 0; i < plan.rows(); ++i) text += QString::fromLatin1(plan.rawValue(i, 0)) + u'\n';
    return text;
}

struct ListCase {
    const char* searchBox;
    const char* query;
    QStringList indexes; // every one must appear in the plan
};

const std::vector<ListCase> kLists{
    {"Edit_partner_3", "ZQuery_partner_3", {"partner_3_nev_prefix_idx", "partner_kodok_kod_3_idx"}},
    {"Edit_partner_4", "ZQuery_partner_4", {"partner_4_nev_prefix_idx", "partner_kodok_kod_4_idx"}},
    {"Edit_tetel_3", "ZQuery_tetel_3", {"tetel_3_nev_prefix_idx", "tetel_kodok_kod_3_idx"}},
    {"Edit_tetel_4", "ZQuery_tetel_4", {"tetel_4_nev_prefix_idx", "tetel_kodok_kod_4_idx"}},
};

// Types the prefix into the list's search box and presses Enter; returns the plan of the
// statement its query sent.
QString searchAndExplain(WindowFixture& w, const ListCase& c, const QString& prefix)
{
    w.type(QLatin1String(c.searchBox), prefix, true);
    EXPECT_TRUE(w.failures().isEmpty()) << w.failures().join(u'\n').toStdString();
    auto* query = w.form().findChild<TZQuery*>(QLatin1String(c.query));
    EXPECT_TRUE(query && query->Active());
    EXPECT_TRUE(query->lastStatement().contains("LIKE")) << query->lastStatement().toStdString();
    return explain(*w.form().ZConnection1, query->lastStatement(), query->lastParams());
}

} // namespace

TEST(SearchIndexes, NameSearchesUseThePreparedIndexes)
{
    TestDatabase db;
    fill(db);
    WindowFixture w(db);
    const QString prefix8 = db.scalar(QStringLiteral("SELECT left(md5('12345'), 8)"));
    const QString prefix3 = prefix8.left(3);

    // Without the indexes the server reads the whole table.
    const QString before = searchAndExplain(w, kLists[0], prefix8);
    EXPECT_FALSE(before.contains(QLatin1String("nev_prefix_idx"))) << before.toStdString();

    const auto run = runPrepareDatabase(db);
    ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();

    for (const QString& prefix : {prefix8, prefix3}) {
        for (const ListCase& c : kLists) {
            SCOPED_TRACE(std::string(c.query) + " prefix " + prefix.toStdString());
            const QString plan = searchAndExplain(w, c, prefix);
            for (const QString& index : c.indexes) EXPECT_TRUE(plan.contains(index)) << plan.toStdString();
        }
    }
}

TEST(SearchIndexes, PairingDeletionsUseTheCodeIndexes)
{
    TestDatabase db;
    fill(db);
    ASSERT_EQ(runPrepareDatabase(db).exitCode, 0);
    WindowFixture w(db);
    struct Case {
        const WorkspaceSpec& design;
        const char* billingIndex;
        const char* logisticsIndex;
    };
    for (const Case& c : {Case{partnerWorkspace(), "partner_kodok_kod_3_idx", "partner_kodok_kod_4_idx"},
                          Case{itemWorkspace(), "tetel_kodok_kod_3_idx", "tetel_kodok_kod_4_idx"}}) {
        SCOPED_TRACE(storedKey(c.design.kind).toStdString());
        const QString billing =
            explain(*w.form().ZConnection1, (c.design.deleteBillingText + QStringLiteral("777")).toLatin1());
        const QString logistics =
            explain(*w.form().ZConnection1, (c.design.deleteLogisticsText + QStringLiteral("777")).toLatin1());
        EXPECT_TRUE(billing.contains(QLatin1String(c.billingIndex))) << billing.toStdString();
        EXPECT_TRUE(logistics.contains(QLatin1String(c.logisticsIndex))) << logistics.toStdString();
    }
}

// A pairing's check that both records are still listed narrows each list's statement to one
// code: on the item tables, which have no key, the code indexes answer it.
TEST(SearchIndexes, PairingStillListedCheckUsesTheItemCodeIndexes)
{
    TestDatabase db;
    fill(db);
    ASSERT_EQ(runPrepareDatabase(db).exitCode, 0);
    WindowFixture w(db);
    const pairingtest::Ws& ws = pairingtest::itemWs();
    TZConnection& connection = *w.form().ZConnection1;
    std::vector<std::pair<QByteArray, std::vector<SqlParam>>> checks;
    connection.StatementTrace = [&checks](const QByteArray& sql, const std::vector<SqlParam>& params, bool answered) {
        if (!answered && sql.contains(") AS listed")) checks.emplace_back(sql, params);
    };
    pairingtest::clickRow(w, ws.billingGrid, 0);
    pairingtest::clickRow(w, ws.logisticsGrid, 0);
    w.click(ws.pairButton);
    connection.StatementTrace = nullptr;
    ASSERT_TRUE(w.failures().isEmpty()) << w.failures().join(u'\n').toStdString();
    ASSERT_EQ(checks.size(), 2u);
    const char* indexes[] = {"tetel_3_kod_idx", "tetel_4_kod_idx"};
    for (size_t i = 0; i < checks.size(); ++i) {
        const QString plan = explain(connection, checks[i].first, checks[i].second);
        EXPECT_TRUE(plan.contains(QLatin1String(indexes[i]))) << plan.toStdString();
    }
}
