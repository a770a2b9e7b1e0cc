#include "check/ExportFolder.h"

#include "db/Errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <fcntl.h>
#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace {

QString shown(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

// Something (a file, or a link, even a broken one) holds the name.
bool taken(const QString& path)
{
    const QFileInfo f(path);
    return f.exists() || f.isSymLink();
}

// Writes what the system still holds of a file (or a folder's entries) to the disk, so that a
// file put in place is whole even after a power cut.
bool sync(const QString& path, bool directory)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | (directory ? O_DIRECTORY : 0));
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

} // namespace

ExportFolder::ExportFolder(const QString& dir) : dir_(dir)
{
    if (!QDir(dir).exists() && !QDir().mkpath(dir))
        throw Exception(QStringLiteral("A(z) %1 mappa nem hozható létre.").arg(shown(dir)));
}

ExportFolder::~ExportFolder()
{
    if (committed_) return;
    for (const Entry& e : entries_) QFile::remove(e.temporary);
}

QString ExportFolder::finalPath(const QString& name) const
{
    return QDir(dir_).filePath(name);
}

QString ExportFolder::uniquePath(const QString& name, const char* suffix) const
{
    for (;;) {
        const QString token = QString::number(QRandomGenerator::global()->generate(), 16).rightJustified(8, u'0');
        const QString path =
            QDir(dir_).filePath(QStringLiteral(".%1.%2.%3").arg(name, token, QString::fromLatin1(suffix)));
        if (!taken(path)) return path;
    }
}

QString ExportFolder::temporaryPath(const QString& name)
{
    Entry e;
    e.name = name;
    e.temporary = uniquePath(name, "tmp");
    QFile reserved(e.temporary);
    if (!reserved.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        throw Exception(QStringLiteral("A(z) %1 mappába nem írható fájl: %2").arg(shown(dir_), reserved.errorString()));
    entries_.push_back(e);
    return entries_.back().temporary;
}

void ExportFolder::rename(const QString& from, const QString& to, const QString& file)
{
    if (beforeRename) beforeRename(from, to);
    std::error_code ec;
    std::filesystem::rename(QFile::encodeName(from).toStdString(), QFile::encodeName(to).toStdString(), ec);
    if (ec)
        throw Exception(QStringLiteral("A(z) %1 fájl nem cserélhető le: %2.")
                            .arg(shown(file), QString::fromLocal8Bit(ec.message().c_str())));
}

void ExportFolder::commit()
{
    // A name held by a folder (or anything else that is not a file) is not the export's to replace.
    for (const Entry& e : entries_) {
        const QString target = finalPath(e.name);
        if (taken(target) && !QFileInfo(target).isFile())
            throw Exception(
                QStringLiteral("A(z) %1 nem írható felül, mert nem fájl (például mappa).").arg(shown(target)));
        if (!sync(e.temporary, false))
            throw Exception(QStringLiteral("A(z) %1 fájl nem írható a lemezre.").arg(shown(target)));
    }
    if (entries_.empty()) return;
    try {
        // The older manifest goes first, so that a folder caught half-way names no snapshot.
        std::vector<Entry*> order{&entries_.back()};
        for (size_t i = 0; i + 1 < entries_.size(); ++i) order.push_back(&entries_[i]);
        for (Entry* e : order) {
            const QString target = finalPath(e->name);
            if (!taken(target)) continue;
            const QString aside = uniquePath(e->name, "old");
            rename(target, aside, target);
            e->setAside = aside;
        }
        for (Entry& e : entries_) {
            rename(e.temporary, finalPath(e.name), finalPath(e.name));
            e.placed = true;
        }
    } catch (...) {
        rollBack();
        throw;
    }
    committed_ = true;
    for (const Entry& e : entries_)
        if (!e.setAside.isEmpty()) QFile::remove(e.setAside);
    sync(dir_, true);
}

void ExportFolder::rollBack()
{
    std::error_code ec;
    auto move = [&ec](const QString& from, const QString& to) {
        std::filesystem::rename(QFile::encodeName(from).toStdString(), QFile::encodeName(to).toStdString(), ec);
    };
    for (auto e = entries_.rbegin(); e != entries_.rend(); ++e) {
        if (e->placed) move(finalPath(e->name), e->temporary); // removed with the other temporary files
        e->placed = false;
    }
    for (Entry& e : entries_) {
        if (!e.setAside.isEmpty()) move(e.setAside, finalPath(e.name));
        e.setAside.clear();
    }
}
