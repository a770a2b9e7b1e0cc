#pragma once

#include <QString>
#include <QStringList>

#include <vector>

// A comma-separated file with a header line, read as UTF-8 text; fields may be quoted with
// doubled quotes inside, and a quoted field may hold commas and line breaks.
class CsvTable {
public:
    // Throws std::runtime_error naming the file when it cannot be read or a column is missing.
    static CsvTable read(const QString& path);

    qsizetype column(const QString& name) const; // -1 when absent
    qsizetype requireColumn(const QString& name) const;
    const std::vector<QStringList>& rows() const { return rows_; }

    static std::vector<QStringList> parse(const QString& text);

private:
    QString path_;
    QStringList header_;
    std::vector<QStringList> rows_;
};
