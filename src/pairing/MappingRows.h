#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>
#include <vector>

class ResultSet;
class TZConnection;
struct WorkspaceTables;

// Mapping rows read and written as whole rows: each travels as its JSON text in
// the database's own encoding, in a bytea, so that no character has to fit the
// connection's Windows-1250 code page or any other encoding, and every byte
// comes back exactly as stored. The program compares these texts and passes them
// back; it never reads their strings (the codes come as columns of their own).
namespace mappingrows {

// SQL for the JSON text of a whole row of the table or alias `row`, as bytea.
QString rowBytes(const QString& row);
// SQL for the jsonb value of such texts passed as a bytea parameter (e.g. "$1").
QString rowsFromBytes(const QString& param);
// A row's text for a message (the database's encoding asked of the server).
QString readable(TZConnection& connection, const QByteArray& row);
// An integer of a result, NULL as 0.
int intAt(const ResultSet& r, int row, int col);
// A bytea value of a result ("\x..." hex form) as bytes; NULL as nullopt.
std::optional<QByteArray> byteaAt(const ResultSet& r, int row, int col);
// The same, NULL as no bytes.
QByteArray bytesAt(const ResultSet& r, int row, int col);
// A JSON array of rows, as one bytea parameter value.
QByteArray rowsParam(const QList<QByteArray>& rows);

// Sorted, without repeats and without missing codes (0).
std::vector<int> codeSet(std::vector<int> codes);

// Advisory locks of the codes, in the one order every writer uses: billing
// keys ascending, then logistics keys ascending. Held until the transaction ends.
void lockCodes(TZConnection& connection, int lockSpace, const std::vector<int>& codes3, const std::vector<int>& codes4);

struct Located {
    QByteArray ctid;
    QByteArray row;
    int code3 = 0; // the row's codes, NULL as 0
    int code4 = 0;
};
// Every mapping row that names one of the codes on its side; with `lock`, the
// rows are locked in physical order, so that writers whose rows cross queue
// on the first shared row instead of deadlocking.
std::vector<Located> rowsNaming(TZConnection& connection, const WorkspaceTables& tables, const std::vector<int>& codes3,
                                const std::vector<int>& codes4, bool lock);

QList<QByteArray> rowsOf(const std::vector<Located>& located); // sorted

} // namespace mappingrows
