#include "db/DbTestFixture.h"
#include "pairing/QueryTemplates.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>

// Test output shows texts as texts.
#include "support/QStringPrint.h"

namespace {

// The server's log as statements, each with the process that sent it.
struct Logged {
    int pid = 0;
    QString text; // what follows "statement: " or "execute <unnamed>: "
};

class ServerLog {
public:
    ServerLog() : path_(testsupport::server().envDir + QStringLiteral("/server.log")) { start_ = size(); }

    // Statements logged since this object was made, by the one server process.
    QStringList statementsOf(int pid) const
    {
        QStringList out;
        for (const Logged& l : read())
            if (l.pid == pid) out << l.text;
        return out;
    }

private:
    qint64 size() const
    {
        QFile f(path_);
        return f.open(QIODevice::ReadOnly) ? f.size() : 0;
    }

    std::vector<Logged> read() const
    {
        QFile f(path_);
        if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot read the server log");
        f.seek(start_);
        QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n');
        if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
        // A log entry starts with the time stamp and the process id; a statement of several
        // lines goes on in the lines after it, each indented by one tab.
        static const QRegularExpression head(
            QStringLiteral("^\\d{4}-\\d\\d-\\d\\d [0-9:.]+ \\S+ \\[(\\d+)\\] (\\w+):  (.*)$"));
        static const QRegularExpression statement(QStringLiteral("^(?:statement|execute [^:]*): (.*)$"),
                                                  QRegularExpression::DotMatchesEverythingOption);
        std::vector<std::pair<int, QStringList>> entries;
        for (const QString& line : lines) {
            const auto m = head.match(line);
            if (m.hasMatch())
                entries.push_back({m.captured(1).toInt(), {m.captured(2) + u' ' + m.captured(3)}});
            else if (!entries.empty())
                entries.back().second << (line.startsWith(u'\t') ? line.mid(1) : line);
        }
        std::vector<Logged> out;
        for (const auto& [pid, parts] : entries) {
            if (!parts.first().startsWith(QLatin1String("LOG "))) continue;
            const auto m = statement.match(parts.join(u'\n').mid(4));
            if (m.hasMatch()) out.push_back({pid, m.captured(1)});
        }
        return out;
    }

    QString path_;
    qint64 start_ = 0;
};

class StatementLog : public ::testing::Test {
protected:
    void SetUp() override
    {
        db.execAsSuperuser(QStringLiteral("ALTER DATABASE %1 SET log_statement = 'all'").arg(db.name()));
        dbtest::pointAt(connection, db);
        connection.Connect();
    }

    testsupport::TestDatabase db;
    TZConnection connection;
};

TEST_F(StatementLog, AnOpenSendsTheTemplateAloneAndTheKeyIsLookedUpAtTheFirstWrite)
{
    db.exec(
        "INSERT INTO tetel_kodok VALUES (1, 'Alma', 'db', 2, 'Alma', 'db'), (3, 'Barack', 'kg', 4, 'Barack', 'kg'), "
        "(5, 'Citrom', 'db', 6, 'Citrom', 'db')");
    db.exec("INSERT INTO partner_3 VALUES (1, 'Alma')");
    const std::pair<QStringList, const char*> lists[] = {{templates::tetelMap(), "tetel_kodok"},
                                                         {templates::partner3(), "partner_3"}};
    for (const auto& [sql, table] : lists) {
        SCOPED_TRACE(table);
        TZQuery q;
        q.setConnection(&connection);
        q.SQL = sql;
        const ServerLog log;
        q.Open();
        // The server check's ping (an empty command) and then the template, nothing else.
        EXPECT_EQ(log.statementsOf(connection.backendPid()), (QStringList{QString(), sql.join(u'\n') + u'\n'}));
    }

    // The first write of a session asks for the table's key, later ones do not.
    TZQuery q;
    q.setConnection(&connection);
    q.SQL = templates::tetelMap();
    q.Open();
    const ServerLog log;
    q.DeleteCurrent();
    q.DeleteCurrent();
    const QStringList sent = log.statementsOf(connection.backendPid());
    EXPECT_EQ(sent.filter(QStringLiteral("pg_attribute")).size(), 1) << sent.join(u'\n').toStdString();
    EXPECT_EQ(sent.filter(QStringLiteral("DELETE FROM tetel_kodok")).size(), 2) << sent.join(u'\n').toStdString();
    EXPECT_EQ(db.scalar("SELECT count(*) FROM tetel_kodok"), "1");
}

} // namespace
