#pragma once

#include <QString>
#include <QStringList>

namespace testsupport {

// The source tree this test program was built from.
QString sourceDir();

// The files of the source tree that git tracks, as absolute paths. Outside a git
// checkout: every file below the source tree except build folders and .git.
QStringList trackedFiles();

} // namespace testsupport
