/*
 * Checks the support code that database tests stand on: a TestDatabase is a database of its own
 * with empty tables, belongs to the application's role and disappears with its object. Values come
 * back as text, so a count is compared with "2" and not with 2. The TestServerTest cases go below
 * that class and log in to the running server directly through libpq.
 */
#include "support/TestDatabase.h"
#include "support/TestServer.h"

#include <QFileInfo>

#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <stdexcept>
#include <string>

using testsupport::TestDatabase;

namespace {

// value(0) gives an empty string for a row without columns, where row[0] would be out of range.
QStringList firstColumn(const QList<QStringList>& rows)
{
    QStringList out;
    for (const QStringList& row : rows) out.append(row.value(0));
    return out;
}

} // namespace

TEST(TestDatabaseTest, ClonesAreIsolatedAndHoldTheEmptyTables)
{
    TestDatabase first;
    TestDatabase second;
    // With one shared name the isolation checks below would mean nothing, so the test stops here.
    ASSERT_NE(first.name(), second.name());

    // One exec call carries two statements, separated by a semicolon. The second row holds NULLs
    // for the check of how they are shown.
    first.exec(QStringLiteral("INSERT INTO partner_kodok VALUES (1, 'Kovács Kft.', 7, 'Kovács');"
                              "INSERT INTO partner_kodok VALUES (2, NULL, 0, NULL);"));

    EXPECT_EQ(first.scalar(QStringLiteral("SELECT count(*) FROM partner_kodok")), "2");
    EXPECT_EQ(second.scalar(QStringLiteral("SELECT count(*) FROM partner_kodok")), "0");
    // NULL arrives as the text <NULL>, which keeps it apart from an empty string.
    const QList<QStringList> expected{{"2", "<NULL>", "0", "<NULL>"}};
    EXPECT_EQ(first.rows(QStringLiteral("SELECT * FROM partner_kodok WHERE partner_kod_3 = 2")), expected);

    // A missing table would make the query fail, so the zero also proves that the table exists in
    // the clone.
    for (const char* table : {"partner_3", "partner_4", "partner_kodok", "tetel_3", "tetel_4", "tetel_kodok"})
        EXPECT_EQ(second.scalar(QStringLiteral("SELECT count(*) FROM %1").arg(QLatin1String(table))), "0") << table;
}

TEST(TestDatabaseTest, TheRoleOwnsDatabaseAndTables)
{
    TestDatabase db;
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT current_user")), "Veltaplexum_egyesit_User");
    // datdba holds the owner's numeric id; pg_get_userbyid turns it into the role name.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT pg_get_userbyid(datdba) FROM pg_database "
                                       "WHERE datname = current_database()")),
              "Veltaplexum_egyesit_User");
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT count(*) FROM pg_tables WHERE schemaname = 'public' "
                                       "AND tableowner = 'Veltaplexum_egyesit_User'")),
              "6");
}

TEST(TestDatabaseTest, FailingStatementThrowsWithTheServerMessage)
{
    TestDatabase db;
    try {
        db.exec(QStringLiteral("INSERT INTO partner_3 (kod, nev) VALUES (1, NULL)"));
        // FAIL leaves the test at once and throws nothing the handler below would catch, so it is
        // reached just when exec returns normally.
        FAIL() << "NOT NULL violation not reported";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("null value"), std::string::npos) << error.what();
    }
    // A query that yields no row is an error for scalar, not an empty result.
    EXPECT_THROW(db.scalar(QStringLiteral("SELECT 1 WHERE false")), std::runtime_error);
}

TEST(TestDatabaseTest, DatabaseIsDroppedWithItsObject)
{
    // The name has to outlive the object, whose life ends with the inner block.
    QString name;
    {
        TestDatabase db;
        name = db.name();
    }
    // The dropped database can't be asked about itself. pg_database is shared by the whole server,
    // so a second database can look the name up.
    TestDatabase other;
    EXPECT_EQ(other.scalar(QStringLiteral("SELECT count(*) FROM pg_database WHERE datname = '%1'").arg(name)), "0");
}

