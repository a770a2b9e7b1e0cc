#pragma once
// A small reader of an .xlsx workbook as a spreadsheet opens it: the zip's parts through the
// `unzip` command, the sheets in the workbook's order with every cell's type and text (shared
// and inline strings, with the file format's "_xHHHH_" escapes decoded), whether a sheet's top
// row is frozen, and whether any part holds a formula.

#include <QList>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QXmlStreamReader>
#include <stdexcept>

namespace checktest {

struct WorkbookCell {
    bool present = false;
    QString type; // the cell's t attribute: "s", "inlineStr", "str" (a formula's text), "" for a number
    QString text; // the string, or the number as written
    bool formula = false;
};

struct WorkbookSheet {
    QString name;
    QList<QList<WorkbookCell>> rows; // from row 1; a missing cell is not present
    bool topRowFrozen = false;
};

struct WorkbookContents {
    QList<WorkbookSheet> sheets;
    QStringList partsWithFormula; // parts holding an <f> element
    const WorkbookSheet* sheet(const QString& name) const
    {
        for (const WorkbookSheet& s : sheets)
            if (s.name == name) return &s;
        return nullptr;
    }
};

inline QByteArray unzipped(const QString& zip, const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral("unzip"), args + QStringList{zip});
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        throw std::runtime_error("unzip failed on " + zip.toStdString() + ": " +
                                 p.readAllStandardError().toStdString());
    return p.readAllStandardOutput();
}

inline QByteArray part(const QString& zip, const QString& name)
{
    QProcess p;
    // unzip takes a name as a pattern: "[" opens a set of characters unless it stands in one.
    p.start(QStringLiteral("unzip"), {QStringLiteral("-p"), zip, QString(name).replace(u'[', QStringLiteral("[[]"))});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        throw std::runtime_error("no part " + name.toStdString() + " in " + zip.toStdString());
    return p.readAllStandardOutput();
}

// "_x000D_" is a CR, "_x005F_" an underscore: the escapes a cell's text may hold.
inline QString unescaped(const QString& text)
{
    static const QRegularExpression escape(QStringLiteral("_x([0-9A-Fa-f]{4})_"));
    QString out;
    qsizetype at = 0;
    for (auto it = escape.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += text.mid(at, m.capturedStart() - at);
        out += QChar(char16_t(m.captured(1).toUShort(nullptr, 16)));
        at = m.capturedEnd();
    }
    return out + text.mid(at);
}

// The text of an <si> or <is> element: its <t> elements, runs included.
inline QString stringItem(QXmlStreamReader& x)
{
    const QString end = x.name().toString();
    QString text;
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement() && x.name() == u"t") text += x.readElementText();
        if (x.isEndElement() && x.name() == end) break;
    }
    return unescaped(text);
}

inline int columnOf(const QString& ref)
{
    int col = 0;
    for (QChar c : ref) {
        if (!c.isLetter()) break;
        col = col * 26 + (c.toUpper().unicode() - 'A' + 1);
    }
    return col - 1;
}

inline WorkbookContents readWorkbook(const QString& path)
{
    WorkbookContents book;
    const QStringList parts =
        QString::fromUtf8(unzipped(path, {QStringLiteral("-Z1")})).split(u'\n', Qt::SkipEmptyParts);
    for (const QString& p : parts) {
        if (!p.endsWith(QLatin1String(".xml"))) continue;
        QXmlStreamReader x(part(path, p));
        while (!x.atEnd())
            if (x.readNext() == QXmlStreamReader::StartElement && x.name() == u"f") {
                book.partsWithFormula << p;
                break;
            }
    }

    QStringList shared;
    if (parts.contains(QStringLiteral("xl/sharedStrings.xml"))) {
        QXmlStreamReader x(part(path, QStringLiteral("xl/sharedStrings.xml")));
        while (!x.atEnd())
            if (x.readNext() == QXmlStreamReader::StartElement && x.name() == u"si") shared << stringItem(x);
    }
    QMap<QString, QString> targets; // relationship id -> part
    {
        QXmlStreamReader x(part(path, QStringLiteral("xl/_rels/workbook.xml.rels")));
        while (!x.atEnd())
            if (x.readNext() == QXmlStreamReader::StartElement && x.name() == u"Relationship")
                targets.insert(x.attributes().value("Id").toString(),
                               QStringLiteral("xl/") + x.attributes().value("Target").toString());
    }
    QXmlStreamReader w(part(path, QStringLiteral("xl/workbook.xml")));
    while (!w.atEnd()) {
        if (w.readNext() != QXmlStreamReader::StartElement || w.name() != u"sheet") continue;
        WorkbookSheet sheet;
        sheet.name = w.attributes().value("name").toString();
        QString rid;
        for (const QXmlStreamAttribute& a : w.attributes())
            if (a.name() == u"id") rid = a.value().toString();
        QXmlStreamReader x(part(path, targets.value(rid)));
        QList<WorkbookCell>* row = nullptr;
        WorkbookCell* cell = nullptr;
        while (!x.atEnd()) {
            x.readNext();
            if (x.isEndElement() && x.name() == u"c") cell = nullptr;
            if (!x.isStartElement()) continue;
            const auto a = x.attributes();
            if (x.name() == u"pane")
                sheet.topRowFrozen = a.value("ySplit") == u"1" && a.value("state") == u"frozen";
            else if (x.name() == u"row") {
                const int r = a.value("r").toInt();
                while (sheet.rows.size() < r) sheet.rows.append(QList<WorkbookCell>());
                row = &sheet.rows[r - 1];
            } else if (x.name() == u"c" && row) {
                const int col = columnOf(a.value("r").toString());
                while (row->size() <= col) row->append(WorkbookCell());
                cell = &(*row)[col];
                cell->present = true;
                cell->type = a.value("t").toString();
            } else if (cell && x.name() == u"f")
                cell->formula = true;
            else if (cell && x.name() == u"v") {
                const QString v = x.readElementText();
                cell->text = cell->type == u"s" ? shared.value(v.toInt()) : v;
                if (cell->type == u"s" || cell->type == u"str") cell->text = unescaped(cell->text);
                cell = nullptr; // the reader has moved past the cell's </v>
            } else if (cell && x.name() == u"is") {
                cell->text = stringItem(x);
            }
        }
        book.sheets << sheet;
    }
    return book;
}

} // namespace checktest
