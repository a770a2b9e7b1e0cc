#include "pairing/CommitCheck.h"

#include "db/TZConnection.h"
#include "pairing/MappingRows.h"
#include "pairing/PairingJournal.h"
#include "pairing/PairingStep.h"
#include "pairing/WorkspaceSpec.h"
#include "pairing/WorkspaceTables.h"
#include "pairing/WriteTransaction.h"

#include <algorithm>
#include <optional>

namespace {

QList<QByteArray> sorted(QList<QByteArray> rows)
{
    std::sort(rows.begin(), rows.end());
    return rows;
}

// The rows that named the step's codes before it: those after it, less its inserted rows,
// with its deleted rows back (counting repeats).
QList<QByteArray> rowsBefore(const PairingStep& step)
{
    const QList<QByteArray> inserted = sorted(step.inserted);
    QList<QByteArray> kept;
    std::set_difference(step.after.begin(), step.after.end(), inserted.begin(), inserted.end(),
                        std::back_inserter(kept));
    return sorted(kept + step.deleted);
}

} // namespace

int commitcheck::lockWaitMs()
{
    return TZConnection::kIdleInTransactionTimeoutMs + TZConnection::kLockTimeoutMs;
}

commitcheck::Verdict commitcheck::check(TZConnection& connection, const WorkspaceSpec& design, const PairingStep& step,
                                        Direction direction, PairingJournal* journal)
{
    const QList<QByteArray> written = sorted(step.after), before = rowsBefore(step);
    const QList<QByteArray>& ifStored = direction == Direction::Pair ? written : before;
    const QList<QByteArray>& ifNot = direction == Direction::Pair ? before : written;

    QList<QByteArray> now;
    std::optional<bool> journaled;
    {
        WriteTransaction transaction(connection, lockWaitMs());
        mappingrows::lockCodes(connection, design.lockSpace, step.codes3, step.codes4);
        now =
            mappingrows::rowsOf(mappingrows::rowsNaming(connection, tablesOf(design), step.codes3, step.codes4, false));
        if (journal && journal->available(connection)) {
            const ResultSet r = connection.execute(
                QStringLiteral("SELECT count(*) FROM parositas_naplo WHERE koteg = $1::uuid AND muvelet = $2"),
                {step.batch.toString(QUuid::WithoutBraces).toLatin1(),
                 QByteArray(direction == Direction::Pair ? "pair" : "undo")});
            journaled = mappingrows::intAt(r, 0, 0) > 0;
        }
        transaction.commit();
    }

    const bool asStored = now == ifStored, asNot = now == ifNot;
    // The rows tell, and the journal, where there is one, says the same.
    if (asStored && !asNot) return journaled.value_or(true) ? Verdict::Stored : Verdict::Unknown;
    if (asNot && !asStored) return journaled.value_or(false) ? Verdict::Unknown : Verdict::NotStored;
    // The rows cannot tell: the work left them as it found them, or they changed since.
    if (journaled) return *journaled ? Verdict::Stored : Verdict::NotStored;
    // The table holds what the work leaves, whichever way it went.
    if (asStored) return Verdict::Stored;
    return Verdict::Unknown;
}

QString commitcheck::storedMessage(const QString& work)
{
    return QStringLiteral("A kapcsolat a szerverrel a %1 véglegesítése közben megszakadt, de az új kapcsolaton "
                          "ellenőrizve a %1 megtörtént.")
        .arg(work);
}

QString commitcheck::unknownMessage(const QString& work)
{
    return QStringLiteral("A kapcsolat a szerverrel a %1 véglegesítése közben megszakadt, és nem derült ki, hogy a %1 "
                          "megtörtént-e. Nézze meg a párosító táblában, mielőtt újra próbálja.")
        .arg(work);
}

QString commitcheck::batchStoredText(int pairs)
{
    return QStringLiteral("a kapcsolat a szerverrel a köteg véglegesítése közben megszakadt, de az új kapcsolaton "
                          "ellenőrizve a köteg %1 párja beíródott")
        .arg(pairs);
}

QString commitcheck::batchUnknownText(int pairs)
{
    return QStringLiteral("a kapcsolat a szerverrel a köteg véglegesítése közben megszakadt, és nem derült ki, hogy a "
                          "köteg %1 párja beíródott-e")
        .arg(pairs);
}
