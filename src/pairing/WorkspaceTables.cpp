/*
 * Gives the table and column names that belong to a workspace, chosen by its kind alone. They
 * repeat names written in the workspace descriptions, so a renamed table or column has to be
 * changed in both places.
 */
#include "pairing/WorkspaceTables.h"

#include "pairing/WorkspaceSpec.h"

const WorkspaceTables& tablesOf(const WorkspaceSpec& design)
{
    static const WorkspaceTables partner{QStringLiteral("partner_3"),
                                         QStringLiteral("partner_4"),
                                         QStringLiteral("partner_kodok"),
                                         QStringLiteral("nev"),
                                         QString(),
                                         QStringLiteral("partner_kod_3"),
                                         QStringLiteral("partner_kod_4"),
                                         QStringLiteral("nev_3"),
                                         QStringLiteral("nev_4"),
                                         QString(),
                                         QString()};
    // Filled by position like the partner set above, so both must list their names in the same
    // order.
    static const WorkspaceTables item{
        QStringLiteral("tetel_3"),       QStringLiteral("tetel_4"), QStringLiteral("tetel_kodok"),
        QStringLiteral("lang_0000040e"), QStringLiteral("sor2"),    QStringLiteral("kod_3"),
        QStringLiteral("kod_4"),         QStringLiteral("nev_3"),   QStringLiteral("nev_4"),
        QStringLiteral("tipus_3"),       QStringLiteral("tipus_4")};
    // Both sets exist after the first call, and the returned reference stays valid until the
    // program ends.
    return design.kind == WorkspaceKind::Partner ? partner : item;
}
