#pragma once

#include "db/SqlParam.h"
#include "pairing/Side.h"

#include <QString>
#include <vector>

class TZQuery;
struct WorkspaceSpec;

// Where the bytes of a record's texts are: in the connection's code page, as a list's row holds
// them, or in the database's own encoding, as the sure pairs read them past the code page.
enum class TextBytes { CodePage, Database };

// One source record as a pair takes it, read once from its row.
struct SourceRecord {
    Side side = Side::Billing;
    int code = 0;
    // The values of its side's pair fields in the workspace design's order, exactly as read
    // (NULL as nullopt), the code among them as its decimal digits. Empty: only the code is
    // known, and the pair writer reads the rest from the record's table under its locks.
    std::vector<SqlParam> values;
    TextBytes bytes = TextBytes::CodePage;
    QString name; // as the lists show it

    bool known() const { return !values.empty(); }

    // Row `row` of a source list of the design (a row that exists).
    static SourceRecord fromRow(const TZQuery& list, const WorkspaceSpec& design, Side side, int row);
    // The record of a side known by its code only.
    static SourceRecord byCode(Side side, int code);
};

// A billing record and a logistics record to be stored as one mapping row: the one value of a
// pair that the button, the suggestion window and the sure and likely pairs all write.
struct RecordPair {
    SourceRecord billing;
    SourceRecord logistics;

    int code3() const { return billing.code; }
    int code4() const { return logistics.code; }
    const SourceRecord& of(Side side) const { return side == Side::Billing ? billing : logistics; }
    SourceRecord& of(Side side) { return side == Side::Billing ? billing : logistics; }
    // The new mapping row's values in the order of the design's pair fields.
    std::vector<SqlParam> values(const WorkspaceSpec& design) const;
};
