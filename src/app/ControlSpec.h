#pragma once

#include "app/Anchors.h"
#include "app/GridColumn.h"
#include "app/GridOptionSet.h"
#include "pairing/WorkspaceKind.h"

#include <QSize>
#include <QString>
#include <QVector>

#include <array>

// The main window's controls described as data. The builder turns these
// tables into widgets; positions and sizes are pixels at 96 dpi, relative to
// the parent control's client area.

enum class ControlKind {
    Panel,
    GroupBox,
    RadioButton,
    PageControl,
    TabSheet,
    Label,
    SpeedButton,
    DBGrid,
    Edit,
    CheckBox,
    Button,
};

enum class Bevel {
    None,
    Raised,
    Lowered,
};

struct ControlSpec {
    QString name; // component name, also the widget's object name
    ControlKind kind = ControlKind::Panel;
    QString parent; // empty: the window's client area
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    Anchors anchors = kAnchorsLeftTop;
    QString text;                                      // caption or start text
    int tabOrder = -1;                                 // -1: takes no place in the tab order
    Bevel bevel = Bevel::None;                         // panels only
    GridOptionSet gridOptions = GridOptionSet::Source; // grids only
    QVector<GridColumn> columns;                       // grids only; empty: all fields of the query
};

// Design sizes of the client areas that the tables are measured in.
inline constexpr QSize kClientSize{1013, 517};
inline constexpr QSize kPageClientSize{1005, 451};
// The top panel's label of a running statement ("lekérdezés fut: … s (Esc: megszakítás)"),
// left of the check button.
inline constexpr int kRunningLabelWidth = 212;

// The roles a control plays on a pairing workspace. Both workspaces have one
// control per role at the same spot; names and a few details differ.
enum class WorkspaceRole {
    Page, // the tab sheet holding the workspace
    BillingCaption,
    LogisticsCaption,
    ClearButton,
    BillingGrid,
    LogisticsGrid,
    MappingGrid,
    BillingEdit,
    LogisticsEdit,
    ViewGroup,
    ViewAll,
    ViewUnpaired,
    ViewPaired,
    AutoFilter,
    BottomPanel,
    BillingCount,
    LogisticsCount,
    MappingCount,
    PairButton,
    Count_,
};
inline constexpr int kWorkspaceRoleCount = static_cast<int>(WorkspaceRole::Count_);

// A detail of one role that differs between the workspaces. Unset members
// (no anchors, -1) keep the common table's value.
struct RoleDetail {
    WorkspaceRole role = WorkspaceRole::Page;
    Anchors anchors = {};
    int width = -1;
    int height = -1;
    QVector<GridColumn> columns;
};

// What distinguishes one workspace from the other.
// The widget names given here are the only place that names a workspace's controls.
struct WorkspaceLayout {
    WorkspaceKind kind = WorkspaceKind::Partner;    // the workspace whose data it shows
    std::array<QString, kWorkspaceRoleCount> names; // indexed by WorkspaceRole
    QVector<WorkspaceRole> tabSequence;             // the page's direct children in tab order
    QVector<RoleDetail> details;

    const QString& name(WorkspaceRole role) const { return names[static_cast<int>(role)]; }
};

// The two workspaces in the order of their pages: items ("TETEL egyesítés"), then partners.
const std::array<WorkspaceLayout, 2>& workspaceLayouts();
// The layout of this workspace.
const WorkspaceLayout& workspaceLayout(WorkspaceKind kind);

// The controls of one workspace, parents before children.
QVector<ControlSpec> workspaceControls(const WorkspaceLayout& workspace);

// The frame of the window: top panel with the location group, page control, pages.
QVector<ControlSpec> frameControls();

// Everything the window shows, parents before children.
QVector<ControlSpec> mainWindowControls();
