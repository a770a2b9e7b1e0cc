#pragma once

#include <QByteArray>
#include <QChar>
#include <QString>
#include <QStringView>

// Strict conversion between the user interface's Unicode text and the
// Windows-1250 bytes that travel over the database connection.
//
// Nothing is replaced silently on the way out: a character that Windows-1250
// cannot hold is refused. On the way in, a byte that Windows-1250 leaves
// undefined (0x81, 0x83, 0x88, 0x90, 0x98) is refused by decode and shown as
// U+FFFD by decodeLossy. Refusals raise EEncodingError naming the character or byte.
//
// The conversion tables are built once, on first use, from the C library's
// own Windows-1250 converter; afterwards every call is a plain table lookup.
namespace win1250 {

// Throws EEncodingError for the first character that has no Windows-1250 byte.
// U+0000 is refused as well: the database client cannot send it inside text.
QByteArray encode(QStringView text);

// Throws EEncodingError for the first byte that Windows-1250 does not define.
QString decode(const char* data, qsizetype size);

// As decode, but a byte that Windows-1250 does not define becomes U+FFFD (the replacement
// character) instead of an error: for showing stored text, which must never fail.
QString decodeLossy(const char* data, qsizetype size);

// True when the character has a Windows-1250 byte (U+0000 has none here).
bool canEncode(QChar c);

} // namespace win1250
