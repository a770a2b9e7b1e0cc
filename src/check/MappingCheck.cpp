#include "check/MappingCheck.h"

#include "check/CsvExport.h"
#include "check/CsvWriter.h"
#include "check/ExportFolder.h"
#include "check/Workbook.h"
#include "db/Errors.h"
#include "db/SnapshotReader.h"
#include "matching/BulkGroups.h"
#include "matching/NameNormalizer.h"
#include "pairing/DecisionKind.h"
#include "pairing/WorkspaceSpec.h"
#include "pairing/WorkspaceTables.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <optional>

namespace {

// The statements below are made of the program's own table and column names only.
struct Sql {
    // Only a reference, so an Sql must not outlive the tables it was made from.
    const WorkspaceTables& t;

    QString source(Side side) const { return side == Side::Billing ? t.billing : t.logistics; }
    QString code(Side side) const { return side == Side::Billing ? t.code3 : t.code4; }
    QString name(Side side) const { return side == Side::Billing ? t.name3 : t.name4; }
    QString type(Side side) const { return side == Side::Billing ? t.type3 : t.type4; }
    // The mapping row's six values (types NULL for partners): code3, code4, name3, name4, type3, type4.
    QString row() const
    {
        const QString types =
            t.hasTypes() ? QStringLiteral("m.%1, m.%2").arg(t.type3, t.type4) : QStringLiteral("NULL, NULL");
        return QStringLiteral("m.%1, m.%2, m.%3, m.%4, %5").arg(t.code3, t.code4, t.name3, t.name4, types);
    }
    QString complete() const
    {
        return QStringLiteral("coalesce(m.%1, 0) <> 0 AND coalesce(m.%2, 0) <> 0").arg(t.code3, t.code4);
    }
    // A source record s of a side is in a complete pair.
    QString inPair(Side side) const
    {
        return QStringLiteral("EXISTS (SELECT 1 FROM %1 p WHERE p.%2 = s.kod AND p.%3 <> 0)")
            .arg(t.mapping, code(side), code(otherSide(side)));
    }
    QString sourceType() const { return t.hasTypes() ? QStringLiteral("s.") + t.typeColumn : QStringLiteral("NULL"); }
    // The decisions of a side of a workspace, as d.
    static QString decisionsOf(WorkspaceKind workspace, Side side)
    {
        return QStringLiteral("d.munkater = '%1' AND d.oldal = %2").arg(storedKey(workspace)).arg(sideNumber(side));
    }
    // A source record s of a side is decided `kind`.
    static QString decided(WorkspaceKind workspace, Side side, DecisionKind kind)
    {
        return QStringLiteral("EXISTS (SELECT 1 FROM %1 d WHERE %2 AND d.kod = s.kod AND d.dontes = '%3')")
            .arg(QLatin1String(kDecisionTable), decisionsOf(workspace, side), storedKey(kind));
    }
    QString order() const { return QStringLiteral(" ORDER BY m.%1, m.%2").arg(t.code3, t.code4); }
};

// A text that a spreadsheet reads as a formula.
QString startsAsFormula(const QString& column)
{
    // Has to accept the same characters as isFormula(): this one picks the rows on the server, the
    // other then tells which text of the row it was.
    return QStringLiteral("left(%1, 1) IN ('=', '+', '-', '@')").arg(column);
}
bool isFormula(const QString& text)
{
    return !text.isEmpty() && (text[0] == u'=' || text[0] == u'+' || text[0] == u'-' || text[0] == u'@');
}
// In an SQL_ASCII database: a text holding a byte that Windows-1250 leaves undefined.
QString holdsUndefinedByte(const QString& column)
{
    // With an empty third argument translate() deletes the listed characters, so the result
    // differs from the column exactly when at least one was there: 'A' followed by byte 129
    // shrinks to 'A'. A NULL column gives NULL and is not picked.
    return QStringLiteral("translate(%1, chr(129) || chr(131) || chr(136) || chr(144) || chr(152), '') <> %1")
        .arg(column);
}

// Keeps NULL apart from a stored 0, so a finding can show which of the two the row holds.
std::optional<long long> codeAt(const SnapshotRow& r, int col)
{
    if (r.isNull(col)) return std::nullopt;
    return r.integer(col);
}

Finding rowFinding(WorkspaceKind workspace, FindingKind kind, std::optional<Side> side, const SnapshotRow& r)
{
    Finding f;
    f.workspace = workspace;
    f.kind = kind;
    f.side = side;
    f.code3 = codeAt(r, 0);
    f.code4 = codeAt(r, 1);
    f.name3 = r.text(2);
    f.name4 = r.text(3);
    return f;
}

Finding recordFinding(WorkspaceKind workspace, FindingKind kind, Side side, long long code, const QString& text)
{
    Finding f;
    f.workspace = workspace;
    f.kind = kind;
    f.side = side;
    f.mappingRow = false;
    f.recordCode = code;
    f.stored = text;
    return f;
}

// An absent code becomes an empty CSV field, whereas the sentence of a finding spells out NULL.
QString codeText(const std::optional<long long>& c)
{
    return c ? QString::number(*c) : QString();
}

// Who decided and when, as the decisions' findings and files show it: the system user (the
// database user where none was recorded), and the time on the server's clock.
const QString kDecidedBy = QStringLiteral("coalesce(d.os_felhasznalo, d.db_felhasznalo, '')");
const QString kDecidedAt = QStringLiteral("to_char(d.ido, 'YYYY-MM-DD HH24:MI')");
const QString kDecidedAtExact = QStringLiteral("to_char(d.ido, 'YYYY-MM-DD\"T\"HH24:MI:SSTZH:TZM')");

// Whether the snapshot holds the table and may read it.
bool tableReadable(SnapshotReader& reader, const QString& table)
{
    return reader.relationExists(table) &&
           reader.scalar(QStringLiteral("SELECT has_table_privilege('%1', 'SELECT')::int").arg(table)) == 1;
}
bool decisionsReadable(SnapshotReader& reader)
{
    return tableReadable(reader, QLatin1String(kDecisionTable));
}

// Whether the snapshot holds the pairing journal and may read it.
bool journalReadable(SnapshotReader& reader)
{
    return tableReadable(reader, QStringLiteral("parositas_naplo"));
}

// The words of name at the positions mask marks (NameNormalizer's words of the name).
QStringList wordsAt(const QString& name, NameKind kind, std::uint64_t mask)
{
    QStringList out;
    if (mask == 0) return out;
    const std::vector<TextSpan> spans = NameNormalizer::spans(name, kind);
    for (const int i : WordExplanation::positions(mask, int(spans.size())))
        out << name.mid(spans[size_t(i)].start, spans[size_t(i)].length);
    return out;
}

// One table of the export: its CSV file and its sheet of the workbook, written row by row together.
class ExportTable {
public:
    ExportTable(ExportFolder& folder, Workbook& book, const QString& file, const QStringList& header,
                const WorkspaceTables* t)
        : file_(file), path_(folder.temporaryPath(file)), csv_(path_, folder.finalPath(file)),
          sheet_(book.addSheet(csvexport::sheetName(file), header, csvexport::codeColumns(header, t)))
    {
        csv_.row(header);
    }
    void row(const QStringList& fields)
    {
        csv_.row(fields);
        sheet_.row(fields);
    }
    void finish() { csv_.finish(); }
    const QString& file() const { return file_; }
    const QString& path() const { return path_; } // where it is written until the export is put in place
    const Workbook::Sheet& sheet() const { return sheet_; }
    long long rows() const { return csv_.rows() - 1; } // the header row not counted

private:
    QString file_;
    QString path_;
    CsvWriter csv_;
    Workbook::Sheet& sheet_;
};

struct Snapshot {
    QDateTime startedAt;
    SnapshotTarget target;
    bool decisions = false; // the database keeps the decisions table
};

// A file's size and SHA-256 as written, for the manifest.
QJsonObject fileEntry(const QString& name, const QString& path)
{
    QFile f(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!f.open(QIODevice::ReadOnly) || !hash.addData(&f))
        throw Exception(QStringLiteral("A(z) %1 fájl nem olvasható vissza: %2")
                            .arg(QDir::toNativeSeparators(path), f.errorString()));
    return {{QStringLiteral("nev"), name},
            {QStringLiteral("bajt"), f.size()},
            {QStringLiteral("sha256"), QString::fromLatin1(hash.result().toHex())}};
}

// manifest.json: which snapshot the export holds and what every file of it holds. It is put in
// place last: a folder with it holds a whole export (see docs/checking.md).
void writeManifest(ExportFolder& folder, const Snapshot& s, const std::vector<std::unique_ptr<ExportTable>>& tables,
                   const QString& workbookPath)
{
    QJsonArray files, sheets;
    for (const auto& t : tables) {
        QJsonObject e = fileEntry(t->file(), t->path());
        e.insert(QStringLiteral("sorok"), t->rows());
        files.append(e);
        sheets.append(
            QJsonObject{{QStringLiteral("nev"), t->sheet().name()}, {QStringLiteral("sorok"), t->sheet().rows()}});
    }
    QJsonObject book = fileEntry(csvexport::workbookFile(), workbookPath);
    book.insert(QStringLiteral("munkalapok"), sheets);
    files.append(book);
    const QJsonObject manifest{
        // Local time with its offset from UTC ("Z" where there is none).
        {QStringLiteral("pillanatkep"),
         s.startedAt.toOffsetFromUtc(s.startedAt.toLocalTime().offsetFromUtc()).toString(Qt::ISODateWithMs)},
        {QStringLiteral("szerver"), s.target.host},
        {QStringLiteral("port"), s.target.port},
        {QStringLiteral("adatbazis"), s.target.database},
        {QStringLiteral("dontesek"), s.decisions},
        {QStringLiteral("fajlok"), files},
    };
    const QString name = csvexport::manifestFile();
    QFile out(folder.temporaryPath(name));
    const QByteArray bytes = QJsonDocument(manifest).toJson(QJsonDocument::Indented);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(bytes) != bytes.size() || !out.flush())
        throw Exception(QStringLiteral("A(z) %1 fájl nem írható: %2")
                            .arg(QDir::toNativeSeparators(folder.finalPath(name)), out.errorString()));
}

} // namespace

