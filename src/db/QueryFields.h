#pragma once

#include "db/FieldDef.h"
#include "db/ResultSet.h"
#include "db/SqlParam.h"

#include <QString>
#include <QVariant>
#include <vector>

// The fields of a list. Fixed definitions are bound by name to the result's columns at
// every open and stay readable, as empty values, while the list is closed; without them
// the fields are made from the result and exist only while it is open.
class QueryFields {
public:
    void setDefs(std::vector<FieldDef> defs);
    bool hasFixed() const { return !defs_.empty(); }

    // The fields of a result and the result column of each. A fixed field the result lacks
    // raises "<query>: Field '<name>' not found", and the fields are the definitions again.
    std::vector<int> bind(const ResultSet& result, const QString& queryName);
    // The list closed: fields made from its result go with it.
    void closed();

    int count() const { return int(fields_.size()); }
    const FieldDef& at(int i) const { return fields_[size_t(i)]; }
    const std::vector<FieldDef>& all() const { return fields_; }
    int find(const QString& name) const; // case-insensitive; -1 when unknown
    int require(const QString& name, const QString& queryName) const;

    // A value set by the program, as the bytes stored: an integer field takes only a number,
    // text the code page cannot hold is refused naming the character, a fixed size cuts it.
    static SqlParam fromVariant(const FieldDef& def, const QVariant& value);
    // Text typed into a grid cell: "" on an integer field is NULL; text the field cannot take
    // (not a number, a character outside the code page) gives nothing, to be kept as typed.
    static std::optional<SqlParam> fromTyped(const FieldDef& def, const QString& text);
    // A value read from the database, taken as it was read: only a fixed size cuts it.
    static SqlParam fitted(const FieldDef& def, SqlParam value);

private:
    std::vector<FieldDef> defs_;
    std::vector<FieldDef> fields_;
};
