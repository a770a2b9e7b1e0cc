#include "db/Win1250.h"

#include "db/Errors.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <iconv.h>

namespace win1250 {
namespace {

// Marks a byte without a character; U+FFFF is a non-character, never a table value.
constexpr char16_t kUndefined = 0xFFFF;
// Shown for a byte without a character.
constexpr char16_t kReplacement = 0xFFFD;

struct Tables {
    std::array<char16_t, 256> toUnicode{};
    // The Windows-1250 byte of each UTF-16 code unit; 0 means "cannot be encoded"
    // (byte 0 is never handed out, so U+0000 counts as not encodable too).
    std::array<std::uint8_t, 0x10000> fromUnicode{};
};

class IconvHandle {
public:
    IconvHandle()
    {
        // glibc knows the code page under both names; take whichever is installed.
        for (const char* name : {"WINDOWS-1250", "CP1250"}) {
            cd_ = iconv_open("UTF-32LE", name);
            if (cd_ != invalid()) return;
        }
        throw EEncodingError(QStringLiteral("A Windows-1250 átalakítás ezen a gépen nem érhető el (%1).")
                                 .arg(QString::fromLocal8Bit(std::strerror(errno))));
    }
    ~IconvHandle() { iconv_close(cd_); }
    IconvHandle(const IconvHandle&) = delete;
    IconvHandle& operator=(const IconvHandle&) = delete;

    // The code point of one Windows-1250 byte, or kUndefined when the converter
    // refuses the byte or converts it only approximately.
    char16_t convert(unsigned char byte)
    {
        iconv(cd_, nullptr, nullptr, nullptr, nullptr); // back to the initial state
        char in[1] = {static_cast<char>(byte)};
        unsigned char out[16] = {};
        char* inPtr = in;
        char* outPtr = reinterpret_cast<char*>(out);
        std::size_t inLeft = 1;
        std::size_t outLeft = sizeof out;
        const std::size_t result = iconv(cd_, &inPtr, &inLeft, &outPtr, &outLeft);
        if (result != 0 || inLeft != 0 || sizeof out - outLeft != 4)
            return kUndefined; // (size_t)-1: refused; > 0: irreversible, i.e. not strict
        const std::uint32_t cp = std::uint32_t(out[0]) | std::uint32_t(out[1]) << 8 | std::uint32_t(out[2]) << 16 |
                                 std::uint32_t(out[3]) << 24;
        if (cp >= 0xFFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return kUndefined;
        return static_cast<char16_t>(cp);
    }

private:
    static iconv_t invalid() { return reinterpret_cast<iconv_t>(-1); }
    iconv_t cd_ = invalid();
};

Tables buildTables()
{
    Tables t;
    t.toUnicode.fill(kUndefined);
    IconvHandle converter;
    for (int b = 0; b < 256; ++b) {
        const char16_t u = converter.convert(static_cast<unsigned char>(b));
        t.toUnicode[b] = u;
        if (u != kUndefined && b != 0 && t.fromUnicode[u] == 0) t.fromUnicode[u] = static_cast<std::uint8_t>(b);
    }
    return t;
}

const Tables& tables()
{
    // Built once; C++ guarantees that concurrent first calls wait for one another.
    // Should the build throw, the next call tries again.
    static const Tables instance = buildTables();
    return instance;
}

QString hexCodePoint(char32_t cp)
{
    return QString::number(std::uint32_t(cp), 16).toUpper().rightJustified(4, u'0');
}

[[noreturn]] void refuseCharacter(char32_t cp)
{
    // Invisible characters (controls, format characters, lone surrogates, ...)
    // are named by their code point only.
    if (QChar::isPrint(cp)) {
        throw EEncodingError(QStringLiteral("A(z) \u201E%1\u201D (U+%2) karakter nem tárolható az adatbázis "
                                            "Windows-1250 kódolású szövegében.")
                                 .arg(QString::fromUcs4(&cp, 1), hexCodePoint(cp)));
    }
    throw EEncodingError(QStringLiteral("Az U+%1 karakter nem tárolható az adatbázis "
                                        "Windows-1250 kódolású szövegében.")
                             .arg(hexCodePoint(cp)));
}

[[noreturn]] void refuseByte(unsigned char byte)
{
    throw EEncodingError(QStringLiteral("Az adatbázisból érkezett 0x%1 bájt a Windows-1250 kódlapban nem definiált.")
                             .arg(QString::number(byte, 16).toUpper().rightJustified(2, u'0')));
}

// The whole code point at position i: a surrogate pair counts as one character.
char32_t codePointAt(const char16_t* s, qsizetype i, qsizetype size)
{
    const char16_t u = s[i];
    if (QChar::isHighSurrogate(u) && i + 1 < size && QChar::isLowSurrogate(s[i + 1]))
        return QChar::surrogateToUcs4(u, s[i + 1]);
    return u;
}

} // namespace

QByteArray encode(QStringView text)
{
    const Tables& t = tables();
    const qsizetype size = text.size();
    const char16_t* s = text.utf16();
    QByteArray out(size, Qt::Uninitialized);
    char* d = out.data();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t u = s[i];
        if (u - 1u < 0x7Fu) { // U+0001..U+007F: the same byte
            d[i] = static_cast<char>(u);
            continue;
        }
        const std::uint8_t b = t.fromUnicode[u];
        if (b == 0) refuseCharacter(codePointAt(s, i, size));
        d[i] = static_cast<char>(b);
    }
    return out;
}

namespace {

// Undefined bytes are refused (strict) or shown as U+FFFD.
QString decodeBytes(const char* data, qsizetype size, bool strict)
{
    if (size <= 0) return QString(0, Qt::Uninitialized); // empty, not null
    const auto& map = tables().toUnicode;
    QString out(size, Qt::Uninitialized);
    char16_t* d = reinterpret_cast<char16_t*>(out.data());
    const auto* s = reinterpret_cast<const unsigned char*>(data);
    const auto one = [&](unsigned char byte) -> char16_t {
        const char16_t u = map[byte];
        if (u != kUndefined) return u;
        if (strict) refuseByte(byte);
        return kReplacement;
    };
    qsizetype i = 0;
    // Eight bytes at a time: a word without high bits is plain ASCII and is widened directly.
    for (; size - i >= 8; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, s + i, sizeof word);
        if ((word & 0x8080808080808080ULL) == 0) {
            for (int k = 0; k < 8; ++k) d[i + k] = s[i + k];
            continue;
        }
        for (int k = 0; k < 8; ++k) d[i + k] = one(s[i + k]);
    }
    for (; i < size; ++i) d[i] = one(s[i]);
    return out;
}

} // namespace

QString decode(const char* data, qsizetype size)
{
    return decodeBytes(data, size, true);
}

QString decodeLossy(const char* data, qsizetype size)
{
    return decodeBytes(data, size, false);
}

bool canEncode(QChar c)
{
    return tables().fromUnicode[c.unicode()] != 0;
}

} // namespace win1250
