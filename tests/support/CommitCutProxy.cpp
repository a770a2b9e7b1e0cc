#include "support/CommitCutProxy.h"

#include "support/TestDatabase.h"
#include "support/TestServer.h"

#include <QFile>

#include <arpa/inet.h>
#include <chrono>
#include <list>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace testsupport {

namespace {

constexpr quint32 kSslRequest = 80877103;
constexpr quint32 kGssRequest = 80877104;
constexpr quint32 kCancelRequest = 80877102;
constexpr int kMaxSessions = 64;
constexpr auto kAnswerWait = std::chrono::seconds(20);

quint32 be32(const QByteArray& b, qsizetype at)
{
    const auto* p = reinterpret_cast<const unsigned char*>(b.constData() + at);
    return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | quint32(p[3]);
}

bool sendAll(int fd, const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.constData() + done, size_t(bytes.size() - done), MSG_NOSIGNAL);
        if (n <= 0) return false;
        done += n;
    }
    return true;
}

void closeFd(int& fd)
{
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// The statement text of a Query or a Parse message; empty for every other message.
QByteArray statementOf(const QByteArray& message)
{
    const char type = message.at(0);
    const QByteArray body = message.mid(5);
    if (type == 'Q') return body.left(body.indexOf('\0'));
    if (type != 'P') return {};
    const qsizetype name = body.indexOf('\0');
    if (name < 0) return {};
    const qsizetype end = body.indexOf('\0', name + 1);
    return body.mid(name + 1, end - name - 1);
}

QByteArray command(const QByteArray& statement)
{
    QByteArray c = statement.trimmed().toUpper();
    while (c.endsWith(';')) c.chop(1);
    return c.trimmed();
}

QString passwordField(QString s)
{
    s.replace(u'\\', QStringLiteral("\\\\"));
    s.replace(u':', QStringLiteral("\\:"));
    return s;
}

} // namespace

struct CommitCutProxy::Session {
    enum class Phase {
        Relay,
        UntilSync, // the COMMIT's Parse went out: the rest of it up to its Sync follows, then the cut
        Draining,  // the tool's side is closed; the server's answer is read and dropped
    };
    int tool = -1;
    int server = -1;
    QByteArray toolBytes, serverBytes; // read and not yet relayed
    bool startup = true;               // before the startup message: packets without a type byte
    bool marked = false;               // the open transaction sent the marker
    Phase phase = Phase::Relay;
    Cut how = Cut::AfterCommit; // of the cut under way
    bool refuseAfter = false;
    std::chrono::steady_clock::time_point drainUntil;
};

CommitCutProxy::CommitCutProxy()
{
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    if (listener_ < 0) throw std::runtime_error("proxy: no socket");
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    socklen_t len = sizeof a;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listener_, 16) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        closeFd(listener_);
        throw std::runtime_error("proxy: cannot listen on 127.0.0.1");
    }
    port_ = ntohs(a.sin_port);

    passFile_ = dir_.filePath(QStringLiteral("pgpass"));
    QFile file(passFile_);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) throw std::runtime_error("proxy: no password file");
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QString rest =
        QStringLiteral(":%1:*:%2:%3\n")
            .arg(port_)
            .arg(passwordField(QString::fromLatin1(TestDatabase::kRole)), passwordField(server().password));
    file.write((QStringLiteral("127.0.0.1") + rest + QStringLiteral("localhost") + rest).toUtf8());
    file.close();

    thread_ = std::thread([this] { run(); });
}

CommitCutProxy::~CommitCutProxy()
{
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    closeFd(listener_);
}

void CommitCutProxy::arm(Cut cut, const QByteArray& marker, int skip, bool refuseAfterCut)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    armed_ = true;
    cut_ = cut;
    marker_ = marker;
    skip_ = skip;
    refuseAfterCut_ = refuseAfterCut;
}

void CommitCutProxy::cut(Session& s)
{
    ++cuts_;
    if (s.refuseAfter) refusing_ = true;
    closeFd(s.tool);
    if (s.how == Cut::InsteadOfCommit) {
        closeFd(s.server);
        return;
    }
    s.phase = Session::Phase::Draining;
    s.drainUntil = std::chrono::steady_clock::now() + kAnswerWait;
}

