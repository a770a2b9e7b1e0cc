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
#include <sys/stat.h>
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
    if (tempPathOverride()) return *tempPathOverride();
    return QDir::tempPath();
}

QString programPath()
{
    if (programPathOverride()) return *programPathOverride();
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
    if (dot >= 0) name.truncate(dot);
    return name + QStringLiteral(".TMP");
}

// The locale's time separator: what stands between the hour and the minute in
// its time format, quotes and spaces removed; a colon when there is nothing.
QChar timeSeparator()
{
    const QString format = QLocale::system().timeFormat(QLocale::ShortFormat);
    qsizetype pos = format.indexOf(u'h', 0, Qt::CaseInsensitive);
    if (pos >= 0) {
        while (pos < format.size() && (format[pos] == u'h' || format[pos] == u'H')) ++pos;
        const qsizetype minute = format.indexOf(u'm', pos);
        if (minute > pos) {
            QString between = format.mid(pos, minute - pos);
            between.remove(u'\'');
            between = between.trimmed();
            if (!between.isEmpty()) return between.front();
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
    return QString::number(date.year()).rightJustified(4, u'0') + u'.' + twoDigits(date.month()) + u'.' +
           twoDigits(date.day()) + u' ' + twoDigits(time.hour()) + sep + twoDigits(time.minute()) + sep +
           twoDigits(time.second());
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

// Closes a descriptor on every way out.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor()
    {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    // Closes now and tells whether the close went well.
    bool close()
    {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

private:
    int fd_;
};

int openRetrying(int dir, const char* path, int flags, mode_t mode = 0)
{
    int fd;
    do {
        fd = ::openat(dir, path, flags, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// Appends to an existing file or creates a missing one (readable by its owner
// only); never truncates. The folder shared with other users' temporary files
// must not let anyone else steer the writing: the folder must be a real folder
// of this user, and the file a plain file of this user with no second name
// (no symbolic link, no hard link). Returns false on any failure.
bool appendToFile(const QString& folder, const QString& fileName, const QByteArray& bytes)
{
    const uid_t me = ::geteuid();
    // A trailing separator would make the system follow a link in the folder's place.
    QByteArray folderPath = QFile::encodeName(folder);
    while (folderPath.size() > 1 && folderPath.endsWith('/')) folderPath.chop(1);
    const Descriptor dir(
        openRetrying(AT_FDCWD, folderPath.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat info {};
    if (dir.get() < 0 || ::fstat(dir.get(), &info) != 0 || info.st_uid != me) return false;
    // Non-blocking, so that a pipe put in the file's place cannot hold the program.
    Descriptor file(openRetrying(dir.get(), QFile::encodeName(fileName).constData(),
                                 O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600));
    if (file.get() < 0 || ::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != me ||
        info.st_nlink != 1)
        return false;
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(file.get(), data, static_cast<size_t>(left));
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += written;
        left -= written;
    }
    return file.close();
}

} // namespace

QString DebugLog::DebugLogFolder()
{
    QString folder = tempPath();
    if (folder.size() > kMaxTempPathLength) folder.clear();
    if (!folder.isEmpty() && !folder.endsWith(kSeparator)) folder += kSeparator;
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) folder = QDir::rootPath();
    if (!folder.endsWith(kSeparator)) folder += kSeparator;
    folder += subFolderName(programPath()) + kSeparator;
    // Made private to its user; a failure shows up as a lost line in the writer.
    if (!QFileInfo(folder).isDir()) ::mkdir(QFile::encodeName(folder).constData(), 0700);
    return folder;
}

void DebugLog::WriteDebugLog(const QString& connectionName, const QString& queryName, const QString& className,
                             const QString& message) noexcept
{
    try {
        const QString folder = DebugLogFolder();
        const QString line = timeStamp(now()) + QStringLiteral(" --- ") + queryName + QStringLiteral(": ") + className +
                             QStringLiteral(" : ") + message + QStringLiteral("\r\n");
        // A line that cannot be written is dropped.
        appendToFile(folder, connectionName + QStringLiteral("_debug.txt"), lineBytes(line));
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