TEST(TestDatabaseTest, HungarianUpperCaseAndCollation)
{
    TestDatabase db;
    // Case conversion follows the database's locale; under the plain C locale these letters would
    // come back unchanged.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT upper('őű')")), QStringLiteral("ŐŰ"));
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT lower('ÁÉÍÓÖŐÚÜŰ')")), QStringLiteral("áéíóöőúüű"));

    db.exec(QStringLiteral("INSERT INTO partner_3 (kod, nev) VALUES "
                           "(1, 'Ózd'), (2, 'Ó'), (3, 'Ö'), (4, 'Zala'), (5, 'Abony'), (6, 'Áron'), "
                           "(7, 'Ödön'), (8, 'Őr'), (9, 'Olt')"));
    // Accented vowels sort with their base letter (Á with A, Ó with O); Ö and Ő form their
    // own letter after O; Z comes last.
    const QStringList expected{"Abony", "Áron", "Ó", "Olt", "Ózd", "Ö", "Ödön", "Őr", "Zala"};
    EXPECT_EQ(firstColumn(db.rows(QStringLiteral("SELECT nev FROM partner_3 ORDER BY nev"))), expected);
}

TEST(TestServerTest, DescribesTheRunningServer)
{
    const testsupport::ServerInfo& info = testsupport::server();
    EXPECT_EQ(info.host, "127.0.0.1");
    EXPECT_GT(info.port, 0);
    EXPECT_FALSE(info.socketDir.isEmpty());
    EXPECT_FALSE(info.passfile.isEmpty());
    // A random password of this server's own, kept in a password file that only its owner reads.
    EXPECT_EQ(info.password.size(), 40);
    // Masks out read and write for the owner. Qt reports the current user's rights in separate
    // User bits, so these are masked too; a group, other or execute bit that remains fails the
    // check.
    EXPECT_EQ(QFileInfo(info.passfile).permissions() &
                  ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser),
              QFileDevice::Permissions());
}

TEST(TestServerTest, RoleLogsInOverTcpWithPasswordOrPassfile)
{
    const testsupport::ServerInfo& info = testsupport::server();
    const std::string port = std::to_string(info.port);
    const std::string password = info.password.toStdString();
    const std::string passfile = info.passfile.toStdString();
    struct Case {
        const char* host;
        const char* passwordKey; // "password" or "passfile"
        std::string value;
    };
    const Case cases[] = {
        {"127.0.0.1", "password", password}, {"localhost", "passfile", passfile}, {"127.0.0.1", "passfile", passfile}};
    for (const Case& c : cases) {
        // Keys and values are parallel arrays, and the null pointer at the end of keys stops
        // libpq.
        const char* keys[] = {"host", "port", "dbname", "user", c.passwordKey, nullptr};
        const char* values[] = {c.host,          port.c_str(), "Veltaplexum_egyesit_Data", "Veltaplexum_egyesit_User",
                                c.value.c_str(), nullptr};
        // The last argument, 0, makes libpq take dbname as a plain name and not as a connection
        // string.
        PGconn* conn = PQconnectdbParams(keys, values, 0);
        EXPECT_EQ(PQstatus(conn), CONNECTION_OK) << c.host << " " << c.passwordKey << ": " << PQerrorMessage(conn);
        // PQfinish is due after a failed connection too, since the PGconn is still allocated.
        PQfinish(conn);
    }

    // A server that asked for no password would pass the cases above as well; this refusal shows
    // that it does check. The passfile path leads nowhere, so the wrong password is the one thing
    // the client can offer.
    const char* keys[] = {"host", "port", "dbname", "user", "password", "passfile", nullptr};
    const char* values[] = {
        "127.0.0.1",    port.c_str(), "Veltaplexum_egyesit_Data", "Veltaplexum_egyesit_User", "wrong",
        "/nonexistent", nullptr};
    PGconn* conn = PQconnectdbParams(keys, values, 0);
    EXPECT_EQ(PQstatus(conn), CONNECTION_BAD) << "a wrong password was accepted";
    PQfinish(conn);
}
