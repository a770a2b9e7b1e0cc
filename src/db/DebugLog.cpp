#include "db/DebugLog.h"

#include "db/Errors.h"
#include "db/Win1250.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Longest temp folder path that is still used; a longer one counts as unusable.
constexpr qsizetype kMaxTempPathLength = 260;
constexpr QChar kSeparator = u'/';

std::optional<QString>& tempPathOverride()
{
    static std::optional<QString> value;
    return value;
}

std::optional<QString>& programPathOverride()
{
    static std::optional<QString> value;
    return value;
}

std::function<QDateTime()>& nowOverride()
{
    static std::function<QDateTime()> value;
    return value;
}

QString tempPath()
{
    if (tempPathOverride())
        return *tempPathOverride();
    return QDir::tempPath();
}

QString programPath()
{
    if (programPathOverride())
        return *programPathOverride();
    return QCoreApplication::instance() ? QCoreApplication::applicationFilePath() : QString();
}

QDateTime now()
{
    return nowOverride() ? nowOverride()() : QDateTime::currentDateTime();
}

// "Project1.exe" -> "Project1.TMP", "velta_egyesito" -> "velta_egyesito.TMP":
// only the last extension of the file name is replaced.
QString subFolderName(const QString& programFile)
{
    QString name = QFileInfo(programFile).fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot >= 0)
        name.truncate(dot);
    return name + QStringLiteral(".TMP");
}

// The locale's time separator: what stands between the hour and the minute in
// its time format, quotes and spaces removed; a colon when there is nothing.
QChar timeSeparator()
{
    const QString format = QLocale::system().timeFormat(QLocale::ShortFormat);
    qsizetype pos = format.indexOf(u'h', 0, Qt::CaseInsensitive);
    if (pos >= 0) {
        while (pos < format.size() && (format[pos] == u'h' || format[pos] == u'H'))
            ++pos;
        const qsizetype minute = format.indexOf(u'm', pos);
        if (minute > pos) {
            QString between = format.mid(pos, minute - pos);
            between.remove(u'\'');
            between = between.trimmed();
            if (!between.isEmpty())
                return between.front();
        }
    }
    return u':';
}

QString twoDigits(int value)
{
    return QString::number(value).rightJustified(2, u'0');
}

QString timeStamp(const QDateTime& when)
{
    const QDate date = when.date();
    const QTime time = when.time();
    const QChar sep = timeSeparator();
    return QString::number(date.year()).rightJustified(4, u'0') + u'.' + twoDigits(date.month())
        + u'.' + twoDigits(date.day()) + u' ' + twoDigits(time.hour()) + sep
        + twoDigits(time.minute()) + sep + twoDigits(time.second());
}

// The file is single-byte text: Windows-1250 when the whole line fits,
// otherwise Latin-1 with '?' for every character that does not.
QByteArray lineBytes(const QString& line)
{
    try {
        return win1250::encode(line);
    } catch (const EEncodingError&) {
        return line.toLatin1();
    }
}

// Appends to an existing file or creates a missing one; never truncates.
// Returns false on any failure.
bool appendToFile(const QString& path, const QByteArray& bytes)
{
    const QByteArray nativePath = QFile::encodeName(path);
    int fd;
    do {
        fd = ::open(nativePath.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return false;
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    bool ok = true;
    while (left > 0) {
        const ssize_t written = ::write(fd, data, static_cast<size_t>(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            ok = false;
            break;
        }
        data += written;
        left -= written;
    }
    if (::close(fd) != 0)
        ok = false;
    return ok;
}

} // namespace

QString DebugLog::DebugLogFolder()
{
    QString folder = tempPath();
    if (folder.size() > kMaxTempPathLength)
        folder.clear();
    if (!folder.isEmpty() && !folder.endsWith(kSeparator))
        folder += kSeparator;
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QDir::rootPath();
    if (!folder.endsWith(kSeparator))
        folder += kSeparator;
    folder += subFolderName(programPath()) + kSeparator;
    if (!QFileInfo(folder).isDir())
        QDir().mkdir(folder); // a failure shows up as a lost line in the writer
    return folder;
}

void DebugLog::WriteDebugLog(const QString& connectionName, const QString& queryName,
                             const QString& className, const QString& message) noexcept
{
    try {
        const QString path = DebugLogFolder() + connectionName + QStringLiteral("_debug.txt");
        const QString line = timeStamp(now()) + QStringLiteral(" --- ") + queryName
            + QStringLiteral(": ") + className + QStringLiteral(" : ") + message
            + QStringLiteral("\r\n");
        appendToFile(path, lineBytes(line)); // a line that cannot be written is dropped
    } catch (...) {
        // The log never disturbs the server check it records.
    }
}

void DebugLog::setTempPathOverride(std::optional<QString> tempPath)
{
    tempPathOverride() = std::move(tempPath);
}

void DebugLog::setProgramPathOverride(std::optional<QString> programPath)
{
    programPathOverride() = std::move(programPath);
}

void DebugLog::setNowOverride(std::function<QDateTime()> now)
{
    nowOverride() = std::move(now);
}
