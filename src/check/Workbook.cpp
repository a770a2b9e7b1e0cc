#include "check/Workbook.h"

#include "db/Errors.h"

#include <QDir>
#include <QRegularExpression>

#include <xlsxwriter.h>

namespace {

constexpr double kCodeWidth = 12;
constexpr double kTextWidth = 40;

// A text as a cell holds it. The file format reads "_x" four hex digits "_" as an escaped
// character (libxlsxwriter writes control characters so): a stored text of that form gets its
// underscore escaped, so that it reads back as stored.
QByteArray cellText(const QString& text)
{
    static const QRegularExpression escapeLike(QStringLiteral("_(x[0-9A-Fa-f]{4}_)"));
    if (!text.contains(QLatin1String("_x"), Qt::CaseInsensitive)) return text.toUtf8();
    return QString(text).replace(escapeLike, QStringLiteral("_x005F_\\1")).toUtf8();
}

} // namespace

Workbook::Workbook(const QString& path, const QString& shownAs, int rowsPerSheet)
    : shownAs_(shownAs), rowsPerSheet_(rowsPerSheet)
{
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    const QByteArray file = QFile::encodeName(path);
    book_ = workbook_new_opt(file.constData(), &options);
    if (!book_) fail(LXW_ERROR_MEMORY_MALLOC_FAILED);
    bold_ = workbook_add_format(book_);
    format_set_bold(bold_);
}

Workbook::~Workbook()
{
    if (book_) lxw_workbook_free(book_);
}

void Workbook::fail(int error) const
{
    QString reason;
    switch (error) {
    case LXW_ERROR_CREATING_XLSX_FILE: reason = QStringLiteral("a fájl nem hozható létre"); break;
    case LXW_ERROR_CREATING_TMPFILE:
    case LXW_ERROR_READING_TMPFILE: reason = QStringLiteral("az átmeneti fájlok mappájába nem írható"); break;
    case LXW_ERROR_MEMORY_MALLOC_FAILED: reason = QStringLiteral("nincs elég memória"); break;
    default: reason = QStringLiteral("a libxlsxwriter %1. hibája").arg(error);
    }
    throw Exception(
        QStringLiteral("A(z) %1 munkafüzet nem írható: %2.").arg(QDir::toNativeSeparators(shownAs_), reason));
}

lxw_worksheet* Workbook::newWorksheet(const QString& name)
{
    lxw_worksheet* sheet = workbook_add_worksheet(book_, name.toUtf8().constData());
    if (!sheet) fail(LXW_ERROR_PARAMETER_VALIDATION);
    return sheet;
}

Workbook::Sheet& Workbook::addSheet(const QString& name, const QStringList& header,
                                    const std::vector<bool>& codeColumns)
{
    if (!sheets_.empty()) sheets_.back()->finishSheet();
    sheets_.push_back(std::unique_ptr<Sheet>(new Sheet(*this, name, header, codeColumns)));
    sheets_.back()->begin();
    return *sheets_.back();
}

void Workbook::close()
{
    if (!sheets_.empty()) sheets_.back()->finishSheet();
    lxw_workbook* book = book_;
    book_ = nullptr; // closing frees it, whatever it answers
    const lxw_error error = workbook_close(book);
    if (error != LXW_NO_ERROR) fail(error);
}

Workbook::Sheet::Sheet(Workbook& book, const QString& name, const QStringList& header, const std::vector<bool>& codes)
    : book_(book), name_(name), header_(header), codes_(codes)
{
    codes_.resize(header_.size(), false);
}

void Workbook::Sheet::begin()
{
    ++part_;
    sheet_ = book_.newWorksheet(part_ == 1 ? name_ : QStringLiteral("%1 (%2)").arg(name_).arg(part_));
    for (qsizetype c = 0; c < header_.size(); ++c) {
        worksheet_set_column(sheet_, lxw_col_t(c), lxw_col_t(c), codes_[c] ? kCodeWidth : kTextWidth, nullptr);
        const lxw_error error =
            worksheet_write_string(sheet_, 0, lxw_col_t(c), cellText(header_[c]).constData(), book_.bold_);
        if (error != LXW_NO_ERROR) book_.fail(error);
    }
    worksheet_freeze_panes(sheet_, 1, 0);
    rowInSheet_ = 1;
}

void Workbook::Sheet::finishSheet()
{
    if (!sheet_ || header_.isEmpty()) return;
    worksheet_autofilter(sheet_, 0, 0, lxw_row_t(rowInSheet_ - 1), lxw_col_t(header_.size() - 1));
    sheet_ = nullptr;
}

void Workbook::Sheet::row(const QStringList& fields)
{
    if (rowInSheet_ >= book_.rowsPerSheet_) {
        finishSheet();
        begin();
    }
    const auto row = lxw_row_t(rowInSheet_);
    for (qsizetype c = 0; c < fields.size(); ++c) {
        const QString& text = fields[c];
        if (text.isEmpty()) continue; // NULL and empty text: an empty cell
        lxw_error error;
        bool isNumber = false;
        const long long number = c < qsizetype(codes_.size()) && codes_[c] ? text.toLongLong(&isNumber) : 0;
        if (isNumber)
            error = worksheet_write_number(sheet_, row, lxw_col_t(c), double(number), nullptr);
        else
            error = worksheet_write_string(sheet_, row, lxw_col_t(c), cellText(text).constData(), nullptr);
        if (error == LXW_ERROR_MAX_STRING_LENGTH_EXCEEDED)
            throw Exception(QStringLiteral("A(z) %1 munkafüzet „%2” lapjának %3. sorában egy szöveg hosszabb, mint "
                                           "amennyit egy cella tárolhat (%4 karakter).")
                                .arg(QDir::toNativeSeparators(book_.shownAs_),
                                     part_ == 1 ? name_ : QStringLiteral("%1 (%2)").arg(name_).arg(part_))
                                .arg(rowInSheet_ + 1)
                                .arg(kMaxCellText));
        if (error != LXW_NO_ERROR) book_.fail(error);
    }
    ++rowInSheet_;
    ++rows_;
}
