#include "check/CsvExport.h"

#include "pairing/WorkspaceTables.h"

namespace csvexport {

QString pairsFile(WorkspaceKind workspace)
{
    return QStringLiteral("parok_%1.csv").arg(storedKey(workspace));
}
QString unpairedFile(const QString& sourceTable)
{
    return QStringLiteral("par_nelkul_%1.csv").arg(sourceTable);
}
QString noCounterpartFile(const QString& sourceTable)
{
    return QStringLiteral("nincs_parja_%1.csv").arg(sourceTable);
}
QString findingsFile()
{
    return QStringLiteral("megallapitasok.csv");
}
QString workbookFile()
{
    return QStringLiteral("export.xlsx");
}
QString sheetName(const QString& csvFile)
{
    return csvFile.endsWith(QLatin1String(".csv")) ? csvFile.chopped(4) : csvFile;
}
QString manifestFile()
{
    return QStringLiteral("manifest.json");
}

// Side 3 comes first as a block, then side 4: six columns with types, four without.
QStringList pairsHeader(const WorkspaceTables& t)
{
    if (t.hasTypes()) return {t.code3, t.name3, t.type3, t.code4, t.name4, t.type4};
    return {t.code3, t.name3, t.code4, t.name4};
}

// The type goes last, so code and name keep their places whether or not the workspace has types.
QStringList unpairedHeader(const WorkspaceTables& t)
{
    QStringList h{QStringLiteral("kod"), t.nameColumn};
    if (t.hasTypes()) h << t.typeColumn;
    return h;
}

QStringList noCounterpartHeader(const WorkspaceTables& t)
{
    return unpairedHeader(t) << QStringLiteral("kezelo") << QStringLiteral("ido");
}

QStringList findingsHeader()
{
    return {QStringLiteral("munkater"), QStringLiteral("megallapitas"), QStringLiteral("akadaly"),
            QStringLiteral("oldal"),    QStringLiteral("kod_3"),        QStringLiteral("kod_4"),
            QStringLiteral("nev_3"),    QStringLiteral("nev_4"),        QStringLiteral("rekord_kod"),
            QStringLiteral("leiras")};
}

std::vector<bool> codeColumns(const QStringList& header, const WorkspaceTables* t)
{
    std::vector<bool> codes;
    for (const QString& column : header)
        codes.push_back(column == QLatin1String("kod") || column == QLatin1String("kod_3") ||
                        column == QLatin1String("kod_4") || column == QLatin1String("oldal") ||
                        column == QLatin1String("rekord_kod") || (t && (column == t->code3 || column == t->code4)));
    return codes;
}

} // namespace csvexport
