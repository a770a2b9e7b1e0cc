#include "db/SqlValues.h"

namespace sqlvalue {

QByteArray bytea(const QByteArray& bytes)
{
    return QByteArrayLiteral("\\x") + bytes.toHex();
}

QByteArray array(const std::vector<SqlParam>& elements)
{
    QByteArray out = "{";
    for (size_t i = 0; i < elements.size(); ++i) {
        if (i) out += ',';
        if (!elements[i]) {
            out += "NULL";
            continue;
        }
        // Quoted, so that no element is read as NULL or split at a comma; a quote and a
        // backslash are escaped inside the quotes.
        out += '"';
        for (const char c : *elements[i]) {
            if (c == '"' || c == '\\') out += '\\';
            out += c;
        }
        out += '"';
    }
    return out + '}';
}

QByteArray intArray(const std::vector<int>& values)
{
    QByteArray out = "{";
    for (size_t i = 0; i < values.size(); ++i) {
        if (i) out += ',';
        out += QByteArray::number(values[i]);
    }
    return out + '}';
}

QByteArray byteaArray(const std::vector<SqlParam>& bytes)
{
    std::vector<SqlParam> hex;
    hex.reserve(bytes.size());
    for (const SqlParam& b : bytes) hex.push_back(b ? SqlParam(bytea(*b)) : std::nullopt);
    return array(hex);
}

} // namespace sqlvalue
