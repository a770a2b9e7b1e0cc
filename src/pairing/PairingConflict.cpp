#include "pairing/PairingConflict.h"

#include "db/TZConnection.h"
#include "db/TZQuery.h"
#include "pairing/AfterFailure.h"

#include <QPointer>
#include <QStringList>

EPairingConflict::EPairingConflict(std::vector<Record> records)
    : Exception(describe(records)), records_(std::move(records))
{
}

QString EPairingConflict::describe(const std::vector<Record>& records)
{
    QStringList parts;
    for (const Record& s : records) {
        const QString record =
            QStringLiteral("a %1 „%2” (%3)")
                .arg(s.side == Side::Billing ? QStringLiteral("számlázó oldali") : QStringLiteral("logisztikai oldali"),
                     s.name)
                .arg(s.code);
        if (s.pairedWith.empty()) {
            parts << record + QStringLiteral(" már nem szerepel a párosítatlanok listájában");
            continue;
        }
        QStringList partners;
        for (size_t i = 0; i < s.pairedWith.size(); ++i) {
            const QString name = i < size_t(s.pairedNames.size()) ? s.pairedNames[qsizetype(i)] : QString();
            partners << (name.isEmpty() ? QString::number(s.pairedWith[i])
                                        : QStringLiteral("„%1” (%2)").arg(name).arg(s.pairedWith[i]));
        }
        parts << record + QStringLiteral(" időközben párt kapott, most ezzel van párosítva: ") +
                     partners.join(QStringLiteral(", "));
    }
    return QStringLiteral("Nem történt párosítás: egy másik kezelő közben módosított, %1. "
                          "Töltse újra a listákat, mielőtt újra párosít.")
        .arg(parts.join(QStringLiteral("; ")));
}

void reopenAfterFailure(TZQuery& list)
{
    // Not before the operator has read why the work failed: the read may wait behind the
    // same lock (up to the session's lock limit) or fail as well.
    AfterFailure::run([query = QPointer<TZQuery>(&list)] {
        if (!query || query->Active()) return;
        TZConnection* connection = query->Connection();
        if (!connection || !connection->Connected() || connection->inTransaction()) return;
        try {
            query->Open();
        } catch (const Exception&) {
            // The first failure is the one reported.
            query->Close();
        }
    });
}

void rethrowForOperator(const Exception& failure, const QString& work)
{
    if (dynamic_cast<const EAbort*>(&failure)) throw TZConnection::lostSessionError();
    const auto* sql = dynamic_cast<const EZSQLException*>(&failure);
    if (sql && sql->sqlState() == QLatin1String("55P03"))
        throw EZSQLException(QStringLiteral("Egy másik kezelő éppen ugyanezen a tételen dolgozik, ezért a %1 "
                                            "nem történt meg; semmi sem változott. Próbálja újra egy kis idő múlva.")
                                 .arg(work),
                             sql->sqlState());
    throw;
}
