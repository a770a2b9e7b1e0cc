#include "pairing/WorkspaceTables.h"

#include "pairing/WorkspaceSpec.h"

WorkspaceTables tablesOf(const WorkspaceSpec& design)
{
    WorkspaceTables t;
    t.billing = design.billing.table;
    t.logistics = design.logistics.table;
    t.mapping = design.mapping.table;
    t.code3 = design.mapping.code3;
    t.code4 = design.mapping.code4;
    if (const PairField* name = design.fieldFrom(Side::Billing, QStringLiteral("nev"))) {
        t.nameColumn = name->sourceColumn;
        t.name3 = name->mappingField;
    }
    if (const PairField* name = design.fieldFrom(Side::Logistics, QStringLiteral("nev"))) t.name4 = name->mappingField;
    if (const PairField* type = design.fieldFrom(Side::Billing, QStringLiteral("tipus"))) {
        t.typeColumn = type->sourceColumn;
        t.type3 = type->mappingField;
    }
    if (const PairField* type = design.fieldFrom(Side::Logistics, QStringLiteral("tipus")))
        t.type4 = type->mappingField;
    return t;
}
