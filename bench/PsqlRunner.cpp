/*
 * Times a whole psql process for one statement. script turns the statement and its parameters into
 * psql input; run starts the program, feeds it that input, closes the pipe and waits for the exit.
 * The clock covers process start, connect, execution and output, but not the building of the
 * input.
 */
#include "PsqlRunner.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

#include <stdexcept>

namespace {

// psql straight from the server's version folder: Debian's /usr/bin/psql is a
// Perl wrapper whose own start-up would count against psql.
QString findPsql()
{
    const QString direct = QStringLiteral("/usr/lib/postgresql/15/bin/psql");
    return QFileInfo(direct).isExecutable() ? direct : QStringLiteral("psql");
}

} // namespace

// Keeps a reference to server, which must outlive the runner.
PsqlRunner::PsqlRunner(const BenchServer& server, QString database)
    : server_(server), database_(std::move(database)), program_(findPsql())
{
}

QByteArray PsqlRunner::script(const QByteArray& statement, const std::vector<PgParam>& params)
{
    QByteArray out;
    QByteArray text = statement;
    // Counts down so that $12 is replaced before $1, which would otherwise match its first two
    // characters and leave :'p1'2.
    for (size_t i = params.size(); i > 0; --i) {
        const QByteArray mark = "$" + QByteArray::number(qulonglong(i));
        const QByteArray var = "p" + QByteArray::number(qulonglong(i));
        if (params[i - 1]) {
            QByteArray value = *params[i - 1];
            // psql reads backslash escapes and doubled quotes inside a quoted \set value, so a'b
            // is sent as 'a''b'.
            value.replace("\\", "\\\\").replace("'", "''");
            out += "\\set " + var + " '" + value + "'\n";
            text.replace(mark, ":'" + var + "'");
        } else {
            text.replace(mark, "NULL");
        }
    }
    out += text;
    out += ";\n";
    return out;
}

double PsqlRunner::run(const QByteArray& statement, const std::vector<PgParam>& params) const
{
    QProcess psql;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PGPASSFILE"), server_.passFile);
    env.insert(QStringLiteral("PGCLIENTENCODING"), QStringLiteral("WIN1250"));
    psql.setProcessEnvironment(env);
    psql.setStandardOutputFile(QProcess::nullDevice());
    // Without ON_ERROR_STOP psql would exit with 0 after a failed statement read from its input,
    // and the exit code check below would pass.
    const QStringList args{QStringLiteral("-X"),
                           QStringLiteral("-q"),
                           QStringLiteral("-At"),
                           QStringLiteral("-v"),
                           QStringLiteral("ON_ERROR_STOP=1"),
                           QStringLiteral("-h"),
                           QStringLiteral("127.0.0.1"),
                           QStringLiteral("-p"),
                           QString::number(server_.port),
                           QStringLiteral("-U"),
                           QString::fromLatin1(BenchServer::kRole),
                           QStringLiteral("-d"),
                           database_};
    const QByteArray input = script(statement, params);

    QElapsedTimer clock;
    clock.start();
    psql.start(program_, args);
    if (!psql.waitForStarted(30'000))
        throw std::runtime_error("cannot start psql: " + psql.errorString().toStdString());
    psql.write(input);
    // psql ends at the end of its input; with the pipe left open it would wait for more until the
    // timeout.
    psql.closeWriteChannel();
    if (!psql.waitForFinished(600'000)) {
        psql.kill();
        // Lets the killed process end before the QProcess is destroyed.
        psql.waitForFinished();
        throw std::runtime_error("psql did not finish");
    }
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    if (psql.exitStatus() != QProcess::NormalExit || psql.exitCode() != 0)
        throw std::runtime_error("psql failed: " + psql.readAllStandardError().toStdString());
    return ms;
}