bool CommitCutProxy::fromTool(Session& s)
{
    char buf[16384];
    const ssize_t n = ::recv(s.tool, buf, sizeof buf, 0);
    if (n <= 0) return false;
    s.toolBytes.append(buf, n);
    QByteArray out;
    for (;;) {
        if (s.startup) {
            if (s.toolBytes.size() < 8) break;
            const quint32 len = be32(s.toolBytes, 0);
            if (len < 8 || s.toolBytes.size() < qsizetype(len)) break;
            const quint32 code = be32(s.toolBytes, 4);
            if (len == 8 && (code == kSslRequest || code == kGssRequest)) {
                // No encryption: the stream stays readable here.
                s.toolBytes.remove(0, 8);
                if (!sendAll(s.tool, QByteArray("N"))) return false;
                continue;
            }
            out += s.toolBytes.left(len);
            s.toolBytes.remove(0, len);
            if (code != kCancelRequest) s.startup = false;
            continue;
        }
        if (s.toolBytes.size() < 5) break;
        const qsizetype total = 1 + qsizetype(be32(s.toolBytes, 1));
        if (s.toolBytes.size() < total) break;
        const QByteArray message = s.toolBytes.left(total);
        s.toolBytes.remove(0, total);

        if (s.phase == Session::Phase::UntilSync) {
            out += message;
            if (message.at(0) != 'S') continue;
            if (!sendAll(s.server, out)) return false;
            cut(s);
            return true;
        }
        const QByteArray statement = statementOf(message);
        const QByteArray verb = command(statement);
        bool cutHere = false;
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            if (armed_ && !marker_.isEmpty() && statement.contains(marker_)) s.marked = true;
            if (verb == "COMMIT" && s.marked && armed_) {
                if (skip_ > 0)
                    --skip_;
                else {
                    cutHere = true;
                    armed_ = false;
                    s.how = cut_;
                    s.refuseAfter = refuseAfterCut_;
                }
            }
        }
        if (verb == "COMMIT" || verb == "ROLLBACK") s.marked = false;
        if (!cutHere) {
            out += message;
            continue;
        }
        if (s.how == Cut::InsteadOfCommit) {
            // What came before the COMMIT still goes; the COMMIT does not.
            if (!out.isEmpty()) sendAll(s.server, out);
            cut(s);
            return true;
        }
        out += message;
        if (message.at(0) == 'P') {
            s.phase = Session::Phase::UntilSync;
            continue;
        }
        if (!sendAll(s.server, out)) return false;
        cut(s);
        return true;
    }
    return out.isEmpty() || sendAll(s.server, out);
}

bool CommitCutProxy::fromServer(Session& s)
{
    char buf[16384];
    const ssize_t n = ::recv(s.server, buf, sizeof buf, 0);
    if (n <= 0) return false;
    if (s.phase != Session::Phase::Draining) return sendAll(s.tool, QByteArray(buf, n));
    // The answer to the COMMIT ends with ReadyForQuery: the server has carried it out.
    s.serverBytes.append(buf, n);
    while (s.serverBytes.size() >= 5) {
        const qsizetype total = 1 + qsizetype(be32(s.serverBytes, 1));
        if (s.serverBytes.size() < total) break;
        const char type = s.serverBytes.at(0);
        s.serverBytes.remove(0, total);
        if (type == 'Z') return false;
    }
    return true;
}

void CommitCutProxy::run()
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(kLifetimeSeconds);
    std::list<Session> sessions;
    while (!stop_ && std::chrono::steady_clock::now() < end) {
        std::vector<pollfd> fds{{listener_, POLLIN, 0}};
        for (const Session& s : sessions) {
            fds.push_back({s.tool, POLLIN, 0});
            fds.push_back({s.server, POLLIN, 0});
        }
        if (::poll(fds.data(), nfds_t(fds.size()), 50) < 0) break;

        size_t i = 1;
        for (auto it = sessions.begin(); it != sessions.end(); i += 2) {
            Session& s = *it;
            bool alive = true;
            if (s.tool >= 0 && (fds[i].revents & (POLLIN | POLLHUP | POLLERR))) alive = fromTool(s);
            if (alive && s.server >= 0 && (fds[i + 1].revents & (POLLIN | POLLHUP | POLLERR))) alive = fromServer(s);
            if (alive && s.phase == Session::Phase::Draining && std::chrono::steady_clock::now() > s.drainUntil)
                alive = false;
            if (alive && s.server < 0) alive = false;
            if (!alive) {
                closeFd(s.tool);
                closeFd(s.server);
                it = sessions.erase(it);
            } else {
                ++it;
            }
        }

        if (fds[0].revents & POLLIN) {
            int tool = ::accept(listener_, nullptr, nullptr);
            if (tool < 0) continue;
            if (refusing_ || sessions.size() >= size_t(kMaxSessions)) {
                closeFd(tool);
                continue;
            }
            int serverFd = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_port = htons(quint16(server().port));
            ::inet_pton(AF_INET, server().host.toLatin1().constData(), &a.sin_addr);
            if (serverFd < 0 || ::connect(serverFd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
                closeFd(serverFd);
                closeFd(tool);
                continue;
            }
            Session s;
            s.tool = tool;
            s.server = serverFd;
            sessions.push_back(std::move(s));
        }
    }
    for (Session& s : sessions) {
        closeFd(s.tool);
        closeFd(s.server);
    }
}

} // namespace testsupport
