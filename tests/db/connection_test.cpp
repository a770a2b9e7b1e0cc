#include "db/ConnectionSettings.h"
#include "db/DbTestFixture.h"
#include "db/Errors.h"
#include "pairing/QueryTemplates.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <map>

using dbtest::pointAt;
using testsupport::TestDatabase;

namespace {

std::map<QString, QString> asMap(const std::vector<std::pair<QString, QString>>& pairs)
{
    std::map<QString, QString> out;
    for (const auto& [key, value] : pairs) {
        // A repeated key would vanish unseen in a map, so it is reported here. The later value
        // then replaces the earlier one and the caller goes on with its other checks.
        EXPECT_EQ(out.count(key), 0u) << "key passed twice: " << key.toStdString();
        out[key] = value;
    }
    return out;
}

// A loopback port on which nothing listens: bound once by us, then released.
int closedPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 asks the kernel to choose a free port.
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    // getsockname has to follow bind: it overwrites addr with the port the kernel chose, in
    // network byte order, which ntohs turns back below. As listen is not called, the port never
    // accepts a connection.
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
        ADD_FAILURE() << "cannot find a free port";
    ::close(fd);
    return ntohs(addr.sin_port);
}

// The one settings file of the window and of velta_ellenorzes is the file the window's QSettings
// writes: on Linux <config folder>/Velta/egyesito.conf, and load() reads what is written there.
TEST(ConnectionSettings, UserFileIsWhereTheWindowsSettingsAreWrittenAndLoadReadsIt)
{
    QTemporaryDir config;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config.path());
    EXPECT_EQ(ConnectionSettings::userFile(), config.path() + "/Velta/egyesito.conf");
    {
        QSettings window(QStringLiteral("Velta"), QStringLiteral("egyesito"));
        EXPECT_EQ(window.fileName(), ConnectionSettings::userFile());
        window.setValue("server/centralHost", " tolmazin.example ");
        window.setValue("server/port", 6543);
        window.setValue("server/passFile", "/home/anna/.pgpass_velta");
    }

    const ConnectionSettings c = ConnectionSettings::load();
    EXPECT_EQ(c.centralHost, "tolmazin.example");
    EXPECT_EQ(c.port, 6543);
    EXPECT_EQ(c.passFile, "/home/anna/.pgpass_velta");
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
}

TEST(ConnectParameters, DottedAddressGoesToHostaddrAndThePortIsAlwaysPassed)
{
    struct Case {
        QString host;
        int port;
        const char* hostKey;
        const char* portValue;
    };
    const Case cases[] = {
        {"127.0.0.1", 0, "hostaddr", "5432"},   {"10.20.30.40", 6543, "hostaddr", "6543"},
        {"localhost", 0, "host", "5432"},       {"tolmazin", 5433, "host", "5433"},
        {"256.1.1.1", 0, "host", "5432"},       {"1.2.3", 0, "host", "5432"},
        {"db1.example.org", 0, "host", "5432"}, {"::1", 0, "host", "5432"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.host.toStdString());
        const auto params = asMap(TZConnection::connectParameters(c.host, c.port, "Veltaplexum_egyesit_Data",
                                                                  "Veltaplexum_egyesit_User", "/tmp/pgpass"));
        const QString otherKey = QString::fromLatin1(c.hostKey) == "host" ? "hostaddr" : "host";
        EXPECT_EQ(params.count(otherKey), 0u);
        // at() throws when the key is missing, so a dropped parameter fails the test instead of
        // being compared as an empty string.
        EXPECT_EQ(params.at(c.hostKey), c.host);
        EXPECT_EQ(params.at("port"), c.portValue);
        EXPECT_EQ(params.at("dbname"), "Veltaplexum_egyesit_Data");
        EXPECT_EQ(params.at("user"), "Veltaplexum_egyesit_User");
        EXPECT_EQ(params.at("passfile"), "/tmp/pgpass");
        // The password travels only by way of the pass file and must not show up among the
        // parameters.
        EXPECT_EQ(params.count("password"), 0u);
        // A vanished server is noticed within about 30 seconds, idle or busy.
        EXPECT_EQ(params.at("keepalives"), "1");
        // On an idle connection the first probe goes out after 10 s and three more waits of 5 s
        // follow, so a silent peer is given up after 10 + 3 * 5 = 25 s.
        EXPECT_EQ(params.at("keepalives_idle"), "10");
        EXPECT_EQ(params.at("keepalives_interval"), "5");
        EXPECT_EQ(params.at("keepalives_count"), "3");
        // In milliseconds. This limit covers the busy case, where sent data stays unacknowledged
        // and the keepalive probes do not decide.
        EXPECT_EQ(params.at("tcp_user_timeout"), "30000");
    }
    // An empty pass file name leaves the key out instead of passing an empty value.
    EXPECT_EQ(asMap(TZConnection::connectParameters("localhost", 0, "d", "u", "")).count("passfile"), 0u);
}