MappingCheck::MappingCheck(SnapshotReader& reader, const Progress& progress, int steps)
    : reader_(reader), progress_(progress), steps_(steps)
{
}

void MappingCheck::step(const QString& what)
{
    // Called before the work it names. Without a callback the step is still counted.
    if (progress_) progress_(step_, steps_, what);
    ++step_;
}

// A workspace's pairs written in batches and stored still, and the records they are judged among.
struct MappingCheck::BatchPairs {
    WorkspaceKind workspace = WorkspaceKind::Partner;
    NameKind kind = NameKind::Partner;
    std::vector<Finding> rows;              // the pairs' mapping rows as stored, a finding each to be
    std::vector<std::pair<int, int>> codes; // the pairs' codes, in the order of rows
    std::vector<SureRecord> billing, logistics;
};

CheckResult MappingCheck::run(SnapshotReader& reader, const QString& exportDir, const Progress& progress,
                              const LikelyPairRule& rule)
{
    // The snapshot is held only while it is read: closed as soon as the last row is in, and on
    // every way out.
    struct Closer {
        SnapshotReader& reader;
        ~Closer() { reader.close(); }
    } closer{reader};

    const bool exporting = !exportDir.isEmpty();
    const bool decisions = decisionsReadable(reader);
    const bool journal = journalReadable(reader);
    const bool notPairs = tableReadable(reader, QLatin1String(kNotPairTable));
    const int perWorkspace = 11 + (reader.legacyBytes() ? 3 : 0) + (decisions ? 5 : 0) + (notPairs ? 1 : 0) +
                             (exporting ? 5 : 0) + (journal ? 4 : 0);
    MappingCheck check(reader, progress, 2 * perWorkspace + 1 + (exporting ? 2 : 0));
    CheckResult result;
    result.legacyBytes = reader.legacyBytes();
    result.decisionsExist = decisions;
    result.notPairsExist = notPairs;
    result.journalExists = journal;
    const WorkspaceTables partnerTables = tablesOf(partnerWorkspace()), itemTables = tablesOf(itemWorkspace());
    const std::pair<WorkspaceKind, const WorkspaceTables*> workspaces[] = {{partnerWorkspace().kind, &partnerTables},
                                                                           {itemWorkspace().kind, &itemTables}};
    for (const auto& [kind, tables] : workspaces) check.checkWorkspace(kind, *tables, result);
    check.readJournal(result);
    std::vector<BatchPairs> batches;
    if (journal)
        for (const auto& [kind, tables] : workspaces) batches.push_back(check.readBatchPairs(kind, *tables));
    // The batch pairs are judged once the snapshot is closed: the server holds nothing meanwhile.
    const auto judgeBatches = [&] {
        for (const BatchPairs& b : batches) check.judgeBatchPairs(b, rule, result);
    };
    if (!exporting) {
        reader.close();
        judgeBatches();
        return result;
    }

    // The files of the same snapshot, written under temporary names and put in place together.
    ExportFolder folder(exportDir);
    try {
        const QString bookPath = folder.temporaryPath(csvexport::workbookFile());
        Workbook book(bookPath, folder.finalPath(csvexport::workbookFile()));
        std::vector<std::unique_ptr<ExportTable>> tables;
        auto table = [&](const QString& file, const QStringList& header, const WorkspaceTables* t) -> ExportTable& {
            tables.push_back(std::make_unique<ExportTable>(folder, book, file, header, t));
            return *tables.back();
        };
        for (const auto& [kind, t] : workspaces) {
            const Sql q{*t};
            check.step(QStringLiteral("%1: teljes párok kiírása").arg(workspaceCaption(kind)));
            ExportTable& pairs = table(csvexport::pairsFile(kind), csvexport::pairsHeader(*t), t);
            reader.each(
                QStringLiteral("SELECT %1 FROM %2 m WHERE %3%4").arg(q.row(), t->mapping, q.complete(), q.order()),
                [&](const SnapshotRow& r) {
                    if (t->hasTypes())
                        pairs.row({r.text(0), r.text(2), r.text(4), r.text(1), r.text(3), r.text(5)});
                    else
                        pairs.row({r.text(0), r.text(2), r.text(1), r.text(3)});
                });
            pairs.finish();
            for (Side side : kBothSides) {
                check.step(QStringLiteral("%1: pár nélküli rekordok kiírása").arg(workspaceCaption(kind)));
                ExportTable& unpaired =
                    table(csvexport::unpairedFile(q.source(side)), csvexport::unpairedHeader(*t), t);
                reader.each(
                    QStringLiteral("SELECT s.kod, s.%1, %2 FROM %3 s WHERE s.kod <> 0 AND NOT %4 ORDER BY s.kod")
                        .arg(t->nameColumn, q.sourceType(), q.source(side), q.inPair(side)),
                    [&](const SnapshotRow& r) {
                        QStringList fields{r.text(0), r.text(1)};
                        if (t->hasTypes()) fields << r.text(2);
                        unpaired.row(fields);
                    });
                unpaired.finish();
            }
            // The records decided "nincs párja"; without the decisions table the header row alone.
            for (Side side : kBothSides) {
                check.step(QStringLiteral("%1: \u201Enincs párja\u201D rekordok kiírása").arg(workspaceCaption(kind)));
                ExportTable& none =
                    table(csvexport::noCounterpartFile(q.source(side)), csvexport::noCounterpartHeader(*t), t);
                if (decisions)
                    reader.each(
                        QStringLiteral("SELECT s.kod, s.%1, %2, %3, %4 FROM %5 s JOIN %6 d ON %7 AND d.kod = s.kod "
                                       "AND d.dontes = '%8' WHERE s.kod <> 0 ORDER BY s.kod")
                            .arg(t->nameColumn, q.sourceType(), kDecidedBy, kDecidedAtExact, q.source(side),
                                 QLatin1String(kDecisionTable), Sql::decisionsOf(kind, side),
                                 storedKey(DecisionKind::NoCounterpart)),
                        [&](const SnapshotRow& r) {
                            QStringList fields{r.text(0), r.text(1)};
                            if (t->hasTypes()) fields << r.text(2);
                            fields << r.text(3) << r.text(4);
                            none.row(fields);
                        });
                none.finish();
            }
        }
        const Snapshot snapshot{reader.snapshotTime(), reader.address(), decisions};
        reader.close(); // everything is read
        judgeBatches();

        check.step(QStringLiteral("megállapítások kiírása"));
        ExportTable& findings = table(csvexport::findingsFile(), csvexport::findingsHeader(), nullptr);
        for (const Finding& f : result.findings)
            findings.row(
                {storedKey(f.workspace), f.kindText(), f.blocksMerge() ? QStringLiteral("igen") : QStringLiteral("nem"),
                 f.side ? QString::number(sideNumber(*f.side)) : QString(), codeText(f.code3), codeText(f.code4),
                 f.name3, f.name4, f.mappingRow ? QString() : QString::number(f.recordCode), f.description()});
        findings.finish();

        check.step(QStringLiteral("munkafüzet és jegyzék kiírása"));
        book.close();
        writeManifest(folder, snapshot, tables, bookPath);
        folder.commit();
    } catch (const EZSQLException&) {
        throw;
    } catch (const Exception& e) {
        throw Exception(e.message() + QStringLiteral(" Az export nem készült el; a mappa tartalma nem változott."));
    }
    return result;
}

