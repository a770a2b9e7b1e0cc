#include "app/ControlSpec.h"

namespace {

using R = WorkspaceRole;
using K = ControlKind;

constexpr Anchors L = Anchor::Left;
constexpr Anchors T = Anchor::Top;
constexpr Anchors Rt = Anchor::Right;
constexpr Anchors B = Anchor::Bottom;
// An empty set is also what the merge takes for "not given", so a row with this value needs a
// detail with anchors in both layouts; otherwise the assertion in workspaceControls fails.
constexpr Anchors kPerWorkspace = {}; // given by the workspace's details
// Negative, so that a size no detail has filled in is caught by the same assertion.
constexpr int kSizePerWorkspace = -1;

// One control of a workspace, independent of which workspace it is on.
struct WorkspaceControl {
    WorkspaceRole role;
    ControlKind kind;
    WorkspaceRole parent;
    int left, top, width, height;
    Anchors anchors;
    const char* text; // nullptr: the control's own name
    int tabOrder;     // within a group box; page children take theirs from the tab sequence
    Bevel bevel;
    GridOptionSet gridOptions;
};

constexpr GridOptionSet S = GridOptionSet::Source;
constexpr GridOptionSet M = GridOptionSet::Mapping;

// Both workspaces place these controls at the same spots.
const WorkspaceControl kWorkspaceControls[] = {
    {R::BillingCaption, K::Label, R::Page, 3, 24, 43, 13, L | T, "számlázó", -1, Bevel::None, S},
    {R::LogisticsCaption, K::Label, R::Page, 672, 24, 43, 13, T | Rt, "logisztika", -1, Bevel::None, S},
    {R::ClearButton, K::SpeedButton, R::Page, 979, 20, 23, 22, T | Rt, "", -1, Bevel::None, S},
    {R::BillingGrid, K::DBGrid, R::Page, 3, 48, 335, kSizePerWorkspace, L | T | B, "", -1, Bevel::None, S},
    {R::LogisticsGrid, K::DBGrid, R::Page, 663, 48, kSizePerWorkspace, kSizePerWorkspace, T | Rt | B, "", -1,
     Bevel::None, S},
    {R::MappingGrid, K::DBGrid, R::Page, 344, 48, 313, kSizePerWorkspace, L | T | Rt | B, "", -1, Bevel::None, M},
    {R::BillingEdit, K::Edit, R::Page, 91, 21, 247, 21, L | T, nullptr, -1, Bevel::None, S},
    {R::LogisticsEdit, K::Edit, R::Page, 744, 21, 229, 21, T | Rt, nullptr, -1, Bevel::None, S},
    {R::ViewGroup, K::GroupBox, R::Page, 344, 9, 313, 33, kPerWorkspace, " összerendezett tételek táblája ", -1,
     Bevel::None, S},
    {R::ViewAll, K::RadioButton, R::ViewGroup, 16, 11, 113, 17, L | T, "minden tétel", 0, Bevel::None, S},
    {R::ViewUnpaired, K::RadioButton, R::ViewGroup, 103, 11, 114, 17, L | T, "csak pár nélküliek", 1, Bevel::None, S},
    {R::ViewPaired, K::RadioButton, R::ViewGroup, 211, 11, 80, 17, L | T, "pároztatott", 2, Bevel::None, S},
    {R::AutoFilter, K::CheckBox, R::Page, 744, 1, 229, 17, kPerWorkspace, "automatikus szűrés", -1, Bevel::None, S},
    {R::BottomPanel, K::Panel, R::Page, 3, 422, 999, 26, kPerWorkspace, "", -1, Bevel::Lowered, S},
    {R::BillingCount, K::Label, R::BottomPanel, 8, 8, 41, 13, L | T, "Label_t3", -1, Bevel::None, S},
    {R::LogisticsCount, K::Label, R::BottomPanel, 669, 6, 41, 13, T | Rt, "Label_t4", -1, Bevel::None, S},
    {R::MappingCount, K::Label, R::BottomPanel, 347, 6, 57, 13, kPerWorkspace, "Label_t3_t4", -1, Bevel::None, S},
    {R::PairButton, K::Button, R::Page, 582, 391, 75, 25, kPerWorkspace, "párosítás", -1, Bevel::None, S},
};

// Places each name at its role's index, so the order of the pairs is free. A role left out keeps
// an empty name, which the assertion reports in debug builds; a role given twice keeps the later
// name.
std::array<QString, kWorkspaceRoleCount> roleNames(std::initializer_list<std::pair<WorkspaceRole, const char*>> list)
{
    std::array<QString, kWorkspaceRoleCount> names;
    for (const auto& [role, name] : list) names[static_cast<int>(role)] = QString::fromUtf8(name);
    for (const QString& name : names) Q_ASSERT(!name.isEmpty());
    return names;
}

// Width, height and columns stay unset, so the merge changes nothing but the anchors.
RoleDetail anchored(WorkspaceRole role, Anchors anchors)
{
    RoleDetail d;
    d.role = role;
    d.anchors = anchors;
    return d;
}

// width or height -1: as in the common table; columns empty: all fields.
RoleDetail sized(WorkspaceRole role, int width, int height, QVector<GridColumn> columns = {})
{
    RoleDetail d;
    d.role = role;
    d.width = width;
    d.height = height;
    d.columns = std::move(columns);
    return d;
}

WorkspaceLayout itemLayout()
{
    WorkspaceLayout w;
    w.kind = WorkspaceKind::Item;
    w.names = roleNames({
        {R::Page, "TabSheet1"},
        {R::BillingCaption, "Label3"},
        {R::LogisticsCaption, "Label4"},
        {R::ClearButton, "SpeedButton2"},
        {R::BillingGrid, "DBGrid_tetel_3"},
        {R::LogisticsGrid, "DBGrid_tetel_4"},
        {R::MappingGrid, "DBGrid_tetel_kodok"},
        {R::BillingEdit, "Edit_tetel_3"},
        {R::LogisticsEdit, "Edit_tetel_4"},
        {R::ViewGroup, "GroupBox3"},
        {R::ViewAll, "RadioButton_m"},
        {R::ViewUnpaired, "RadioButton_cspn"},
        {R::ViewPaired, "RadioButton_csp"},
        {R::AutoFilter, "CheckBox_aut_tetel"},
        {R::BottomPanel, "Panel3"},
        {R::BillingCount, "Label_tetel3"},
        {R::LogisticsCount, "Label_tetel4"},
        {R::MappingCount, "Label_tetel34"},
        {R::PairButton, "Button2"},
    });
    // The position in this list becomes the tab order: the billing grid gets 0, the pair button 8.
    // Page children that are not listed, such as the captions and the clear button, get -1 and
    // take no place.
    w.tabSequence = {R::BillingGrid, R::LogisticsGrid, R::MappingGrid, R::LogisticsEdit, R::BillingEdit,
                     R::ViewGroup,   R::AutoFilter,    R::BottomPanel, R::PairButton};
    // The item grids show all fields of their queries.
    w.details = {
        anchored(R::ViewGroup, L | T | Rt), anchored(R::AutoFilter, T | Rt),   anchored(R::BottomPanel, L | Rt | B),
        anchored(R::MappingCount, L | T),   anchored(R::PairButton, Rt | B),   sized(R::MappingGrid, -1, 329),
        sized(R::BillingGrid, -1, 369),     sized(R::LogisticsGrid, 339, 369),
    };
    return w;
}

WorkspaceLayout partnerLayout()
{
    WorkspaceLayout w;
    w.kind = WorkspaceKind::Partner;
    w.names = roleNames({
        {R::Page, "TabSheet2"},
        {R::BillingCaption, "Label1"},
        {R::LogisticsCaption, "Label2"},
        {R::ClearButton, "SpeedButton1"},
        {R::BillingGrid, "DBGrid2"},
        {R::LogisticsGrid, "DBGrid3"},
        {R::MappingGrid, "DBGrid1"},
        {R::BillingEdit, "Edit_partner_3"},
        {R::LogisticsEdit, "Edit_partner_4"},
        {R::ViewGroup, "GroupBox2"},
        {R::ViewAll, "RadioButton_mindentetel"},
        {R::ViewUnpaired, "RadioButton_csak_parnelkuliek"},
        {R::ViewPaired, "RadioButton_csak_paroztatott"},
        {R::AutoFilter, "CheckBox_aut"},
        {R::BottomPanel, "Panel2"},
        {R::BillingCount, "Label_t3"},
        {R::LogisticsCount, "Label_t4"},
        {R::MappingCount, "Label_t3_t4"},
        {R::PairButton, "Button1"},
    });
    // The same roles as on the item page in another order; the mapping grid is 0 here and the pair
    // button 5.
    w.tabSequence = {R::MappingGrid, R::BillingGrid, R::LogisticsGrid, R::BillingEdit, R::LogisticsEdit,
                     R::PairButton,  R::ViewGroup,   R::BottomPanel,   R::AutoFilter};
    // Column entries name a field and a width in pixels; DBGrid replaces a width of -1 by its
    // default for that column. The order of the entries is the order on screen.
    w.details = {
        anchored(R::ViewGroup, L | T),
        anchored(R::AutoFilter, L | T),
        anchored(R::BottomPanel, L | T),
        anchored(R::MappingCount, T | Rt),
        anchored(R::PairButton, L | B),
        sized(R::MappingGrid, -1, 337, {{"nev_3", 250}, {"nev_4", 250}, {"partner_kod_3", -1}, {"partner_kod_4", -1}}),
        sized(R::BillingGrid, -1, 368, {{"nev", 195}, {"kod", -1}}),
        sized(R::LogisticsGrid, 338, 368, {{"nev", 194}, {"kod", -1}}),
    };
    return w;
}

} // namespace

