#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

// One CSV file as a spreadsheet opens it without questions: UTF-8 with a byte-order mark,
// fields separated by semicolons, lines ended by CR LF, and a field quoted as RFC 4180 asks
// (when it holds a semicolon, a quote, a CR or a LF; quotes inside doubled). Texts are
// written exactly as given, for the scripts that read them. The file at `path` is written from
// its start (the export writes it under a temporary name and puts it in place afterwards);
// messages name it as `shownAs`.
class CsvWriter {
public:
    CsvWriter(const QString& path, const QString& shownAs); // raises Exception when it cannot be opened
    void row(const QStringList& fields);
    void finish();                           // raises Exception when it cannot be written
    long long rows() const { return rows_; } // rows written, the header row among them

    static QByteArray field(const QString& text); // one field, quoted when it has to be

private:
    void flush();
    [[noreturn]] void fail() const;

    QFile file_;
    QString shownAs_;
    QByteArray buffer_;
    long long rows_ = 0;
};
