/*
 * Runs the preparation script under bash in a controlled environment and hands back its exit code
 * and output. The environment is built first: inherited PG variables go, then a temporary
 * configuration folder and the database name are set, then the connection details go either into a
 * settings file or into further variables. A script that fails is a normal result for the caller
 * to check; only trouble with the setup, the start or the time limit throws.
 */
#include "support/PrepareScript.h"

#include "support/TestDatabase.h"
#include "support/TestServer.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <stdexcept>

#ifndef VELTA_SOURCE_DIR
#error "VELTA_SOURCE_DIR must name the source tree"
#endif

namespace testsupport {

ScriptRun runPrepareDatabase(const TestDatabase& db, const QStringList& args, bool settingsOnly)
{
    const ServerInfo& info = server();
    // Lives until the function returns, so the folder outlasts the script that reads from it.
    QTemporaryDir config;
    if (!config.isValid()) throw std::runtime_error("no temporary folder for the settings");

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString& key : env.keys())
        if (key.startsWith(QLatin1String("PG"))) env.remove(key);
    // Set in both modes, so that settings in the user's own configuration folder are not picked
    // up.
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
    env.insert(QStringLiteral("PGDATABASE"), db.name());
    if (settingsOnly) {
        QDir(config.path()).mkpath(QStringLiteral("Velta"));
        // The file object ends with this block, which flushes and closes it before the script
        // starts.
        QFile file(config.path() + QStringLiteral("/Velta/egyesito.conf"));
        if (!file.open(QIODevice::WriteOnly)) throw std::runtime_error("cannot write the settings file");
        file.write(QStringLiteral("[server]\ncentralHost=%1\nport=%2\npassFile=%3\n")
                       .arg(info.host)
                       .arg(info.port)
                       .arg(info.passfile)
                       .toUtf8());
    } else {
        env.insert(QStringLiteral("PGHOST"), info.host);
        env.insert(QStringLiteral("PGPORT"), QString::number(info.port));
        env.insert(QStringLiteral("PGUSER"), QStringLiteral("Veltaplexum_egyesit_User"));
        env.insert(QStringLiteral("PGPASSFILE"), info.passfile);
    }

    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("bash"),
                  QStringList{QStringLiteral(VELTA_SOURCE_DIR "/tools/prepare-database.sh")} + args);
    if (!process.waitForStarted(10'000)) throw std::runtime_error("cannot run bash");
    // A script that reads standard input gets end of file instead of waiting until the timeout.
    process.closeWriteChannel();
    if (!process.waitForFinished(120'000)) {
        process.kill();
        process.waitForFinished();
        throw std::runtime_error("prepare-database.sh timed out");
    }
    ScriptRun run;
    run.output = QString::fromUtf8(process.readAll());
    // After a crash exitCode() means nothing, so -1 stands for it.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return run;
}

} // namespace testsupport
