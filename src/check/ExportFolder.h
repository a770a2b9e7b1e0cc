#pragma once

#include <QString>
#include <functional>
#include <vector>

// The files of one export, put into the folder the operator chose all together or not at all.
// Each file is written under a temporary name of its own in that folder (a hidden name that
// begins with a dot and ends in ".tmp"); commit() puts them all in place, in the order they were
// added, so that the last one (the manifest, which tells a script that the export is complete)
// appears last. Until commit() nothing of the folder changes; when commit() fails it puts back
// what it had moved, and the destructor removes every temporary file left. Only the export's own
// names are touched: every other file of the folder stays as it is.
class ExportFolder {
public:
    // Makes the folder when it does not exist. Raises Exception.
    explicit ExportFolder(const QString& dir);
    ~ExportFolder();
    ExportFolder(const ExportFolder&) = delete;
    ExportFolder& operator=(const ExportFolder&) = delete;

    // Reserves a temporary file (empty, made here) for the file `name` of the export and gives its
    // path; the caller writes it whole before commit(). Raises Exception.
    QString temporaryPath(const QString& name);
    // The final path of a file of the export.
    QString finalPath(const QString& name) const;

    // Puts every file in place, the last added last. A file of an older export under the same
    // name is replaced; a directory or another non-file under that name stops the export before
    // anything moves. Raises Exception; the folder is then as it was before.
    void commit();

    // Called before every rename commit() makes, with its source and destination path (a fault
    // injected here shows what a failed rename leaves).
    std::function<void(const QString& from, const QString& to)> beforeRename;

private:
    struct Entry {
        QString name;
        QString temporary;
        QString setAside; // where the older file of the same name waits while commit() runs
        bool placed = false;
    };
    QString uniquePath(const QString& name, const char* suffix) const;
    void rename(const QString& from, const QString& to, const QString& file); // file: the one a message names
    void rollBack();

    QString dir_;
    std::vector<Entry> entries_;
    bool committed_ = false;
};