void MappingCheck::checkWorkspace(WorkspaceKind workspace, const WorkspaceTables& t, CheckResult& result)
{
    const Sql q{t};
    const QString caption = workspaceCaption(workspace);
    auto& findings = result.findings;

    step(QStringLiteral("%1: rekordok és párok száma").arg(caption));
    WorkspaceSummary summary;
    summary.workspace = workspace;
    reader_.each(QStringLiteral("SELECT (SELECT count(*) FROM %1 s WHERE s.kod <> 0), "
                                "(SELECT count(*) FROM %1 s WHERE s.kod <> 0 AND %3), "
                                "(SELECT count(*) FROM %2 s WHERE s.kod <> 0), "
                                "(SELECT count(*) FROM %2 s WHERE s.kod <> 0 AND %4)")
                     .arg(t.billing, t.logistics, q.inPair(Side::Billing), q.inPair(Side::Logistics)),
                 [&](const SnapshotRow& r) {
                     summary.billingRecords = r.integer(0);
                     summary.billingPaired = r.integer(1);
                     summary.logisticsRecords = r.integer(2);
                     summary.logisticsPaired = r.integer(3);
                 });
    summary.billingDecisions.decided = summary.billingPaired;
    summary.logisticsDecisions.decided = summary.logisticsPaired;
    if (result.decisionsExist) checkDecisions(workspace, t, summary, result);
    if (result.notPairsExist) checkNotPairs(workspace, t, result);
    result.summaries.push_back(summary);

    for (Side side : kBothSides) {
        step(QStringLiteral("%1: kódok több párban").arg(caption));
        reader_.each(QStringLiteral("SELECT %1, d.n FROM %2 m JOIN (SELECT m.%3 AS code, count(*) AS n FROM %2 m "
                                    "WHERE %4 GROUP BY m.%3 HAVING count(*) > 1) d ON d.code = m.%3 WHERE %4%5")
                         .arg(q.row(), t.mapping, q.code(side), q.complete(), q.order()),
                     [&](const SnapshotRow& r) {
                         Finding f = rowFinding(workspace, FindingKind::DuplicateCode, side, r);
                         f.pairs = r.integer(6);
                         findings.push_back(f);
                     });
    }
    for (Side side : kBothSides) {
        step(QStringLiteral("%1: hiányzó rekordok").arg(caption));
        reader_.each(
            QStringLiteral("SELECT %1 FROM %2 m WHERE %3 AND NOT EXISTS (SELECT 1 FROM %4 s WHERE s.kod = m.%5)%6")
                .arg(q.row(), t.mapping, q.complete(), q.source(side), q.code(side), q.order()),
            [&](const SnapshotRow& r) {
                findings.push_back(rowFinding(workspace, FindingKind::MissingRecord, side, r));
            });
    }
    for (Side side : kBothSides) {
        step(QStringLiteral("%1: eltérő nevek").arg(caption));
        QString differs = QStringLiteral("coalesce(m.%1, '') <> coalesce(s.%2, '')").arg(q.name(side), t.nameColumn);
        if (t.hasTypes())
            differs += QStringLiteral(" OR coalesce(m.%1, '') <> coalesce(s.%2, '')").arg(q.type(side), t.typeColumn);
        reader_.each(
            QStringLiteral("SELECT %1, s.%2, %3 FROM %4 m JOIN %5 s ON s.kod = m.%6 WHERE m.%6 <> 0 AND (%7)%8")
                .arg(q.row(), t.nameColumn, q.sourceType(), t.mapping, q.source(side), q.code(side), differs,
                     q.order()),
            [&](const SnapshotRow& r) {
                const int own = side == Side::Billing ? 0 : 1;
                // NULL and empty text are equal; the server compared them so already.
                const QString storedName = r.text(2 + own), currentName = r.text(6);
                const QString storedType = r.text(4 + own), currentType = r.text(7);
                if (storedName != currentName) {
                    Finding f = rowFinding(workspace, FindingKind::NameDiffers, side, r);
                    f.stored = storedName;
                    f.current = currentName;
                    findings.push_back(f);
                }
                if (t.hasTypes() && storedType != currentType) {
                    Finding f = rowFinding(workspace, FindingKind::TypeDiffers, side, r);
                    f.stored = storedType;
                    f.current = currentType;
                    findings.push_back(f);
                }
            });
    }

    step(QStringLiteral("%1: hiányos sorok").arg(caption));
    reader_.each(QStringLiteral("SELECT %1 FROM %2 m WHERE coalesce(m.%3, 0) = 0 OR coalesce(m.%4, 0) = 0%5")
                     .arg(q.row(), t.mapping, t.code3, t.code4, q.order()),
                 [&](const SnapshotRow& r) {
                     const bool has3 = r.integer(0) != 0, has4 = r.integer(1) != 0;
                     if (!has3 && !has4)
                         findings.push_back(rowFinding(workspace, FindingKind::BothCodesMissing, std::nullopt, r));
                     else
                         findings.push_back(
                             rowFinding(workspace, FindingKind::HalfFilled, has3 ? Side::Billing : Side::Logistics, r));
                 });

    // Texts one test picks out (a condition for the server, the same test on the text read), in
    // the mapping rows mappingFilter keeps and in the records sourceFilter keeps on each side.
    const auto textFindings = [&](FindingKind kind, const QString& what, QString (*condition)(const QString&),
                                  const std::function<bool(const QString&)>& holds, const QString& mappingFilter,
                                  const std::function<QString(Side side)>& sourceFilter) {
        step(QStringLiteral("%1: %2").arg(caption, what));
        QStringList mappingTexts{q.name(Side::Billing), q.name(Side::Logistics)};
        if (t.hasTypes()) mappingTexts << q.type(Side::Billing) << q.type(Side::Logistics);
        QStringList any;
        for (const QString& c : mappingTexts) any << condition(QStringLiteral("m.") + c);
        reader_.each(QStringLiteral("SELECT %1 FROM %2 m WHERE %3 AND (%4)%5")
                         .arg(q.row(), t.mapping, mappingFilter, any.join(QStringLiteral(" OR ")), q.order()),
                     [&](const SnapshotRow& r) {
                         for (int col : {2, 3, 4, 5}) {
                             if (!holds(r.text(col))) continue;
                             // The row's texts: name3, name4, type3, type4.
                             Finding f = rowFinding(workspace, kind, col % 2 == 0 ? Side::Billing : Side::Logistics, r);
                             f.stored = r.text(col);
                             findings.push_back(f);
                         }
                     });
        for (Side side : kBothSides) {
            step(QStringLiteral("%1: %2").arg(caption, what));
            QString inRecord = condition(QStringLiteral("s.") + t.nameColumn);
            if (t.hasTypes()) inRecord += QStringLiteral(" OR ") + condition(QStringLiteral("s.") + t.typeColumn);
            reader_.each(QStringLiteral("SELECT s.kod, s.%1, %2 FROM %3 s WHERE %4 AND (%5) ORDER BY s.kod")
                             .arg(t.nameColumn, q.sourceType(), q.source(side), sourceFilter(side), inRecord),
                         [&](const SnapshotRow& r) {
                             for (int col : {1, 2})
                                 if (holds(r.text(col)))
                                     findings.push_back(
                                         recordFinding(workspace, kind, side, r.integer(0), r.text(col)));
                         });
        }
    };

    // Texts of the export that a spreadsheet would take for formulas: the complete pairs'
    // and the unpaired records'.
    textFindings(FindingKind::FormulaName, QStringLiteral("képletnek látszó szövegek"), &startsAsFormula, &isFormula,
                 q.complete(), [&](Side side) { return QStringLiteral("s.kod <> 0 AND NOT ") + q.inPair(side); });

    if (!reader_.legacyBytes()) return;
    // An SQL_ASCII database stores whatever bytes it was given: the ones Windows-1250 does not define.
    textFindings(
        FindingKind::UndefinedByte, QStringLiteral("ismeretlen bájtok"), &holdsUndefinedByte,
        [](const QString& text) { return text.contains(QChar(0xFFFD)); }, QStringLiteral("TRUE"),
        [](Side) { return QStringLiteral("TRUE"); });
}

