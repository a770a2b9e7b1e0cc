/*
 * Finds the running test server and drives its control script. server() reads the description file
 * in the server folder on first use and keeps the result for the rest of the process, so later
 * edits to that file go unnoticed. runServerScript() takes the folder from server(), so the
 * description must already be readable before any command can be run.
 */
#include "support/TestServer.h"

#include <QFile>
#include <QProcess>
#include <QStringConverter>
#include <QTextStream>

#include <stdexcept>

#ifndef VELTA_SOURCE_DIR
#error "VELTA_SOURCE_DIR must name the source tree"
#endif

namespace testsupport {
namespace {

QString serverDir()
{
    // An unset and an empty variable look alike here, and both fall back to the built-in default
    // if there is one.
    QString dir = qEnvironmentVariable("VELTA_TEST_PGDIR");
#ifdef VELTA_TEST_PGDIR_DEFAULT
    if (dir.isEmpty()) dir = QStringLiteral(VELTA_TEST_PGDIR_DEFAULT);
#endif
    if (dir.isEmpty())
        throw std::runtime_error("VELTA_TEST_PGDIR is not set; run the tests through ctest, "
                                 "or start a server with tools/pg-server.sh start DIR and export "
                                 "VELTA_TEST_PGDIR=DIR");
    return dir;
}

// Undoes the quoting of printf %q for the plain values the script writes.
QString unquote(const QString& raw)
{
    if (raw.size() >= 2 && raw.startsWith(u'\'') && raw.endsWith(u'\'')) return raw.mid(1, raw.size() - 2);
    QString out;
    out.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
        if (raw[i] == u'\\' && i + 1 < raw.size()) ++i;
        out.append(raw[i]);
    }
    return out;
}

// The password of the first line of a libpq password file: its fifth field, with
// "\:" and "\\" undone.
QString passwordFromPassfile(const QString& path)
{
    QFile file(path);
    // An unreadable file gives an empty password rather than an error.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
    const QString line = QString::fromUtf8(file.readLine()).trimmed();
    int field = 0;
    QString out;
    for (qsizetype i = 0; i < line.size(); ++i) {
        QChar c = line[i];
        // An escaped character is taken before the colon test, so it cannot end a field. In
        // h:5:d:u:a\:b the four plain colons bring field to 4, and the rest is read as a:b.
        if (c == u'\\' && i + 1 < line.size()) {
            c = line[++i];
        } else if (c == u':') {
            ++field;
            continue;
        }
        if (field == 4) out.append(c);
    }
    return out;
}

ServerInfo loadServerInfo()
{
    ServerInfo info;
    info.envDir = serverDir();
    const QString envPath = info.envDir + QStringLiteral("/env");
    QFile file(envPath);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        throw std::runtime_error("test server not running: cannot read " + envPath.toStdString() +
                                 " (start it with tools/pg-server.sh start " + info.envDir.toStdString() + ")");
    QTextStream in(&file);
    in.setEncoding(QStringConverter::Utf8);
    while (!in.atEnd()) {
        const QString line = in.readLine();
        const qsizetype eq = line.indexOf(u'=');
        // Skips lines without an equals sign or without a key. Only the first sign splits, so a
        // value may contain more of them.
        if (eq <= 0) continue;
        const QString key = line.left(eq);
        const QString value = unquote(line.mid(eq + 1));
        if (key == u"PGPORT")
            info.port = value.toInt();
        else if (key == u"PGSOCKDIR")
            info.socketDir = value;
        else if (key == u"PGDATA")
            info.dataDir = value;
        else if (key == u"VELTA_PASSFILE")
            info.passfile = value;
    }
    // Done after the loop because the password file's path may stand on any line.
    info.password = passwordFromPassfile(info.passfile);
    // A port that is not a number has become 0 and is caught here too. The data folder and
    // password file are not checked.
    if (info.port <= 0 || info.socketDir.isEmpty())
        throw std::runtime_error("incomplete server description in " + envPath.toStdString());
    return info;
}

} // namespace

const ServerInfo& server()
{
    // Initialized once, even with several threads. If loading throws, nothing is kept and the next
    // call tries again.
    static const ServerInfo info = loadServerInfo();
    return info;
}

void runServerScript(const QStringList& args)
{
    if (args.isEmpty()) throw std::invalid_argument("runServerScript needs a command");
    // The folder goes in right after the command: the arguments a, b reach the script as a,
    // folder, b.
    QStringList scriptArgs{QStringLiteral(VELTA_SOURCE_DIR "/tools/pg-server.sh"), args.first(), server().envDir};
    scriptArgs.append(args.mid(1));

    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("bash"), scriptArgs);
    if (!process.waitForStarted(10'000))
        throw std::runtime_error("cannot run bash: " + process.errorString().toStdString());
    // Gives the script end of file on standard input, so that it cannot sit waiting for a reply.
    process.closeWriteChannel();
    if (!process.waitForFinished(120'000)) {
        process.kill();
        process.waitForFinished();
        throw std::runtime_error("pg-server.sh " + args.join(u' ').toStdString() + " timed out");
    }
    const QByteArray output = process.readAll();
    // The exit code counts only after a normal exit, so a crash is tested for first.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        throw std::runtime_error("pg-server.sh " + args.join(u' ').toStdString() + " failed: " + output.toStdString());
}

} // namespace testsupport
