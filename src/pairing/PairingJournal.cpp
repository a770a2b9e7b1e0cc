#include "pairing/PairingJournal.h"

#include "db/SqlValues.h"
#include "db/TZConnection.h"
#include "pairing/MappingRows.h"

#include <QDir>
#include <QFileInfo>

#ifdef Q_OS_WIN
#include <lmcons.h>
#include <windows.h>
#else
#include <pwd.h>
#include <unistd.h>
#endif

namespace {
const char* actionText(PairingJournal::Action a)
{
    return a == PairingJournal::Action::Pair ? "pair" : "undo";
}

// The rows are joined unchanged, so each must already be valid JSON; no rows give [].
QByteArray jsonArray(const QList<QByteArray>& rows)
{
    QByteArray json = "[";
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (i) json += ',';
        json += rows[i];
    }
    return json + ']';
}

// One row alone is the row; several are an array.
QByteArray insertedJson(const QList<QByteArray>& rows)
{
    return rows.size() == 1 ? rows.first() : jsonArray(rows);
}
} // namespace

bool PairingJournal::available(TZConnection& connection)
{
    return table_.exists(connection);
}

void PairingJournal::write(TZConnection& connection, WorkspaceKind workspace, Action action,
                           const QList<QByteArray>& inserted, const QList<QByteArray>& deleted, const QUuid& batch)
{
    writeMany(connection, workspace, action, {Entry{inserted, deleted}}, batch);
}

void PairingJournal::writeMany(TZConnection& connection, WorkspaceKind workspace, Action action,
                               const QList<Entry>& entries, const QUuid& batch)
{
    if (entries.isEmpty()) return;
    // Both row lists of all entries travel as one JSON array of [inserted, deleted] pairs.
    QByteArray all = "[";
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (i) all += ',';
        all += '[' + insertedJson(entries[i].inserted) + ',' + jsonArray(entries[i].deleted) + ']';
    }
    all += ']';
    connection.execute(
        QStringLiteral("INSERT INTO parositas_naplo (os_felhasznalo, munkater, muvelet, beszurt, torolt, koteg) "
                       "SELECT convert_from($1::bytea, 'UTF8'), $2, $3, e->0, e->1, $4::uuid "
                       "FROM jsonb_array_elements(%1) AS e")
            .arg(mappingrows::rowsFromBytes(QStringLiteral("$5"))),
        {sqlvalue::bytea(osUser().toUtf8()), storedKey(workspace).toLatin1(), QByteArray(actionText(action)),
         batch.toString(QUuid::WithoutBraces).toLatin1(), sqlvalue::bytea(all)});
}

QString PairingJournal::osUser()
{
#ifdef Q_OS_WIN
    wchar_t name[UNLEN + 1];
    DWORD size = UNLEN + 1;
    // On success size counts the closing null as well: "anna" gives 5, so 4 characters are taken.
    if (GetUserNameW(name, &size) && size > 0) return QString::fromWCharArray(name, int(size) - 1);
#else
    if (const passwd* pw = getpwuid(geteuid()); pw && pw->pw_name) return QString::fromLocal8Bit(pw->pw_name);
#endif
    // When the system gives no name, the last part of the home path serves: /home/anna gives anna.
    return QFileInfo(QDir::homePath()).fileName();
}
