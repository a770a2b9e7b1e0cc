/*
 * Collects CSV lines in memory and passes them to a QSaveFile in larger blocks. A writer is opened
 * by its constructor, filled with row() and finished with commit(); if it is destroyed before
 * that, the temporary file is discarded and an earlier file of the same name stays as it was.
 */
#include "check/CsvWriter.h"

#include "db/Errors.h"

#include <QDir>

namespace {
// 1,048,576 bytes. It is tested after a whole row, so the buffer may exceed it by part of a row.
constexpr qsizetype kFlushBytes = 1 << 20;

[[noreturn]] void fail(const QSaveFile& f)
{
    throw Exception(
        QStringLiteral("A(z) %1 fájl nem írható: %2").arg(QDir::toNativeSeparators(f.fileName()), f.errorString()));
}
} // namespace

CsvWriter::CsvWriter(const QString& path) : file_(path)
{
    if (!file_.open(QIODevice::WriteOnly)) fail(file_);
    buffer_ = QByteArrayLiteral("\xEF\xBB\xBF");
}

QByteArray CsvWriter::field(const QString& text)
{
    // Searching the UTF-8 bytes is enough: the four characters are ASCII and never occur inside a
    // multi-byte sequence. The text a"b becomes "a""b".
    QByteArray bytes = text.toUtf8();
    const bool quote = bytes.contains(';') || bytes.contains('"') || bytes.contains('\r') || bytes.contains('\n');
    if (!quote) return bytes;
    bytes.replace('"', QByteArrayLiteral("\"\""));
    return '"' + bytes + '"';
}

void CsvWriter::row(const QStringList& fields)
{
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i) buffer_ += ';';
        buffer_ += field(fields[i]);
    }
    buffer_ += "\r\n";
    if (buffer_.size() >= kFlushBytes) flush();
}

void CsvWriter::flush()
{
    // A short write counts as a failure too.
    if (file_.write(buffer_) != buffer_.size()) fail(file_);
    buffer_.clear();
}

void CsvWriter::commit()
{
    // Rows below the flush threshold are still only in the buffer.
    flush();
    if (!file_.commit()) fail(file_);
}
