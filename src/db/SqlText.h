#pragma once

#include <QString>
#include <optional>
#include <utility>
#include <vector>

// Small scanners over statement text that skip quoted strings and comments.
namespace sqltext {

// Replaces each ":name" by "$n" (the same name gets the same number). A name starts with a
// letter or "_"; "::" casts and slices such as "[1:2]" stay. Returns the names in parameter order.
std::vector<QString> numberParameters(const QString& sql, QString& out);

// The first table named after the top-level FROM (not one inside parentheses), or empty.
QString firstFromTable(const QString& sql);

// True when the top-level select list starts with DISTINCT: another column in it would
// change which rows come back.
bool selectsDistinct(const QString& sql);

// Inserts extra select-list text just before the first FROM at the top level.
// Returns nullopt when there is no such FROM.
std::optional<QString> insertBeforeFrom(const QString& sql, const QString& extra);

QString quoteIdentifier(const QString& name);

} // namespace sqltext
