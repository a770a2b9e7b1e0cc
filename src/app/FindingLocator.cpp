#include "app/FindingLocator.h"

#include "app/ControlSpec.h"
#include "app/WorkspaceWindow.h"
#include "db/TZConnection.h"
#include "db/TZQuery.h"
#include "pairing/Workspace.h"

#include <QAbstractButton>

namespace {
constexpr ViewMode kModes[] = {ViewMode::All, ViewMode::Unpaired, ViewMode::Paired};

WorkspaceRole roleOf(ViewMode mode)
{
    switch (mode) {
    case ViewMode::All: return WorkspaceRole::ViewAll;
    case ViewMode::Unpaired: return WorkspaceRole::ViewUnpaired;
    case ViewMode::Paired: return WorkspaceRole::ViewPaired;
    }
    return WorkspaceRole::ViewAll;
}

SqlParam codeParam(const std::optional<long long>& c)
{
    // An absent code is passed as a default SqlParam and not as 0, which would be a code like any
    // other.
    return c ? SqlParam(QByteArray::number(*c)) : SqlParam();
}

// Whether the view's condition for the mode lets this row through: the server decides, with
// the very text the view is read with.
bool shows(TZConnection& connection, const MappingSpec& mapping, ViewMode mode, const Finding& f)
{
    // The one-row table r carries the finding's codes under the mapping's own column names, so the
    // condition's text can refer to them as it does in the view. The row survives or not, which
    // makes the count 1 or 0. The arg() call with several arguments fills the places in one pass,
    // so a percent sign inside the condition is not taken for a place to fill.
    const QString sql = QStringLiteral("SELECT count(*) FROM (SELECT $1::integer AS %1, $2::integer AS %2) AS r %3")
                            .arg(mapping.code3, mapping.code4, mapping.condition(mode));
    const ResultSet r = connection.execute(sql, {codeParam(f.code3), codeParam(f.code4)});
    return r.rows() == 1 && r.integer(0, 0) == 1;
}

bool sameCode(const TZQuery& q, int row, int field, const std::optional<long long>& code)
{
    if (field < 0) return false;
    // A NULL in the row matches only a finding that has no code on that side.
    if (q.isNull(row, field)) return !code;
    return code && q.text(row, field).toLongLong() == *code;
}

// The row of the mapping list with the finding's codes; of several, the one with its names too.
int rowOf(const TZQuery& q, const MappingSpec& mapping, const Finding& f)
{
    const int c3 = q.fieldIndex(mapping.code3), c4 = q.fieldIndex(mapping.code4);
    const int n3 = q.fieldIndex(QStringLiteral("nev_3")), n4 = q.fieldIndex(QStringLiteral("nev_4"));
    // The first row that matches by codes alone is kept in reserve while the search goes on for
    // one with the names too. If rows 4 and 9 have the codes and only row 9 has the names, the
    // result is 9; if neither has them, it is 4.
    int byCodes = -1;
    for (int row = 0; row < q.RecordCount(); ++row) {
        if (!sameCode(q, row, c3, f.code3) || !sameCode(q, row, c4, f.code4)) continue;
        if (n3 >= 0 && n4 >= 0 && q.text(row, n3) == f.name3 && q.text(row, n4) == f.name4) return row;
        if (byCodes < 0) byCodes = row;
    }
    return byCodes;
}
} // namespace

QString FindingLocator::select(const Finding& f)
{
    if (!f.mappingRow)
        return QStringLiteral("Ez a megállapítás egy forrásrekordról szól (%1 kód: %2), nem az összerendezett "
                              "tételek táblájának soráról.")
            .arg(f.side == Side::Billing ? QStringLiteral("számlázó") : QStringLiteral("logisztikai"))
            .arg(f.recordCode);
    Workspace& ws = form_.workspace(f.workspace);
    TZQuery& q = *ws.parts().mapping;
    TZConnection& connection = *q.Connection();
    const MappingSpec& mapping = ws.design().mapping;
    const ViewMode current = ws.viewMode();
    auto caption = [&](ViewMode mode) {
        return qobject_cast<QAbstractButton*>(&form_.workspaceControl(f.workspace, roleOf(mode)))->text();
    };

    if (!shows(connection, mapping, current, f)) {
        QStringList others;
        for (ViewMode mode : kModes)
            if (mode != current && shows(connection, mapping, mode, f))
                others << QStringLiteral("\u201E%1\u201D").arg(caption(mode));
        if (others.isEmpty())
            return QStringLiteral(
                "Ezt a sort egyik nézet sem mutatja (a kódjai alapján egyik nézet feltételének sem felel meg).");
        return QStringLiteral("A sort a választott \u201E%1\u201D nézet nem mutatja; a(z) %2 nézet mutatná.")
            .arg(caption(current), others.join(QStringLiteral(", ")));
    }
    form_.showWorkspace(f.workspace);
    const int row = rowOf(q, mapping, f);
    if (row < 0)
        return QStringLiteral("A \u201E%1\u201D nézet mutatná a sort, de a lista most nem tartalmazza: azóta "
                              "megváltozhatott. Futtassa újra az ellenőrzést.")
            .arg(caption(current));
    q.setRecNo(row);
    form_.workspaceControl(f.workspace, WorkspaceRole::MappingGrid).setFocus();
    return QStringLiteral("A sor kijelölve a főablak összerendezett tételek táblájában (%1. sor).").arg(row + 1);
}
