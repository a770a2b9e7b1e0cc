#pragma once

#include "pairing/WorkspaceKind.h"

#include <QString>
#include <QStringList>
#include <vector>

struct WorkspaceTables;

// The fixed names and header rows of the export's files (see docs/checking.md).
namespace csvexport {

// export.xlsx: the workbook for people, a sheet per CSV file (named as the file, without ".csv").
QString workbookFile();
QString sheetName(const QString& csvFile);
// manifest.json: written last, only when every other file is complete; it names the snapshot.
QString manifestFile();

// parok_partner.csv, parok_tetel.csv: the complete pairs of a workspace, as the mapping table holds them.
QString pairsFile(WorkspaceKind workspace);
// par_nelkul_partner_3.csv ... par_nelkul_tetel_4.csv: the records of one side in no complete pair.
QString unpairedFile(const QString& sourceTable);
// nincs_parja_partner_3.csv ... nincs_parja_tetel_4.csv: the records of one side decided "nincs párja".
QString noCounterpartFile(const QString& sourceTable);
// megallapitasok.csv: every finding of the check.
QString findingsFile();

// The header rows: the mapping table's and the source table's column names.
QStringList pairsHeader(const WorkspaceTables& t);
QStringList unpairedHeader(const WorkspaceTables& t);
QStringList noCounterpartHeader(const WorkspaceTables& t); // the record's columns, who decided, when
QStringList findingsHeader();

// Which columns of the header rows above hold codes (numbers in the workbook).
std::vector<bool> codeColumns(const QStringList& header, const WorkspaceTables* t);

} // namespace csvexport
