#pragma once

#include <QStringList>

// The six statement templates, line by line. One line of each is the filter
// slot that the query's before-open step overwrites.
namespace templates {

QStringList partner3();   // billing partners, filter slot 10
QStringList partner4();   // logistics partners, filter slot 10
QStringList partnerMap(); // partner mapping view, filter slot 3
QStringList tetel3();     // billing items, filter slot 10
QStringList tetel4();     // logistics items, filter slot 10
QStringList tetelMap();   // item mapping view, filter slot 3

constexpr int kSourceFilterSlot = 10;
constexpr int kMappingFilterSlot = 3;

} // namespace templates
