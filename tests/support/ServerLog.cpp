#include "support/ServerLog.h"

#include "support/TestServer.h"

#include <QFile>
#include <QRegularExpression>
#include <stdexcept>
#include <utility>

namespace testsupport {

ServerLog::ServerLog() : path_(server().envDir + QStringLiteral("/server.log"))
{
    // Set here rather than in the initializer list because size() needs path_. A log that cannot
    // be opened counts as length 0, so reading then starts at its beginning.
    start_ = size();
}

QStringList ServerLog::statementsOf(int pid) const
{
    QStringList out;
    for (const Logged& l : read())
        if (l.pid == pid && !l.error) out << l.text;
    return out;
}

QStringList ServerLog::parametersOf(int pid) const
{
    QStringList out;
    for (const Logged& l : read())
        if (l.pid == pid && !l.error) out << l.parameters;
    return out;
}

QList<int> ServerLog::sendersOf(const QString& fragment) const
{
    QList<int> out;
    for (const Logged& l : read())
        if (!l.error && l.text.contains(fragment) && !out.contains(l.pid)) out << l.pid;
    return out;
}

QStringList ServerLog::errorsOf(int pid) const
{
    QStringList out;
    for (const Logged& l : read())
        if (l.pid == pid && l.error) out << l.text;
    return out;
}

qint64 ServerLog::size() const
{
    QFile f(path_);
    return f.open(QIODevice::ReadOnly) ? f.size() : 0;
}

std::vector<ServerLog::Logged> ServerLog::read() const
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
        // The values bound to the statement logged just before.
        if (parts.first().startsWith(QLatin1String("DETAIL parameters: "))) {
            for (auto it = out.rbegin(); it != out.rend(); ++it)
                if (it->pid == pid && !it->error) {
                    it->parameters = parts.join(u'\n').mid(19);
                    break;
                }
            continue;
        }
        if (parts.first().startsWith(QLatin1String("ERROR "))) {
            out.push_back({pid, parts.first().mid(6), QString(), true});
            continue;
        }
        if (!parts.first().startsWith(QLatin1String("LOG "))) continue;
        const auto m = statement.match(parts.join(u'\n').mid(4));
        if (m.hasMatch()) out.push_back({pid, m.captured(1), QString(), false});
    }
    return out;
}

} // namespace testsupport