const std::array<WorkspaceLayout, 2>& workspaceLayouts()
{
    // Built once, at the first call, and kept until the program ends, so references to a layout or
    // to its names stay valid.
    static const std::array<WorkspaceLayout, 2> layouts{itemLayout(), partnerLayout()};
    return layouts;
}

const WorkspaceLayout& workspaceLayout(WorkspaceKind kind)
{
    for (const WorkspaceLayout& layout : workspaceLayouts())
        if (layout.kind == kind) return layout;
    Q_UNREACHABLE();
}

// Copies each row of the common table into an entry and lays the workspace's details over it. For
// the item page's billing grid the table gives width 335 and no height; its detail has width -1
// and height 369, so the entry ends as 335 x 369. The result keeps the table's order, so a new row
// must stand below the row of its parent.
QVector<ControlSpec> workspaceControls(const WorkspaceLayout& workspace)
{
    QVector<ControlSpec> controls;
    for (const WorkspaceControl& c : kWorkspaceControls) {
        ControlSpec entry;
        entry.name = workspace.name(c.role);
        entry.kind = c.kind;
        // The page has no row in the table: frameControls makes it under the same layout name, so
        // this parent is found only when the frame is built first.
        entry.parent = workspace.name(c.parent);
        entry.left = c.left;
        entry.top = c.top;
        entry.width = c.width;
        entry.height = c.height;
        entry.anchors = c.anchors;
        // Only nullptr falls back to the control's name; an empty string stays empty. The edits
        // therefore start with their own name as text.
        entry.text = c.text ? QString::fromUtf8(c.text) : entry.name;
        // indexOf returns -1 for a role that is not in the sequence, which is the value
        // ControlSpec uses for no place in the tab order.
        entry.tabOrder = c.parent == R::Page ? static_cast<int>(workspace.tabSequence.indexOf(c.role)) : c.tabOrder;
        entry.bevel = c.bevel;
        entry.gridOptions = c.gridOptions;
        // The search goes on after a match, so several details for one role add up, and where two
        // set the same member the later one wins.
        for (const RoleDetail& d : workspace.details) {
            if (d.role != c.role) continue;
            if (d.anchors) entry.anchors = d.anchors;
            if (d.width >= 0) entry.width = d.width;
            if (d.height >= 0) entry.height = d.height;
            if (!d.columns.isEmpty()) entry.columns = d.columns;
        }
        // Catches a per-workspace value that neither the table nor a detail has supplied.
        Q_ASSERT(entry.anchors && entry.width >= 0 && entry.height >= 0);
        controls.append(entry);
    }
    return controls;
}

