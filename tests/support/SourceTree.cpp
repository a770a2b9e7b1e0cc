/*
 * Locates the source tree and lists its files, asking git first. If git cannot be started, fails
 * or takes over 60 seconds, a directory walk supplies the list instead.
 */
#include "support/SourceTree.h"

#include <QDir>
#include <QDirIterator>
#include <QProcess>

#ifndef VELTA_SOURCE_DIR
#error "VELTA_SOURCE_DIR must name the source tree"
#endif

namespace testsupport {

QString sourceDir()
{
    return QStringLiteral(VELTA_SOURCE_DIR);
}

QStringList trackedFiles()
{
    const QDir root(sourceDir());
    QProcess git;
    git.setWorkingDirectory(root.path());
    // With -z names end in a NUL byte and are not quoted, so spaces and accented letters arrive
    // unchanged. The last NUL leaves an empty piece, skipped below.
    git.start(QStringLiteral("git"), {QStringLiteral("ls-files"), QStringLiteral("-z")});
    QStringList files;
    if (git.waitForFinished(60000) && git.exitStatus() == QProcess::NormalExit && git.exitCode() == 0) {
        for (const QByteArray& name : git.readAllStandardOutput().split('\0'))
            if (!name.isEmpty()) files << root.filePath(QString::fromUtf8(name));
        return files;
    }
    QDirIterator it(root.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = root.relativeFilePath(path);
        // Tested from the root of the tree: build-debug/a.o is skipped, src/build/a.cpp is kept.
        // The slash after .git keeps .gitignore in the list.
        if (relative.startsWith(QLatin1String("build")) || relative.startsWith(QLatin1String(".git/"))) continue;
        files << path;
    }
    return files;
}

} // namespace testsupport