void MappingCheck::checkDecisions(WorkspaceKind workspace, const WorkspaceTables& t, WorkspaceSummary& summary,
                                  CheckResult& result)
{
    const Sql q{t};
    const QString caption = workspaceCaption(workspace);
    auto& findings = result.findings;

    step(QStringLiteral("%1: döntések száma").arg(caption));
    // Per side: decided (paired or "nincs párja"), "nincs párja", left for later (not paired).
    QStringList counts;
    for (Side side : kBothSides) {
        const QString from = QStringLiteral("SELECT count(*) FROM %1 s WHERE s.kod <> 0 AND ").arg(q.source(side));
        const QString noCounterpart = Sql::decided(workspace, side, DecisionKind::NoCounterpart);
        counts << QStringLiteral("(%1(%2 OR %3))").arg(from, q.inPair(side), noCounterpart)
               << QStringLiteral("(%1%2)").arg(from, noCounterpart)
               << QStringLiteral("(%1NOT %2 AND %3)")
                      .arg(from, q.inPair(side), Sql::decided(workspace, side, DecisionKind::Later));
    }
    reader_.each(QStringLiteral("SELECT ") + counts.join(QStringLiteral(", ")), [&](const SnapshotRow& r) {
        summary.billingDecisions = {r.integer(0), r.integer(1), r.integer(2)};
        summary.logisticsDecisions = {r.integer(3), r.integer(4), r.integer(5)};
    });

    // A record both in a complete pair and decided to have none: one of the two is wrong.
    for (Side side : kBothSides) {
        step(QStringLiteral("%1: párosított \u201Enincs párja\u201D rekordok").arg(caption));
        reader_.each(QStringLiteral("SELECT %1, d.dontes, %2, %3 FROM %4 m JOIN %5 d ON %6 AND d.kod = m.%7 "
                                    "AND d.dontes = '%8' WHERE %9%10")
                         .arg(q.row(), kDecidedBy, kDecidedAt, t.mapping, QLatin1String(kDecisionTable),
                              Sql::decisionsOf(workspace, side), q.code(side), storedKey(DecisionKind::NoCounterpart),
                              q.complete())
                         .arg(q.order()),
                     [&](const SnapshotRow& r) {
                         Finding f = rowFinding(workspace, FindingKind::PairedNoCounterpart, side, r);
                         f.decision = r.text(6);
                         f.decidedBy = r.text(7);
                         f.decidedAt = r.text(8);
                         findings.push_back(f);
                     });
    }

    // A decided record renamed since, or gone from its source table.
    for (Side side : kBothSides) {
        step(QStringLiteral("%1: döntés óta változott rekordok").arg(caption));
        reader_.each(
            QStringLiteral("SELECT d.kod, d.nev, s.kod IS NULL, s.%1, d.dontes, %2, %3 FROM %4 d LEFT JOIN %5 s "
                           "ON s.kod = d.kod WHERE %6 AND (s.kod IS NULL OR coalesce(d.nev, '') <> coalesce(s.%1, '')) "
                           "ORDER BY d.kod")
                .arg(t.nameColumn, kDecidedBy, kDecidedAt, QLatin1String(kDecisionTable), q.source(side),
                     Sql::decisionsOf(workspace, side)),
            [&](const SnapshotRow& r) {
                const bool gone = r.text(2) == QLatin1String("t");
                Finding f = recordFinding(workspace, gone ? FindingKind::DecisionGone : FindingKind::DecisionRenamed,
                                          side, r.integer(0), r.text(1));
                if (!gone) f.current = r.text(3);
                f.decision = r.text(4);
                f.decidedBy = r.text(5);
                f.decidedAt = r.text(6);
                findings.push_back(f);
            });
    }
}

