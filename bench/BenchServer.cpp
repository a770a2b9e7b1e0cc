#include "BenchServer.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTextStream>

#include <stdexcept>

namespace {

// Undoes the quoting of printf %q for the plain values the script writes.
QString unquote(const QString& raw)
{
    if (raw.size() >= 2 && raw.startsWith(u'\'') && raw.endsWith(u'\'')) return raw.mid(1, raw.size() - 2);
    QString out;
    for (qsizetype i = 0; i < raw.size(); ++i) {
        if (raw[i] == u'\\' && i + 1 < raw.size()) ++i;
        out.append(raw[i]);
    }
    return out;
}

// A database name as an SQL identifier.
QByteArray quoted(const QString& identifier)
{
    QString q = identifier;
    q.replace(u'"', QStringLiteral("\"\""));
    return (u'"' + q + u'"').toUtf8();
}

} // namespace

BenchServer BenchServer::load(const QString& dir)
{
    BenchServer s;
    s.dir = dir;
    const QString path = dir + QStringLiteral("/env");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        throw std::runtime_error("no server description at " + path.toStdString() +
                                 " (start one with tools/pg-server.sh start DIR)");
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QString line = in.readLine();
        const qsizetype eq = line.indexOf(u'=');
        if (eq <= 0) continue;
        const QString key = line.left(eq);
        const QString value = unquote(line.mid(eq + 1));
        if (key == u"PGPORT")
            s.port = value.toInt();
        else if (key == u"PGSOCKDIR")
            s.socketDir = value;
        else if (key == u"VELTA_PASSFILE")
            s.passFile = value;
    }
    // toInt gives 0 for text that is no number, so a malformed port is rejected here as well as a
    // missing one.
    if (s.port <= 0 || s.socketDir.isEmpty() || s.passFile.isEmpty())
        throw std::runtime_error("incomplete server description in " + path.toStdString());
    return s;
}

PgSession::Parameters BenchServer::superuser(const QString& database) const
{
    // libpq takes a host that starts with a slash as a socket directory.
    return {{"host", socketDir.toStdString()},
            {"port", std::to_string(port)},
            {"user", "postgres"},
            {"dbname", database.toStdString()}};
}

PgSession::Parameters BenchServer::application(const QString& database) const
{
    return {{"hostaddr", "127.0.0.1"},
            {"port", std::to_string(port)},
            {"user", kRole},
            {"passfile", passFile.toStdString()},
            {"dbname", database.toStdString()},
            {"client_encoding", "WIN1250"}};
}

void BenchServer::createDatabase(const QString& database) const
{
    PgSession admin(superuser(QStringLiteral("postgres")));
    admin.command("DROP DATABASE IF EXISTS " + quoted(database) + " WITH (FORCE)");
    admin.command("CREATE DATABASE " + quoted(database) + " TEMPLATE " + quoted(QString::fromLatin1(kTemplate)) +
                  " OWNER " + quoted(QString::fromLatin1(kRole)));
}

void BenchServer::dropDatabase(const QString& database) const
{
    PgSession admin(superuser(QStringLiteral("postgres")));
    admin.command("DROP DATABASE IF EXISTS " + quoted(database) + " WITH (FORCE)");
}

void BenchServer::prepareDatabase(const QString& database) const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString& key : env.keys())
        if (key.startsWith(QLatin1String("PG"))) env.remove(key);
    env.insert(QStringLiteral("PGHOST"), QStringLiteral("127.0.0.1"));
    env.insert(QStringLiteral("PGPORT"), QString::number(port));
    env.insert(QStringLiteral("PGDATABASE"), database);
    env.insert(QStringLiteral("PGUSER"), QString::fromLatin1(kRole));
    env.insert(QStringLiteral("PGPASSFILE"), passFile);
    QProcess script;
    script.setProcessEnvironment(env);
    script.setProcessChannelMode(QProcess::MergedChannels);
    script.start(QStringLiteral("bash"), {QStringLiteral(VELTA_SOURCE_DIR "/tools/prepare-database.sh")});
    if (!script.waitForFinished(-1) || script.exitStatus() != QProcess::NormalExit || script.exitCode() != 0)
        throw std::runtime_error("prepare-database.sh failed: " + script.readAll().toStdString());
}
