#pragma once

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

// The debug log of the server check: one plain text file per connection,
// <temp folder>/<program name>.TMP/<connection name>_debug.txt, to which every
// line is appended. Writing never fails towards the caller: a line that cannot
// be written is dropped.
class DebugLog {
public:
    // The folder of the log files, ending with the separator. Starts from the
    // folder for temporary files; falls back to the root folder when that path is
    // empty, longer than 260 characters or not an existing folder. Adds the
    // sub-folder named after the program file with its extension replaced by
    // ".TMP", and creates that one level when missing (failures are ignored).
    // Evaluated anew on every call.
    static QString DebugLogFolder();

    // Appends "yyyy.MM.dd hh:mm:ss --- <queryName>: <className> : <message>\r\n"
    // (time separator from the locale) to <folder><connectionName>_debug.txt.
    // Opens, writes and closes the file for every line; never truncates it.
    static void WriteDebugLog(const QString& connectionName, const QString& queryName, const QString& className,
                              const QString& message) noexcept;

    // Test seams; an empty optional / empty function restores the system's value.
    static void setTempPathOverride(std::optional<QString> tempPath);
    static void setProgramPathOverride(std::optional<QString> programPath);
    static void setNowOverride(std::function<QDateTime()> now);
};