void MappingCheck::checkNotPairs(WorkspaceKind workspace, const WorkspaceTables& t, CheckResult& result)
{
    const Sql q{t};
    step(QStringLiteral("%1: \u201Enem pár\u201D válaszú teljes párok").arg(workspaceCaption(workspace)));
    // The pair and the answer contradict each other; the operator knows which is right, so the
    // merge is not blocked. Who answered and when, as the decisions' findings show it.
    reader_.each(QStringLiteral("SELECT %1, d.oldal, %2, %3 FROM %4 m JOIN %5 d ON d.munkater = '%6' "
                                "AND d.kod_3 = m.%7 AND d.kod_4 = m.%8 WHERE %9%10")
                     .arg(q.row(), kDecidedBy, kDecidedAt, t.mapping, QLatin1String(kNotPairTable),
                          storedKey(workspace), t.code3, t.code4, q.complete())
                     .arg(q.order()),
                 [&](const SnapshotRow& r) {
                     const Side side = r.integer(6) == 4 ? Side::Logistics : Side::Billing;
                     Finding f = rowFinding(workspace, FindingKind::PairedNotPair, side, r);
                     f.decidedBy = r.text(7);
                     f.decidedAt = r.text(8);
                     result.findings.push_back(f);
                 });
}

void MappingCheck::readJournal(CheckResult& result)
{
    step(QStringLiteral("napló"));
    if (!result.journalExists) return;
    // A journal row's rows: one object, or an array of them. A complete pair has both codes.
    const QString complete =
        QStringLiteral("(SELECT count(*) FROM jsonb_array_elements(CASE jsonb_typeof(%1) WHEN 'array' THEN %1 "
                       "WHEN 'object' THEN jsonb_build_array(%1) ELSE '[]'::jsonb END) e "
                       "WHERE coalesce(e->>'partner_kod_3', e->>'kod_3')::bigint <> 0 "
                       "AND coalesce(e->>'partner_kod_4', e->>'kod_4')::bigint <> 0)");
    reader_.each(
        QStringLiteral("SELECT to_char(ido, 'YYYY-MM-DD'), munkater, coalesce(os_felhasznalo, db_felhasznalo, ''), "
                       "sum(CASE WHEN muvelet = 'pair' THEN be ELSE 0 END), sum(be - ki) "
                       "FROM (SELECT ido, munkater, os_felhasznalo, db_felhasznalo, muvelet, %1 AS be, %2 AS ki "
                       "FROM parositas_naplo) j GROUP BY 1, 2, 3 ORDER BY 1, 2, 3")
            .arg(complete.arg(QStringLiteral("beszurt")), complete.arg(QStringLiteral("torolt"))),
        [&](const SnapshotRow& r) {
            // The journal admits only the two stored keys.
            const std::optional<WorkspaceKind> workspace = workspaceKindFromStoredKey(r.text(1));
            if (!workspace) return;
            JournalDay d;
            d.day = QDate::fromString(r.text(0), Qt::ISODate);
            d.workspace = *workspace;
            d.operatorName = r.text(2);
            d.stored = r.integer(3);
            d.net = r.integer(4);
            result.journal.push_back(d);
        });
}

