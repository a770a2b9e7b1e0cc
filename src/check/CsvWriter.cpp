#include "check/CsvWriter.h"

#include "db/Errors.h"

#include <QDir>

namespace {
constexpr qsizetype kFlushBytes = 1 << 20;
} // namespace

CsvWriter::CsvWriter(const QString& path, const QString& shownAs) : file_(path), shownAs_(shownAs)
{
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Truncate)) fail();
    buffer_ = QByteArrayLiteral("\xEF\xBB\xBF");
}

void CsvWriter::fail() const
{
    throw Exception(
        QStringLiteral("A(z) %1 fájl nem írható: %2").arg(QDir::toNativeSeparators(shownAs_), file_.errorString()));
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
    ++rows_;
    if (buffer_.size() >= kFlushBytes) flush();
}

void CsvWriter::flush()
{
    if (file_.write(buffer_) != buffer_.size()) fail();
    buffer_.clear();
}

void CsvWriter::finish()
{
    flush();
    if (!file_.flush()) fail();
    file_.close();
}