TEST(Connection, ConnectsByNameAndByAddressAfterBeforeConnect)
{
    TestDatabase db;
    for (const QString& host : {QStringLiteral("127.0.0.1"), QStringLiteral("localhost")}) {
        SCOPED_TRACE(host.toStdString());
        TZConnection c;
        pointAt(c, db);
        // Names under .invalid never resolve, so the connect can succeed only if Connect reads
        // HostName after the handler has replaced it.
        c.HostName = QStringLiteral("nowhere.invalid");
        QStringList calls;
        c.BeforeConnect = [&](TZConnection& self) {
            calls << QStringLiteral("before connect, connected=%1").arg(self.Connected());
            self.HostName = host;
        };
        EXPECT_FALSE(c.Connected());
        c.Connect();
        EXPECT_TRUE(c.Connected());
        // The handler runs once and still sees the connection closed, hence the 0.
        EXPECT_EQ(calls, QStringList{"before connect, connected=0"});

        c.Connect(); // already connected: nothing happens
        EXPECT_EQ(calls.size(), 1);

        // Auto-commit: no transaction stays open after a statement.
        TZQuery q;
        q.setConnection(&c);
        q.SQL = QStringList{"INSERT INTO partner_3 (kod, nev) VALUES (1, 'x')"};
        q.ExecSQL();
        EXPECT_FALSE(c.inTransaction());
        // The count is read through the database object, not through c, so it can be 1 only if the
        // insert has been committed.
        EXPECT_EQ(db.scalar("SELECT count(*) FROM partner_3"), "1");
        // The database outlives the pass of the loop. Without this delete the second host would
        // insert kod 1 again and the count would no longer be 1.
        db.exec("DELETE FROM partner_3");

        c.Disconnect();
        EXPECT_FALSE(c.Connected());
        c.Disconnect(); // not connected: nothing happens
        EXPECT_FALSE(c.Connected());
    }
}

TEST(Connection, SetsTheClientEncodingOnlyWhenTheServerReportsAnother)
{
    for (const bool databaseDefault : {false, true}) {
        SCOPED_TRACE(databaseDefault ? "database default WIN1250" : "database default UTF8");
        TestDatabase db;
        // A database default applies only to sessions begun after it is set, so this has to run
        // before Connect. Each pass makes its own database because the setting stays with it.
        if (databaseDefault)
            db.exec(QStringLiteral("ALTER DATABASE %1 SET client_encoding = 'WIN1250'").arg(db.name()));
        TZConnection c;
        pointAt(c, db);
        c.Connect();
        // With the WIN1250 default the server already reports the wanted encoding and the connect
        // sends nothing more. Otherwise it has to set it, and both ways must end in WIN1250.
        EXPECT_EQ(c.lastConnectSetEncoding(), !databaseDefault);
        EXPECT_EQ(c.reportedClientEncoding(), "WIN1250");

        TZQuery q;
        q.setConnection(&c);
        // Asks the server itself, so that the client's idea of the encoding and the session's real
        // one are compared with the same value.
        q.SQL = QStringList{"SELECT current_setting('client_encoding') AS enc"};
        q.Open();
        EXPECT_EQ(q.FieldAsString("enc"), "WIN1250");
    }
}

// One way to make a connect fail. arrange spoils a single property of a connection that would
// otherwise work, and dir is a scratch folder for any file it needs.
struct RefusedConnect {
    const char* label;
    std::function<void(TZConnection&, const QString& dir)> arrange;
    const char* reason; // part of libpq's text
};

