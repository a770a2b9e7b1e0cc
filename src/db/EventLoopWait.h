#pragma once

#include <QtGlobal>
#include <functional>

// Waits for a socket or for time to pass while the application's event loop keeps running,
// so that the window repaints and Escape can be read while the server works. Off the main
// thread, or without an application object, it blocks in poll() instead.
namespace EventLoopWait {

enum class Result { Ready, Timeout, Cancelled, Error };

// Until fd is readable (with `read`) or writable (with `write`), the deadline passes
// (milliseconds of steadyMs(); negative: none) or cancelled() returns true.
Result socket(int fd, bool read, bool write, qint64 deadlineMs, const std::function<bool()>& cancelled);

// Until ms have passed or cancelled() returns true.
Result sleep(int ms, const std::function<bool()>& cancelled);

// Milliseconds of a monotonic clock, for deadlines.
qint64 steadyMs();

} // namespace EventLoopWait
