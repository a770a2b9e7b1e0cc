#pragma once

#include "db/FieldDef.h"
#include "pairing/Side.h"
#include "pairing/WorkspaceKind.h"

#include <QString>
#include <QStringList>
#include <vector>

// One pairing workspace described as data. The partner and the item
// workspaces are two instances of the same design. The names of their
// widgets belong to the window's layout.

struct SourceListSpec {
    QString query; // component name of the query
    QStringList (*makeTemplate)();
    QString nameColumn;           // table column the name filter upper-cases
    std::vector<FieldDef> fields; // fixed field definitions; empty: made from the result
    QStringList gridColumns;      // empty: every field
    QString codeColumn;           // the record's code, as the template names it
    QString table;                // the source table
};

// What the mapping view shows: every row, the rows still missing a side, or the pairs.
enum class ViewMode { All, Unpaired, Paired };

struct MappingSpec {
    QString query;
    QString table;
    QStringList (*makeTemplate)();
    QString code3, code4; // the mapping table's code columns
    std::vector<FieldDef> fields;
    QStringList gridColumns;

    // The filter slot line of the view for a mode.
    QString condition(ViewMode mode) const;
};

// One value of a new pair: the mapping field and where it comes from. Each side has one
// integer field, the record's code; its other fields are texts.
struct PairField {
    QString mappingField;
    Side side;           // the list the value is taken from
    QString sourceField; // the field of the list's row
    FieldKind kind;
    QString sourceColumn; // the column of the source table that the list reads it from
};

struct WorkspaceSpec {
    WorkspaceKind kind = WorkspaceKind::Partner;
    SourceListSpec billing;
    SourceListSpec logistics;
    MappingSpec mapping;
    QString deleteBillingText;   // followed by the billing code
    QString deleteLogisticsText; // followed by the logistics code
    std::vector<PairField> pairFields;
    bool doubleClickSearch = false;
    int lockSpace = 0; // advisory lock key space of this workspace's codes
    // The key space of the claims on its records (RecordClaims), apart from lockSpace so that a
    // claim never makes a pairing or a decision wait.
    int claimSpace = 0;

    const SourceListSpec& list(Side side) const { return side == Side::Billing ? billing : logistics; }
    // The pair field that holds a side's code.
    const PairField& codeField(Side side) const;
    // The pair field of a side that takes the list's field sourceField; nullptr when none does.
    const PairField* fieldFrom(Side side, const QString& sourceField) const;
};

const WorkspaceSpec& partnerWorkspace();
const WorkspaceSpec& itemWorkspace();
