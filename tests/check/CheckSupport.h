#pragma once
// Shared helpers of the check tests: a check run on a test database, findings as short
// lines, and a CSV reader as a spreadsheet reads the export.

#include "check/MappingCheck.h"
#include "db/SnapshotReader.h"
#include "db/TZConnection.h"
#include "support/TestDatabase.h"
#include "support/WindowFixture.h"

#include <QFile>
#include <QStringList>
#include <stdexcept>

namespace checktest {

inline SnapshotTarget targetOf(const testsupport::TestDatabase& db)
{
    return testsupport::addressFor(db);
}

inline CheckResult check(const testsupport::TestDatabase& db, const QString& exportDir = {},
                         const LikelyPairRule& rule = LikelyPairRule())
{
    SnapshotReader reader(targetOf(db), TZConnection::kLockTimeoutMs);
    reader.open();
    return MappingCheck::run(reader, exportDir, {}, rule);
}

inline const char* kindName(FindingKind k)
{
    switch (k) {
    case FindingKind::DuplicateCode: return "duplicate";
    case FindingKind::MissingRecord: return "missing";
    case FindingKind::NameDiffers: return "name";
    case FindingKind::TypeDiffers: return "type";
    case FindingKind::BothCodesMissing: return "nocodes";
    case FindingKind::HalfFilled: return "half";
    case FindingKind::FormulaName: return "formula";
    case FindingKind::UndefinedByte: return "undefined";
    case FindingKind::PairedNoCounterpart: return "paired-none";
    case FindingKind::DecisionRenamed: return "decision-renamed";
    case FindingKind::DecisionGone: return "decision-gone";
    case FindingKind::PairedNotPair: return "paired-notpair";
    case FindingKind::BatchPairToReview: return "batch-review";
    case FindingKind::BatchPairLeftOut: return "batch-out";
    }
    return "?";
}

// "partner duplicate 3 row 1/11" or "partner formula 3 record 5 =SUM(A1)".
inline QString line(const Finding& f)
{
    auto code = [](const std::optional<long long>& c) { return c ? QString::number(*c) : QStringLiteral("NULL"); };
    QString s = QStringLiteral("%1 %2 %3 ")
                    .arg(storedKey(f.workspace), QString::fromLatin1(kindName(f.kind)))
                    .arg(f.side ? sideNumber(*f.side) : 0);
    s += f.mappingRow ? QStringLiteral("row %1/%2").arg(code(f.code3), code(f.code4))
                      : QStringLiteral("record %1").arg(f.recordCode);
    if (!f.stored.isEmpty() || !f.current.isEmpty()) s += QStringLiteral(" [%1]").arg(f.stored);
    if (!f.current.isEmpty()) s += QStringLiteral("->[%1]").arg(f.current);
    return s;
}

inline QStringList lines(const CheckResult& r)
{
    QStringList out;
    for (const Finding& f : r.findings) out << line(f);
    // Sorting makes the comparison independent of the order of the findings, so a list of expected
    // lines must be sorted too. Repeated lines are kept.
    out.sort();
    return out;
}

// A CSV file as RFC 4180 reads it (separator ';'), after its UTF-8 byte-order mark, which it
// must have. Fields of a quoted field keep their line breaks.
inline QList<QStringList> readCsv(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot read " + path.toStdString());
    QByteArray bytes = f.readAll();
    if (!bytes.startsWith("\xEF\xBB\xBF")) throw std::runtime_error("no byte-order mark in " + path.toStdString());
    const QString text = QString::fromUtf8(bytes.mid(3));
    QList<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false, fieldStarted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            // A doubled quote stands for one: "a""b" in the file gives a"b. The second quote is
            // skipped, or it would end the field.
            if (c == u'"' && i + 1 < text.size() && text[i + 1] == u'"') {
                field += u'"';
                ++i;
            } else if (c == u'"')
                quoted = false;
            else
                field += c;
            continue;
        }
        // A quote opens a quoted field only at its very start; later in the field it is kept as an
        // ordinary character.
        if (c == u'"' && !fieldStarted) {
            quoted = true;
            fieldStarted = true;
        } else if (c == u';') {
            row << field;
            field.clear();
            fieldStarted = false;
        } else if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
            // The row is complete here, so a file ending in CR LF yields no extra empty row.
            row << field;
            rows << row;
            row.clear();
            field.clear();
            fieldStarted = false;
            ++i;
        } else if (c == u'\n' || c == u'\r') {
            throw std::runtime_error("a bare line break outside quotes in " + path.toStdString());
        } else {
            field += c;
            fieldStarted = true;
        }
    }
    // Also catches a quote left open at the end of the file, because fieldStarted is still set
    // then.
    if (fieldStarted || !row.isEmpty())
        throw std::runtime_error("last line not ended by CR LF in " + path.toStdString());
    return rows;
}

} // namespace checktest