QVector<ControlSpec> frameControls()
{
    auto control = [](const char* name, ControlKind kind, const char* parent, int left, int top, int width, int height,
                      Anchors anchors, const char* text, int tabOrder, Bevel bevel = Bevel::None) {
        ControlSpec entry;
        entry.name = QString::fromUtf8(name);
        entry.kind = kind;
        entry.parent = QString::fromUtf8(parent);
        entry.left = left;
        entry.top = top;
        entry.width = width;
        entry.height = height;
        entry.anchors = anchors;
        entry.text = QString::fromUtf8(text);
        entry.tabOrder = tabOrder;
        entry.bevel = bevel;
        return entry;
    };
    const auto& item = workspaceLayout(WorkspaceKind::Item);
    const auto& partner = workspaceLayout(WorkspaceKind::Partner);
    const QByteArray itemPage = item.name(R::Page).toUtf8();
    const QByteArray partnerPage = partner.name(R::Page).toUtf8();
    return {
        // Aligned to the top edge over the full width.
        control("Panel1", K::Panel, "", 0, 0, 1013, 38, L | T | Rt, "", 1, Bevel::Raised),
        control("GroupBox1", K::GroupBox, "Panel1", 748, 0, 261, 33, L | T, " adatok használatának helye ", 0),
        control("RadioButton_data_local", K::RadioButton, "GroupBox1", 16, 11, 113, 17, L | T, "localhost", 0),
        control("RadioButton_data_tolmazin", K::RadioButton, "GroupBox1", 135, 11, 113, 17, L | T, "tolmazin", 1),
        // The free left part of the top panel: the check and the sure pairs buttons and the progress
        // of the visible workspace. The label of a running statement gave the check button its room.
        control("Button_ellenorzes", K::Button, "Panel1", 342, 6, 90, 25, L | T, "ellenőrzés (F4)", -1),
        control("Button_biztos_parok", K::Button, "Panel1", 436, 6, 85, 25, L | T, "biztos párok", -1),
        control("Label_parositva", K::Label, "Panel1", 527, 12, 217, 13, L | T, "eldöntve: ?", -1),
        // Fills the client area below Panel1.
        control("PageControl1", K::PageControl, "", 0, 38, 1013, 479, L | T | Rt | B, "", 0),
        // Pages: the size is the page's client area; the page control places them.
        control(itemPage.constData(), K::TabSheet, "PageControl1", 4, 24, kPageClientSize.width(),
                kPageClientSize.height(), L | T, "TETEL egyesítés", -1),
        control(partnerPage.constData(), K::TabSheet, "PageControl1", 4, 24, kPageClientSize.width(),
                kPageClientSize.height(), L | T, "PARTNER egyesítés", -1),
    };
}

QVector<ControlSpec> mainWindowControls()
{
    // The frame comes first because it holds the two pages that the workspace controls name as
    // their parent.
    QVector<ControlSpec> controls = frameControls();
    for (const WorkspaceLayout& workspace : workspaceLayouts()) controls += workspaceControls(workspace);
    return controls;
}
