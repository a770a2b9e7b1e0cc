#pragma once

#include "db/SqlParam.h"

#include <QByteArray>
#include <vector>

// Values as one bound parameter takes them, in the server's text form: a bytea, and a
// PostgreSQL array of any element type (int[], bytea[], text[], tid[]). Nothing is pasted into
// a statement's text.
namespace sqlvalue {

// Bytes as a bytea value ("\x" and their hexadecimal digits).
QByteArray bytea(const QByteArray& bytes);
// An array of elements in their text form, each quoted; nullopt is NULL.
QByteArray array(const std::vector<SqlParam>& elements);
// An int[] value.
QByteArray intArray(const std::vector<int>& values);
// A bytea[] value of the bytes themselves; nullopt is NULL.
QByteArray byteaArray(const std::vector<SqlParam>& bytes);

} // namespace sqlvalue
