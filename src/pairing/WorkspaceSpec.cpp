#include "pairing/WorkspaceSpec.h"

#include "db/Errors.h"
#include "pairing/QueryTemplates.h"

QString MappingSpec::condition(ViewMode mode) const
{
    // Drops rows with no code on either side. By SQL's null logic 0/0, null/0 and null/null all
    // fail the test, while 12/0 and null/34 pass.
    const QString base = QStringLiteral("WHERE (NOT((%1 = 0) AND (%2 = 0)))").arg(code3, code4);
    switch (mode) {
    case ViewMode::Unpaired:
        // Either code null or 0 counts as missing: 12/0 and null/34 are shown, 12/34 is not. The
        // Paired condition is the exact opposite, so the two modes divide the rows of All between
        // them.
        return base + QStringLiteral(" AND ((%1 is null) OR (%2 is null) OR (%1 = 0) OR (%2 = 0))").arg(code3, code4);
    case ViewMode::Paired:
        return base +
               QStringLiteral(" AND ((not(%1 is null)) and (not(%2 is null)) and (not(%1 = 0)) and (not(%2 = 0)))")
                   .arg(code3, code4);
    case ViewMode::All: break;
    }
    return base;
}

const PairField& WorkspaceSpec::codeField(Side side) const
{
    for (const PairField& f : pairFields)
        if (f.side == side && f.kind == FieldKind::Integer) return f;
    throw EDatabaseError(QStringLiteral("A párosító táblában nincs kódoszlop a %1. oldalhoz").arg(sideNumber(side)));
}

const PairField* WorkspaceSpec::fieldFrom(Side side, const QString& sourceField) const
{
    for (const PairField& f : pairFields)
        if (f.side == side && f.sourceField == sourceField) return &f;
    return nullptr;
}

namespace {

WorkspaceSpec makePartner()
{
    WorkspaceSpec w;
    w.kind = WorkspaceKind::Partner;
    w.billing = {
        QStringLiteral("ZQuery_partner_3"),
        &templates::partner3,
        QStringLiteral("partner_3.nev"),
        {{QStringLiteral("kod"), FieldKind::Integer, 0, true}, {QStringLiteral("nev"), FieldKind::String, 120, true}},
        {QStringLiteral("nev"), QStringLiteral("kod")},
        QStringLiteral("partner_3.kod"),
        QStringLiteral("partner_3")};
    w.logistics = {
        QStringLiteral("ZQuery_partner_4"),
        &templates::partner4,
        QStringLiteral("partner_4.nev"),
        {{QStringLiteral("kod"), FieldKind::Integer, 0, true}, {QStringLiteral("nev"), FieldKind::String, 120, true}},
        {QStringLiteral("nev"), QStringLiteral("kod")},
        QStringLiteral("partner_4.kod"),
        QStringLiteral("partner_4")};
    const QString c3 = QStringLiteral("partner_kod_3"), c4 = QStringLiteral("partner_kod_4");
    w.mapping = {QStringLiteral("ZQuery_partner"),
                 QStringLiteral("partner_kodok"),
                 &templates::partnerMap,
                 c3,
                 c4,
                 {{c3, FieldKind::Integer, 0, false},
                  {QStringLiteral("nev_3"), FieldKind::String, 500, false},
                  {c4, FieldKind::Integer, 0, false},
                  {QStringLiteral("nev_4"), FieldKind::String, 500, false}},
                 {QStringLiteral("nev_3"), QStringLiteral("nev_4"), c3, c4}};
    w.deleteBillingText = QStringLiteral("DELETE FROM partner_kodok WHERE partner_kod_3 = ");
    w.deleteLogisticsText = QStringLiteral("DELETE FROM partner_kodok WHERE partner_kod_4 = ");
    const QString kod = QStringLiteral("kod"), nev = QStringLiteral("nev");
    w.pairFields = {{c3, Side::Billing, kod, FieldKind::Integer, kod},
                    {QStringLiteral("nev_3"), Side::Billing, nev, FieldKind::String, nev},
                    {c4, Side::Logistics, kod, FieldKind::Integer, kod},
                    {QStringLiteral("nev_4"), Side::Logistics, nev, FieldKind::String, nev}};
    w.doubleClickSearch = true;
    w.lockSpace = 0x5670;
    w.claimSpace = 0x5690;
    return w;
}

WorkspaceSpec makeItem()
{
    WorkspaceSpec w;
    w.kind = WorkspaceKind::Item;
    w.billing = {
        QStringLiteral("ZQuery_tetel_3"), &templates::tetel3,       QStringLiteral("tetel_3.lang_0000040e"), {}, {},
        QStringLiteral("tetel_3.kod"),    QStringLiteral("tetel_3")};
    w.logistics = {
        QStringLiteral("ZQuery_tetel_4"), &templates::tetel4,       QStringLiteral("tetel_4.lang_0000040e"), {}, {},
        QStringLiteral("tetel_4.kod"),    QStringLiteral("tetel_4")};
    const QString c3 = QStringLiteral("kod_3"), c4 = QStringLiteral("kod_4");
    w.mapping = {
        QStringLiteral("ZQuery_tetel_kodok"), QStringLiteral("tetel_kodok"), &templates::tetelMap, c3, c4, {}, {}};
    w.deleteBillingText = QStringLiteral("DELETE FROM tetel_kodok WHERE kod_3 = ");
    w.deleteLogisticsText = QStringLiteral("DELETE FROM tetel_kodok WHERE kod_4 = ");
    // The lists read the name and the type under the aliases nev and tipus.
    const QString kod = QStringLiteral("kod"), nev = QStringLiteral("nev"), tipus = QStringLiteral("tipus");
    const QString name = QStringLiteral("lang_0000040e"), type = QStringLiteral("sor2");
    w.pairFields = {{c3, Side::Billing, kod, FieldKind::Integer, kod},
                    {QStringLiteral("nev_3"), Side::Billing, nev, FieldKind::String, name},
                    {QStringLiteral("tipus_3"), Side::Billing, tipus, FieldKind::String, type},
                    {c4, Side::Logistics, kod, FieldKind::Integer, kod},
                    {QStringLiteral("nev_4"), Side::Logistics, nev, FieldKind::String, name},
                    {QStringLiteral("tipus_4"), Side::Logistics, tipus, FieldKind::String, type}};
    w.doubleClickSearch = false;
    w.lockSpace = 0x5680;
    w.claimSpace = 0x56A0;
    return w;
}

} // namespace

const WorkspaceSpec& partnerWorkspace()
{
    // Built on the first call and kept until the program ends, so holders such as Workspace and
    // WeightLearning may keep a reference or pointer to it.
    static const WorkspaceSpec w = makePartner();
    return w;
}

const WorkspaceSpec& itemWorkspace()
{
    static const WorkspaceSpec w = makeItem();
    return w;
}
