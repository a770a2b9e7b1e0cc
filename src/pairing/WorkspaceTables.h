#pragma once

#include <QString>

struct WorkspaceSpec;

// The tables and columns of one workspace as the statements over whole tables name them (the
// source tables' own columns, not the list queries' aliases), read off the workspace design.
// Fixed texts, never operator input.
struct WorkspaceTables {
    QString billing;      // partner_3 / tetel_3
    QString logistics;    // partner_4 / tetel_4
    QString mapping;      // partner_kodok / tetel_kodok
    QString nameColumn;   // nev / lang_0000040e, on both sides
    QString typeColumn;   // empty / sor2
    QString code3;        // partner_kod_3 / kod_3
    QString code4;        // partner_kod_4 / kod_4
    QString name3, name4; // nev_3, nev_4
    QString type3, type4; // empty / tipus_3, tipus_4

    bool hasTypes() const { return !typeColumn.isEmpty(); }
};

WorkspaceTables tablesOf(const WorkspaceSpec& design);