// The settings every session of the tool runs with, as the server holds them.
QStringList sessionSettings(TZConnection& c)
{
    // The ORDER BY gives the rows a fixed order to compare as a list. pg_settings shows bare
    // numbers in each setting's own unit: 60000 and 10000 are milliseconds, while a keepalive idle
    // time of 10 is seconds.
    const ResultSet r = c.execute(QStringLiteral(
        "SELECT name || '=' || setting FROM pg_settings WHERE name IN ('tcp_keepalives_idle', 'tcp_keepalives_interval',"
        " 'tcp_keepalives_count', 'idle_in_transaction_session_timeout', 'client_encoding', 'lock_timeout')"
        " ORDER BY name"));
    QStringList out;
    for (int i = 0; i < r.rows(); ++i) out << QString::fromLatin1(r.rawValue(i, 0));
    return out;
}

TEST(Connection, EverySessionAsksTheServerToNoticeAVanishedClient)
{
    // Sorted by name like the query's result; a new setting has to be added in its alphabetical
    // place here and to the name list of sessionSettings.
    const QStringList expected{"client_encoding=WIN1250", "idle_in_transaction_session_timeout=60000",
                               "lock_timeout=10000",      "tcp_keepalives_count=3",
                               "tcp_keepalives_idle=10",  "tcp_keepalives_interval=5"};
    struct Case {
        const char* name;
        std::function<void(TZConnection&, const TestDatabase&)> newSession;
    };
    // Settings belong to a session and are lost with it, so each way of getting a new session is
    // tried separately.
    const Case cases[] = {
        {"connect", [](TZConnection& c, const TestDatabase&) { c.Connect(); }},
        {"reconnect",
         [](TZConnection& c, const TestDatabase&) {
             c.Connect();
             c.Disconnect();
             c.Connect();
         }},
        // The ping finds the session gone and resets it: a new session on the server.
        {"ping's reset",
         [](TZConnection& c, const TestDatabase& db) {
             c.Connect();
             const QString pid = QString::number(c.backendPid());
             db.exec("SELECT pg_terminate_backend(" + pid + ")");
             // pg_terminate_backend only sends a signal and may return before the session has
             // ended. The loop waits up to 500 * 10 ms = 5 s for it to leave pg_stat_activity; a
             // ping sent too early could still find it alive and reset nothing.
             for (int i = 0; i < 500 && db.scalar("SELECT count(*) FROM pg_stat_activity WHERE pid = " + pid) != "0";
                  ++i)
                 ::usleep(10000);
             const quint64 before = c.sessionId();
             // A failing ASSERT leaves only this lambda, not the test, so the loop below checks
             // Connected() again for itself.
             ASSERT_TRUE(c.Ping());
             ASSERT_GT(c.sessionId(), before) << "the ping did not reset the session";
         }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        TestDatabase db;
        TZConnection c;
        pointAt(c, db);
        k.newSession(c, db);
        ASSERT_TRUE(c.Connected());
        EXPECT_EQ(sessionSettings(c), expected);
    }
}

TEST(Connection, RefusedConnectRaisesSqlErrorWithLibpqReasonAndStaysClosed)
{
    TestDatabase db;
    const RefusedConnect cases[] = {
        {"closed port", [](TZConnection& c, const QString&) { c.Port = closedPort(); }, "Connection refused"},
        {"wrong password",
         [](TZConnection& c, const QString& dir) {
             // The four stars match every host, port, database and user, so the server gets this
             // password whatever the test database is called.
             const QString path = dir + "/wrong.pgpass";
             QFile f(path);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write(QStringLiteral("*:*:*:*:not_the_password\n").toUtf8());
             f.close();
             // libpq ignores a password file that group or others can access. The connect would
             // then fail for want of a password, with a different text from the one expected.
             f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
             c.PassFile = path;
         },
         "password authentication failed"},
        {"missing database", [](TZConnection& c, const QString&) { c.Database = "no_such_database"; },
         "\"no_such_database\" does not exist"},
    };
    for (const RefusedConnect& rc : cases) {
        SCOPED_TRACE(rc.label);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        TZConnection c;
        pointAt(c, db);
        // Must come after pointAt, which would otherwise overwrite the spoiled property.
        rc.arrange(c, dir.path());
        try {
            c.Connect();
            ADD_FAILURE() << "connect succeeded";
        } catch (const EZSQLException& e) {
            const QString m = e.message();
            EXPECT_TRUE(m.startsWith("SQL Error: ")) << m.toStdString();
            EXPECT_TRUE(m.contains(QString::fromUtf8(rc.reason))) << m.toStdString();
            EXPECT_EQ(m, m.trimmed()) << "the reason is not trimmed";
            // "SQL Error: " is 11 characters long, so mid(11) is the reason alone; it must not
            // begin with another space.
            EXPECT_FALSE(m.mid(11).startsWith(u' '));
        }
        EXPECT_FALSE(c.Connected());
        EXPECT_EQ(c.reportedClientEncoding(), "");
    }
}

TEST(Connection, DisconnectClosesEveryQueryOfTheConnection)
{
    TestDatabase db;
    db.exec("INSERT INTO partner_3 VALUES (1, 'Alma'); INSERT INTO tetel_kodok (kod_3) VALUES (1)");
    TZConnection c;
    pointAt(c, db);
    c.Connect();
    TZQuery partners, items, other;
    partners.setConnection(&c);
    items.setConnection(&c);
    partners.SQL = templates::partner3();
    items.SQL = templates::tetelMap();
    partners.Open();
    items.Open();
    ASSERT_TRUE(partners.Active() && items.Active());
    // Leaves items in the middle of an insert when the connection goes away.
    items.Insert(); // an unposted row is simply dropped

    // A control: a query on a second connection to the same database must stay open when the first
    // one disconnects.
    TZConnection second;
    pointAt(second, db);
    second.Connect();
    other.setConnection(&second);
    other.SQL = templates::partnerMap();
    other.Open();

    c.Disconnect();
    EXPECT_FALSE(c.Connected());
    EXPECT_FALSE(partners.Active());
    EXPECT_FALSE(items.Active());
    EXPECT_EQ(partners.RecordCount(), 0);
    EXPECT_TRUE(other.Active()) << "a query of another connection was closed";
    // Still the one row inserted at the start, so the pending row was not posted on the way out.
    EXPECT_EQ(db.scalar("SELECT count(*) FROM tetel_kodok"), "1");

    // Nothing reopens them; the next open works over a new session.
    c.Connect();
    EXPECT_FALSE(partners.Active());
    partners.Open();
    EXPECT_EQ(partners.RecordCount(), 1);
}

TEST(Connection, StoredTextWithoutAWindows1250FormIsReportedInPlainWords)
{
    TestDatabase db;
    // Cyrillic letters have no place in Windows-1250, while the á of the second row has. The
    // session's encoding makes the server convert each value, so one bad row is enough to refuse
    // the whole open.
    db.exec(QStringLiteral("INSERT INTO partner_3 VALUES (1, 'Иван Петров'), (2, 'Kovács')"));
    TZConnection c;
    pointAt(c, db);
    c.Connect();
    TZQuery q;
    q.setConnection(&c);
    q.SQL = templates::partner3();
    q.setFieldDefs(dbtest::partnerSourceFields());
    try {
        q.Open();
        ADD_FAILURE() << "the open succeeded";
    } catch (const EZSQLException& e) {
        EXPECT_EQ(e.sqlState(), "22P05");
        EXPECT_TRUE(e.message().contains("Windows-1250")) << e.message().toStdString();
        // It names the record and the character, so that the operator can find it.
        EXPECT_TRUE(e.message().contains(QStringLiteral("partner_3, kod 1"))) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QStringLiteral("И"))) << e.message().toStdString();
        // Record 2 converts without trouble and must not be blamed.
        EXPECT_FALSE(e.message().contains(QStringLiteral("kod 2"))) << e.message().toStdString();
    }
    EXPECT_FALSE(q.Active());
    EXPECT_TRUE(c.Connected()) << "the session survives the refused row";

    // Once the text is corrected the list opens.
    db.exec(QStringLiteral("UPDATE partner_3 SET nev = 'Ivan Petrov' WHERE kod = 1"));
    // The same query object opens again with its SQL and field definitions untouched, so the
    // failed open left nothing behind that blocks a later one.
    q.Open();
    EXPECT_EQ(q.RecordCount(), 2);
}

} // namespace
