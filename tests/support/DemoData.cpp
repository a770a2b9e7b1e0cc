/*
 * Fills a test database by running the demo SQL script through a psql child process, since psql
 * reads a script file itself and can stop at its first error. The connection details come from
 * server() and the database name from db, so the TestDatabase must exist first. Failure to start,
 * a timeout and an unsuccessful exit each become a std::runtime_error.
 */
#include "support/DemoData.h"

#include "support/TestDatabase.h"
#include "support/TestServer.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <stdexcept>

namespace testsupport {

void loadDemoData(const TestDatabase& db)
{
    const ServerInfo& info = server();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // keys() returns a separate list, so removing entries does not disturb the loop.
    for (const QString& key : env.keys())
        if (key.startsWith(QLatin1String("PG"))) env.remove(key);
    QProcess psql;
    psql.setProcessEnvironment(env);
    psql.setProcessChannelMode(QProcess::MergedChannels);
    psql.start(QStringLiteral("psql"),
               {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-h"), info.socketDir, QStringLiteral("-p"),
                QString::number(info.port), QStringLiteral("-U"), QStringLiteral("postgres"), QStringLiteral("-d"),
                db.name(), QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-f"),
                QStringLiteral(VELTA_SOURCE_DIR "/tools/demo-data.sql")});
    if (!psql.waitForStarted(10'000)) throw std::runtime_error("cannot run psql");
    if (!psql.waitForFinished(120'000)) {
        psql.kill();
        // Waits until the killed process is really gone before the QProcess is destroyed.
        psql.waitForFinished();
        throw std::runtime_error("loading the demo data timed out");
    }
    if (psql.exitStatus() != QProcess::NormalExit || psql.exitCode() != 0)
        throw std::runtime_error("loading the demo data failed: " + psql.readAll().toStdString());
}

} // namespace testsupport
