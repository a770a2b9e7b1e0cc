#include "check/Finding.h"

#include "pairing/DecisionKind.h"

#include <QLocale>

namespace {
QString sideWord(std::optional<Side> side)
{
    return side == Side::Billing ? QStringLiteral("számlázó") : QStringLiteral("logisztikai");
}
QString quoted(const QString& text)
{
    return QStringLiteral("\u201E%1\u201D").arg(text);
}
QString code(const std::optional<long long>& c)
{
    return c ? QString::number(*c) : QStringLiteral("NULL");
}
// "„nincs párja” döntés (anna, 2026-03-02 09:00)"
QString decisionText(const Finding& f)
{
    const std::optional<DecisionKind> kind = decisionKindFromStoredKey(f.decision);
    return QStringLiteral("%1 döntés (%2, %3)")
        .arg(quoted(kind ? decisionCaption(*kind) : f.decision), f.decidedBy, f.decidedAt);
}
} // namespace

QString workspaceCaption(WorkspaceKind workspace)
{
    return workspace == WorkspaceKind::Partner ? QStringLiteral("PARTNER") : QStringLiteral("TETEL");
}

QString Finding::kindText() const
{
    switch (kind) {
    case FindingKind::DuplicateCode: return QStringLiteral("kód több párban");
    case FindingKind::MissingRecord: return QStringLiteral("hiányzó rekord");
    case FindingKind::NameDiffers: return QStringLiteral("eltérő név");
    case FindingKind::TypeDiffers: return QStringLiteral("eltérő típus");
    case FindingKind::BothCodesMissing: return QStringLiteral("kód nélküli sor");
    case FindingKind::HalfFilled: return QStringLiteral("félig kitöltött sor");
    case FindingKind::FormulaName: return QStringLiteral("képletnek látszó szöveg");
    case FindingKind::UndefinedByte: return QStringLiteral("ismeretlen bájt");
    case FindingKind::PairedNoCounterpart: return QStringLiteral("párosítva, de nincs párja");
    case FindingKind::DecisionRenamed: return QStringLiteral("döntés óta átnevezve");
    case FindingKind::DecisionGone: return QStringLiteral("döntés hiányzó rekordról");
    case FindingKind::PairedNotPair: return QStringLiteral("párosítva, de \u201Enem pár\u201D");
    case FindingKind::BatchPairToReview: return QStringLiteral("kötegben írt pár, átnézendő");
    case FindingKind::BatchPairLeftOut: return QStringLiteral("kötegben írt pár, csoporton kívül");
    }
    return {};
}

QString Finding::description() const
{
    const QString codeOfSide = code(side == Side::Billing ? code3 : code4);
    switch (kind) {
    case FindingKind::DuplicateCode:
        return QStringLiteral("A(z) %1 kód %2 %3 teljes párban szerepel.").arg(sideWord(side), codeOfSide).arg(pairs);
    case FindingKind::MissingRecord:
        return QStringLiteral("A pár %1 kódja (%2) már nincs a forrástáblában.").arg(sideWord(side), codeOfSide);
    case FindingKind::NameDiffers:
        return QStringLiteral("A(z) %1 név eltér: a sorban %2, a forrásban most %3.")
            .arg(sideWord(side), quoted(stored), quoted(current));
    case FindingKind::TypeDiffers:
        return QStringLiteral("A(z) %1 típus eltér: a sorban %2, a forrásban most %3.")
            .arg(sideWord(side), quoted(stored), quoted(current));
    case FindingKind::BothCodesMissing: return QStringLiteral("A sorban egyik kód sincs megadva.");
    case FindingKind::HalfFilled:
        return QStringLiteral("Csak a(z) %1 oldal van kitöltve (tájékoztatás).").arg(sideWord(side));
    case FindingKind::FormulaName:
        return QStringLiteral("%1 jellel kezdődik, egy táblázatkezelő képletnek veheti: %2.")
            .arg(quoted(stored.left(1)), quoted(stored));
    case FindingKind::UndefinedByte:
        return QStringLiteral("A Windows-1250 kódlapban nem definiált bájt van benne (\uFFFD-ként látszik): %1.")
            .arg(quoted(stored));
    case FindingKind::PairedNoCounterpart:
        return QStringLiteral("A(z) %1 rekord (%2) teljes párban van, pedig %3 szól róla.")
            .arg(sideWord(side), codeOfSide, decisionText(*this));
    case FindingKind::DecisionRenamed:
        return QStringLiteral("A(z) %1 rekord (%2) neve a(z) %3 óta megváltozott: akkor %4, most %5 "
                              "(tájékoztatás).")
            .arg(sideWord(side))
            .arg(recordCode)
            .arg(decisionText(*this), quoted(stored), quoted(current));
    case FindingKind::DecisionGone:
        return QStringLiteral("A(z) %1 rekord (%2) már nincs a forrástáblában; a(z) %3 róla szólt, akkor %4 "
                              "néven (tájékoztatás).")
            .arg(sideWord(side))
            .arg(recordCode)
            .arg(decisionText(*this), quoted(stored));
    case FindingKind::PairedNotPair:
        return QStringLiteral("A pár teljes, pedig a(z) %1 rekord (%2) listáján \u201Enem pár\u201D szól a másikról "
                              "(%3, %4); melyik igaz, azt a kezelő dönti el (tájékoztatás).")
            .arg(sideWord(side), codeOfSide, decidedBy, decidedAt);
    case FindingKind::BatchPairToReview: {
        QStringList words;
        for (const QString& w : unexplained) words << quoted(w);
        const QString why = words.isEmpty()
                                ? QStringLiteral("a pár egyik rekordjának neve egy másik rekord egy szóval hosszabb "
                                                 "nevében is benne van")
                                : QStringLiteral("ezeket a szavakat a másik név nem magyarázza: %1")
                                      .arg(words.join(QStringLiteral(", ")));
        return QStringLiteral("A pár a biztos párok ablakából, kötegben íródott; a mostani szabályok az %1 "
                              "csoportba tennék, mert %2 (tájékoztatás).")
            .arg(quoted(QStringLiteral("átnézendő")), why);
    }
    case FindingKind::BatchPairLeftOut: {
        QString why;
        switch (miss) {
        case BatchPairMiss::None:
        case BatchPairMiss::NotEachOthersBest: why = QStringLiteral("a két rekord nem egymás legjobb jelöltje"); break;
        case BatchPairMiss::Apart: why = QStringLiteral("a nevek számban vagy cégformában eltérnek"); break;
        case BatchPairMiss::BelowThreshold:
            why = QStringLiteral("a pontszáma (%1) a küszöb (%2) alatt van")
                      .arg(score)
                      .arg(QLocale(QLocale::Hungarian).toString(threshold));
            break;
        case BatchPairMiss::NoLead:
            why = QStringLiteral("nem előzi elég nagy különbséggel a második legjobb jelöltet");
            break;
        }
        return QStringLiteral("A pár a biztos párok ablakából, kötegben íródott, de a mostani szabályok egyik "
                              "csoportba sem tennék, mert %1 (tájékoztatás).")
            .arg(why);
    }
    }
    return {};
}
