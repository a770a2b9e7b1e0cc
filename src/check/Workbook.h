#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

// The export's workbook for people: one sheet per table, written row by row with libxlsxwriter
// in its constant-memory mode (a row is on the disk once the next begins). Every text is a
// string cell, never a formula, whatever it begins with, and every code a number cell, so that
// no spreadsheet evaluates a stored name; the header row is bold and frozen, with a filter. A
// table longer than a sheet's rows goes on in sheets named "<name> (2)", "<name> (3)" and so on,
// each with the header row. The file appears at `path` only when close() succeeds; messages
// name it as `shownAs`.
class Workbook {
public:
    class Sheet;

    // `rowsPerSheet`: the sheet's limit, the header row among them (Excel's unless a test asks).
    Workbook(const QString& path, const QString& shownAs, int rowsPerSheet = 1048576); // raises Exception
    ~Workbook(); // a workbook not closed is dropped, its file not written
    Workbook(const Workbook&) = delete;
    Workbook& operator=(const Workbook&) = delete;

    // A new table: its sheet's name (at most 31 characters), header row and which columns hold codes.
    Sheet& addSheet(const QString& name, const QStringList& header, const std::vector<bool>& codeColumns);
    void close(); // raises Exception

    // The longest text a cell holds (Excel's limit, in characters).
    static constexpr int kMaxCellText = 32767;

private:
    friend class Sheet;
    lxw_worksheet* newWorksheet(const QString& name);
    [[noreturn]] void fail(int error) const;

    lxw_workbook* book_ = nullptr;
    lxw_format* bold_ = nullptr;
    QString shownAs_;
    int rowsPerSheet_;
    std::vector<std::unique_ptr<Sheet>> sheets_;
};

class Workbook::Sheet {
public:
    // One row of texts as the CSV file has them: a code column's text becomes a number (an empty
    // one an empty cell). Raises Exception (a text longer than a cell holds, a failed write).
    void row(const QStringList& fields);
    // Data rows written, over every sheet of the table.
    long long rows() const { return rows_; }
    const QString& name() const { return name_; }

private:
    friend class Workbook;
    Sheet(Workbook& book, const QString& name, const QStringList& header, const std::vector<bool>& codes);
    void begin();
    void finishSheet();

    Workbook& book_;
    QString name_;
    QStringList header_;
    std::vector<bool> codes_;
    lxw_worksheet* sheet_ = nullptr;
    int part_ = 0;
    int rowInSheet_ = 0;
    long long rows_ = 0;
};
