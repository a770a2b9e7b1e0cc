#include "db/SessionSetup.h"

#include "db/DbSession.h"

#include <QRegularExpression>

namespace {

bool isDottedIPv4(const QString& host)
{
    static const QRegularExpression re(QStringLiteral("^(\\d{1,3})\\.(\\d{1,3})\\.(\\d{1,3})\\.(\\d{1,3})$"));
    const auto m = re.match(host);
    if (!m.hasMatch()) return false;
    for (int i = 1; i <= 4; ++i)
        if (m.captured(i).toInt() > 255) return false;
    return true;
}

} // namespace

std::vector<std::pair<QString, QString>> SessionSetup::connectParameters(const ServerAddress& a)
{
    std::vector<std::pair<QString, QString>> p;
    p.emplace_back(isDottedIPv4(a.host) ? QStringLiteral("hostaddr") : QStringLiteral("host"), a.host);
    p.emplace_back(QStringLiteral("port"), QString::number(a.port == 0 ? 5432 : a.port));
    p.emplace_back(QStringLiteral("dbname"), a.database);
    p.emplace_back(QStringLiteral("user"), a.user);
    if (!a.passFile.isEmpty()) p.emplace_back(QStringLiteral("passfile"), a.passFile);
    // A server that vanishes (a cut cable, a machine switched off) is noticed within
    // about 30 seconds, idle or not, instead of after the operating system's many
    // minutes; the server check then reconnects.
    p.emplace_back(QStringLiteral("keepalives"), QStringLiteral("1"));
    p.emplace_back(QStringLiteral("keepalives_idle"), QString::number(kKeepaliveIdleSeconds));
    p.emplace_back(QStringLiteral("keepalives_interval"), QString::number(kKeepaliveIntervalSeconds));
    p.emplace_back(QStringLiteral("keepalives_count"), QString::number(kKeepaliveCount));
    p.emplace_back(QStringLiteral("tcp_user_timeout"), QString::number(kTcpUserTimeoutMs));
    return p;
}

bool SessionSetup::apply(DbSession& session, const std::function<bool()>& cancelled)
{
    if (!applyClientEncoding(session, cancelled)) return false;
    // The server notices a vanished client as quickly, and a session left idle in
    // the middle of a transaction (a copy of the tool whose computer died) ends
    // after a minute, freeing its locks. A read the tool starts by itself (a list
    // after a failed pairing, a recount, a search) never waits without end behind
    // another session's table lock.
    const QByteArray set =
        QStringLiteral("SET tcp_keepalives_idle = %1; SET tcp_keepalives_interval = %2; "
                       "SET tcp_keepalives_count = %3; SET idle_in_transaction_session_timeout = %4; "
                       "SET lock_timeout = %5")
            .arg(kKeepaliveIdleSeconds)
            .arg(kKeepaliveIntervalSeconds)
            .arg(kKeepaliveCount)
            .arg(kIdleInTransactionTimeoutMs)
            .arg(kLockTimeoutMs)
            .toLatin1();
    return session.exec(set).kind() == ResultSet::Kind::Command;
}

bool SessionSetup::applyClientEncoding(DbSession& session, const std::function<bool()>& cancelled)
{
    // The server converts between the database's encoding and the client code page;
    // the statement is sent only when the reported encoding differs.
    setEncoding_ = false;
    if (session.parameterStatus("client_encoding") == clientCodepage_) return true;
    const QByteArray set =
        QStringLiteral("SET %1 = %2").arg(QStringLiteral("CLIENT_ENCODING"), clientCodepage_).toLatin1();
    DbSession::Wait wait;
    wait.cancelled = cancelled;
    const DbSession::Outcome out = session.run(set, wait);
    if (out.result.kind() != ResultSet::Kind::Command) return false;
    setEncoding_ = true;
    return true;
}
