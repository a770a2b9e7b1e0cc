#pragma once

#include <QByteArray>
#include <QSaveFile>
#include <QString>
#include <QStringList>

// One CSV file as a spreadsheet opens it without questions: UTF-8 with a byte-order mark,
// fields separated by semicolons, lines ended by CR LF, and a field quoted as RFC 4180 asks
// (when it holds a semicolon, a quote, a CR or a LF; quotes inside doubled). Texts are
// written exactly as given. The file appears under its name only when commit() succeeds.
class CsvWriter {
public:
    explicit CsvWriter(const QString& path); // raises Exception when it cannot be opened
    void row(const QStringList& fields);
    void commit(); // raises Exception when it cannot be written

    static QByteArray field(const QString& text); // one field, quoted when it has to be

private:
    void flush();

    QSaveFile file_;
    QByteArray buffer_;
};