MappingCheck::BatchPairs MappingCheck::readBatchPairs(WorkspaceKind workspace, const WorkspaceTables& t)
{
    const Sql q{t};
    const QString caption = workspaceCaption(workspace);
    const QString key = storedKey(workspace);
    BatchPairs out;
    out.workspace = workspace;
    out.kind = t.hasTypes() ? NameKind::Item : NameKind::Partner;
    // The pairs of the journal's batches (a batch writes one journal row per pair, a single
    // pairing one row alone) that a complete mapping row still holds, both records named in their
    // source tables (a record gone is a finding of its own).
    const QString batchPairs =
        QStringLiteral(
            "WITH j AS (SELECT DISTINCT (e->>'%1')::bigint AS k3, (e->>'%2')::bigint AS k4 FROM parositas_naplo n, "
            "jsonb_array_elements(CASE jsonb_typeof(n.beszurt) WHEN 'array' THEN n.beszurt WHEN 'object' THEN "
            "jsonb_build_array(n.beszurt) ELSE '[]'::jsonb END) e WHERE n.munkater = '%3' AND n.muvelet = 'pair' "
            "AND n.koteg IN (SELECT koteg FROM parositas_naplo WHERE munkater = '%3' AND muvelet = 'pair' "
            "AND koteg IS NOT NULL GROUP BY koteg HAVING count(*) > 1)), "
            "b AS (SELECT j.k3, j.k4 FROM j WHERE EXISTS (SELECT 1 FROM %4 m WHERE m.%1 = j.k3 AND m.%2 = j.k4) "
            "AND EXISTS (SELECT 1 FROM %5 s WHERE s.kod = j.k3 AND s.%7 IS NOT NULL) "
            "AND EXISTS (SELECT 1 FROM %6 s WHERE s.kod = j.k4 AND s.%7 IS NOT NULL)) ")
            .arg(t.code3, t.code4, key, t.mapping, t.billing, t.logistics, t.nameColumn);

    step(QStringLiteral("%1: kötegben írt párok").arg(caption));
    reader_.each(batchPairs + QStringLiteral("SELECT DISTINCT ON (m.%1, m.%2) %3 FROM %4 m JOIN b ON b.k3 = m.%1 AND "
                                             "b.k4 = m.%2 ORDER BY m.%1, m.%2")
                                  .arg(t.code3, t.code4, q.row(), t.mapping),
                 [&](const SnapshotRow& r) {
                     out.rows.push_back(rowFinding(workspace, FindingKind::BatchPairLeftOut, std::nullopt, r));
                     out.codes.emplace_back(int(r.integer(0)), int(r.integer(1)));
                 });
    for (Side side : kBothSides) {
        step(QStringLiteral("%1: párosítatlan és kötegben párosított rekordok").arg(caption));
        std::vector<SureRecord>& records = side == Side::Billing ? out.billing : out.logistics;
        if (out.codes.empty()) continue;
        reader_.each(batchPairs + QStringLiteral("SELECT s.kod, s.%1, %2 FROM %3 s WHERE s.kod <> 0 AND s.%1 IS NOT "
                                                 "NULL AND (NOT %4 OR s.kod IN (SELECT %5 FROM b)) ORDER BY s.kod")
                                      .arg(t.nameColumn, q.sourceType(), q.source(side), q.inPair(side),
                                           side == Side::Billing ? QStringLiteral("k3") : QStringLiteral("k4")),
                     [&](const SnapshotRow& r) {
                         records.push_back({int(r.integer(0)), r.text(1), t.hasTypes() ? r.text(2) : QString()});
                     });
    }
    return out;
}

