/*
 * Reads a comma-separated file into memory and splits it in one pass over its characters. parse()
 * yields the records; read() takes the first as the header and keeps the others as rows. Callers
 * turn a header name into an index with column() or requireColumn() and use it on rows(). A row
 * keeps the length it has in the file, so a short one lacks its last fields.
 */
#include "CsvTable.h"

#include <QFile>

#include <stdexcept>

std::vector<QStringList> CsvTable::parse(const QString& text)
{
    std::vector<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false;
    // Tells a blank line, which is dropped, from a line holding only "", which gives a row with
    // one empty field.
    bool any = false;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == u'"') {
                if (i + 1 < n && text.at(i + 1) == u'"') {
                    field.append(u'"');
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field.append(c);
            }
            continue;
        }
        if (c == u'"') {
            quoted = true;
            any = true;
        } else if (c == u',') {
            row.append(field);
            field.clear();
            any = true;
        } else if (c == u'\n' || c == u'\r') {
            if (c == u'\r' && i + 1 < n && text.at(i + 1) == u'\n') ++i;
            if (any || !field.isEmpty()) {
                row.append(field);
                rows.push_back(row);
            }
            row.clear();
            field.clear();
            any = false;
        } else {
            field.append(c);
            any = true;
        }
    }
    // The last line may end without a line break, so what has been gathered by then still becomes
    // a row.
    if (any || !field.isEmpty()) {
        row.append(field);
        rows.push_back(row);
    }
    return rows;
}

CsvTable CsvTable::read(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()).toStdString());
    std::vector<QStringList> all = parse(QString::fromUtf8(file.readAll()));
    CsvTable table;
    table.path_ = path;
    if (all.empty()) throw std::runtime_error(QStringLiteral("%1 has no header line").arg(path).toStdString());
    table.header_ = all.front();
    // Only header names are trimmed; data fields keep their spaces, and readers that compare them
    // trim for themselves.
    for (QString& h : table.header_) h = h.trimmed();
    all.erase(all.begin());
    table.rows_ = std::move(all);
    return table;
}

qsizetype CsvTable::column(const QString& name) const
{
    return header_.indexOf(name);
}

qsizetype CsvTable::requireColumn(const QString& name) const
{
    const qsizetype c = column(name);
    if (c < 0) throw std::runtime_error(QStringLiteral("%1 has no column \"%2\"").arg(path_, name).toStdString());
    return c;
}
