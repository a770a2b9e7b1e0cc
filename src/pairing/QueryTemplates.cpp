/*
 * Supplies the SELECT statements of the source lists and mapping views as lists of lines. The
 * source templates left-join the mapping table and keep records whose counterpart code is null or
 * 0, so a record without a mapping row and one with a half-filled row both appear. The blank lines
 * hold positions: the filter slot is found by index, so a line added or removed before it would
 * misplace the filter. With the slot left blank each template is still a complete statement.
 */
#include "pairing/QueryTemplates.h"

namespace templates {

// The WHERE clause is already open at slot 10, so a filter has to continue it with AND, ahead of
// the ORDER BY at index 13. A partner with two half-filled mapping rows is listed twice, once for
// each joined row.
QStringList partner3()
{
    return {
        QStringLiteral("SELECT partner_3.kod, partner_3.nev"),
        QStringLiteral("   FROM partner_3"),
        QStringLiteral("   LEFT JOIN partner_kodok ON partner_3.kod = partner_kodok.partner_kod_3"),
        QStringLiteral("WHERE ((partner_kodok.partner_kod_4 is null) OR (partner_kodok.partner_kod_4 = 0))   "),
        QStringLiteral("    AND (not(partner_3.kod = 0))"),
        QString(),
        QString(),
        QString(),
        QString(),
        QString(),
        QString(), // filter slot
        QString(),
        QString(),
        QStringLiteral("ORDER BY 2"),
    };
}

// ORDER BY 2 sorts by the second output column, the name; here it stands at index 12.
QStringList partner4()
{
    return {
        QStringLiteral("SELECT partner_4.kod, partner_4.nev"),
        QStringLiteral("   FROM partner_4"),
        QStringLiteral("   LEFT JOIN partner_kodok ON partner_4.kod = partner_kodok.partner_kod_4"),
        QStringLiteral("WHERE ((partner_kodok.partner_kod_3 is null)  OR (partner_kodok.partner_kod_3 = 0))  "),
        QStringLiteral("    AND (not(partner_4.kod = 0))"),
        QString(),
        QString(),
        QString(),
        QString(),
        QString(),
        QString(), // filter slot
        QString(),
        QStringLiteral("ORDER BY 2"),
        QString(),
        QString(),
        QString(),
        QString(),
    };
}

// No WHERE is open here, so a filter placed at index 3 has to bring the keyword itself.
QStringList partnerMap()
{
    return {
        QStringLiteral("SELECT partner_kod_3, nev_3, partner_kod_4, nev_4 "),
        QStringLiteral("   FROM partner_kodok"),
        QString(),
        QString(), // filter slot
        QString(),
        QString(),
        QString(),
    };
}

// nev and tipus are output aliases, which PostgreSQL does not accept in WHERE; a filter has to
// name the real columns.
QStringList tetel3()
{
    return {
        QStringLiteral("SELECT tetel_3.kod, tetel_3.lang_0000040e as nev, tetel_3.sor2 as tipus"),
        QStringLiteral("   FROM tetel_3"),
        QStringLiteral("   LEFT JOIN tetel_kodok ON tetel_3.kod = tetel_kodok.kod_3"),
        QStringLiteral("WHERE ((tetel_kodok.kod_4 is null) OR (tetel_kodok.kod_4 = 0))"),
        QStringLiteral("    AND (not(tetel_3.kod = 0))"),
        QString(),
        QString(),
        QString(),
        QString(),
        QString(),
        QString(), // filter slot
        QString(),
        QString(),
        QStringLiteral("ORDER BY 2"),
    };
}

// The not(... = 0) test also drops a null kod, since a comparison with null is never true.
QStringList tetel4()
{
    return {
        QStringLiteral("SELECT tetel_4.kod, tetel_4.lang_0000040e as nev, tetel_4.sor2 as tipus"),
        QStringLiteral("   FROM tetel_4"),
        QStringLiteral("   LEFT JOIN tetel_kodok ON tetel_4.kod = tetel_kodok.kod_4"),
        QStringLiteral("WHERE ((tetel_kodok.kod_3 is null)  OR (tetel_kodok.kod_3 = 0))"),
        QStringLiteral("    AND (not(tetel_4.kod = 0))"),
        QString(),
        QString(),
        QString(),
        QString(),
        QString(),
        QString(), // filter slot
        QString(),
        QStringLiteral("ORDER BY 2"),
        QString(),
        QString(),
        QString(),
        QString(),
    };
}

// Names and types come from the mapping row itself, not from the item tables.
QStringList tetelMap()
{
    return {
        QStringLiteral("SELECT kod_3, nev_3, tipus_3, kod_4, nev_4 , tipus_4"),
        QStringLiteral("   FROM tetel_kodok"),
        QString(),
        QString(), // filter slot
        QString(),
        QString(),
        QString(),
    };
}

} // namespace templates