void MappingCheck::judgeBatchPairs(const BatchPairs& batch, const LikelyPairRule& rule, CheckResult& result)
{
    step(QStringLiteral("%1: kötegben írt párok a mostani szabályok szerint").arg(workspaceCaption(batch.workspace)));
    if (batch.codes.empty()) return;
    // Escape stops the judging too.
    const std::optional<std::vector<PairOffer>> offers = BulkGroupFinder::offers(
        batch.kind, batch.billing, batch.logistics, batch.codes, rule, RankingWeights::defaults(),
        [this](std::size_t, std::size_t) { return !reader_.isCancelled(); });
    if (!offers || reader_.isCancelled()) throw dberror::cancelled();
    QHash<int, const SureRecord*> billing, logistics;
    for (const SureRecord& r : batch.billing) billing.insert(r.code, &r);
    for (const SureRecord& r : batch.logistics) logistics.insert(r.code, &r);
    for (std::size_t i = 0; i < offers->size(); ++i) {
        const PairOffer& o = (*offers)[i];
        if (o.group == PairOffer::Group::Sure || o.group == PairOffer::Group::Likely) continue;
        Finding f = batch.rows[i];
        f.threshold = rule.threshold();
        f.score = int(o.pair.score + 0.5);
        if (o.group == PairOffer::Group::Review) {
            f.kind = FindingKind::BatchPairToReview;
            // The words as the records hold them now, which the pair was judged by.
            if (const SureRecord* r = billing.value(o.pair.a, nullptr))
                f.unexplained << wordsAt(r->name, batch.kind, o.pair.words.first);
            if (const SureRecord* r = logistics.value(o.pair.b, nullptr))
                f.unexplained << wordsAt(r->name, batch.kind, o.pair.words.second);
        } else {
            f.kind = FindingKind::BatchPairLeftOut;
            switch (o.miss) {
            case PairOffer::Miss::None:
            case PairOffer::Miss::NotEachOthersBest: f.miss = BatchPairMiss::NotEachOthersBest; break;
            case PairOffer::Miss::Apart: f.miss = BatchPairMiss::Apart; break;
            case PairOffer::Miss::BelowThreshold: f.miss = BatchPairMiss::BelowThreshold; break;
            case PairOffer::Miss::NoLead: f.miss = BatchPairMiss::NoLead; break;
            }
        }
        result.findings.push_back(std::move(f));
    }
}
