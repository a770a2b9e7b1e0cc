#include "pairing/PairingConflict.h"

#include <QStringList>

// The base class is initialised before records_, so describe still sees the full vector before it
// is moved.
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
            // Names may be fewer than codes: codes 7 and 9 with the single name A give „A” (7), 9.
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
