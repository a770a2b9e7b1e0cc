#include "db/Errors.h"
#include "db/Win1250.h"
#include "support/ErrorOf.h"

#include <gtest/gtest.h>

#include <QSet>

namespace {

// The round trips leave these five bytes out, and the decoding test at the end expects an error
// for each of them.
const QList<unsigned char> kUndefinedBytes = {0x81, 0x83, 0x88, 0x90, 0x98};

QString decodeBytes(const QByteArray& bytes)
{
    return win1250::decode(bytes.constData(), bytes.size());
}

TEST(Win1250, EveryDefinedByteRoundTrips)
{
    QSet<char16_t> seen;
    // Starts at 1 because U+0000 can't be encoded. Of the 255 values, 250 remain after the
    // undefined ones are skipped.
    for (int b = 0x01; b <= 0xFF; ++b) {
        if (kUndefinedBytes.contains(static_cast<unsigned char>(b))) continue;
        SCOPED_TRACE(testing::Message() << "byte 0x" << std::hex << b);
        const QByteArray byte(1, static_cast<char>(b));
        const QString text = decodeBytes(byte);
        // Stops the test before text[0] is read from an empty string.
        ASSERT_EQ(text.size(), 1);
        EXPECT_FALSE(seen.contains(text[0].unicode())) << "two bytes give the same character";
        seen.insert(text[0].unicode());
        EXPECT_TRUE(win1250::canEncode(text[0]));
        EXPECT_EQ(win1250::encode(text), byte);
        if (b < 0x80) {
            EXPECT_EQ(text[0].unicode(), b) << "ASCII must stay ASCII";
        }
    }
}

TEST(Win1250, AllDefinedBytesInOneTextRoundTrip)
{
    // Long enough for both the word-at-a-time part and the tail of the decoder.
    QByteArray all;
    for (int b = 0x01; b <= 0xFF; ++b)
        if (!kUndefinedBytes.contains(static_cast<unsigned char>(b))) all.append(static_cast<char>(b));
    // The shift moves each byte through the eight positions of a word. The 250 bytes are 31 words
    // and 2 left over, so the shifts 0 to 7 give tails of 2, 3, 4, 5, 6, 7, 0 and 1 bytes.
    for (int shift = 0; shift < 8; ++shift) {
        const QByteArray bytes = QByteArray(shift, 'x') + all;
        EXPECT_EQ(win1250::encode(decodeBytes(bytes)), bytes) << "shift " << shift;
    }
}

struct KnownByte {
    unsigned char byte;
    char16_t unicode;
};

// The byte is printed in decimal and the character in hex: 0xF5 with ő reads "byte 245 <-> U+151".
void PrintTo(const KnownByte& k, std::ostream* os)
{
    *os << "byte " << int(k.byte) << " <-> U+" << std::hex << int(k.unicode);
}

class Win1250KnownByte : public testing::TestWithParam<KnownByte> {};

// Compares with fixed pairs, because an encoder and a decoder that share the same wrong mapping
// would still pass a round trip.
TEST_P(Win1250KnownByte, MapsBothWays)
{
    const KnownByte k = GetParam();
    const QByteArray byte(1, static_cast<char>(k.byte));
    EXPECT_EQ(decodeBytes(byte), QString(QChar(k.unicode)));
    EXPECT_EQ(win1250::encode(QString(QChar(k.unicode))), byte);
}

INSTANTIATE_TEST_SUITE_P(
    Letters, Win1250KnownByte,
    testing::Values(KnownByte{0xF5, u'ő'}, KnownByte{0xFB, u'ű'}, KnownByte{0xD5, u'Ő'}, KnownByte{0xDB, u'Ű'},
                    KnownByte{0xE1, u'á'}, KnownByte{0xE9, u'é'}, KnownByte{0xF6, u'ö'}, KnownByte{0xFC, u'ü'},
                    KnownByte{0x80, u'€'}, KnownByte{0x8A, u'Š'}, KnownByte{0x9A, u'š'}, KnownByte{0xA0, u'\u00A0'},
                    KnownByte{0xFF, u'\u02D9'}),
    [](const testing::TestParamInfo<KnownByte>& info) {
        // Test names may hold letters, digits and underscores, so the pair is spelled in padded
        // hex: 0xF5 with ő becomes "ByteF5ToU0151".
        const auto hex = [](int value, int digits) {
            return QStringLiteral("%1").arg(value, digits, 16, QLatin1Char('0')).toUpper();
        };
        return QStringLiteral("Byte%1ToU%2").arg(hex(info.param.byte, 2), hex(info.param.unicode, 4)).toStdString();
    });

TEST(Win1250, HungarianTextRoundTrips)
{
    const QString text = QStringLiteral("Árvíztűrő tükörfúrógép ÁRVÍZTŰRŐ TÜKÖRFÚRÓGÉP ő ű Ő Ű");
    const QByteArray bytes = win1250::encode(text);
    // One byte per character; the accented letters are single composed characters here.
    EXPECT_EQ(bytes.size(), text.size());
    EXPECT_TRUE(bytes.contains('\xF5'));
    EXPECT_TRUE(bytes.contains('\xFB'));
    EXPECT_TRUE(bytes.contains('\xD5'));
    EXPECT_TRUE(bytes.contains('\xDB'));
    EXPECT_EQ(decodeBytes(bytes), text);
}

TEST(Win1250, LatinOneLookAlikesOfHungarianLettersAreRefused)
{
    // õ and û sit where Windows-1250 has ő and ű; a Latin-1 encoder would mix them up.
    EXPECT_FALSE(win1250::canEncode(QChar(u'õ')));
    EXPECT_FALSE(win1250::canEncode(QChar(u'û')));
    EXPECT_THROW(win1250::encode(u"õ"), EEncodingError);
}

// The name becomes part of the test's name, so it must be unique and free of spaces and
// punctuation.
struct Refusal {
    const char* name;
    QString text;
    QString expectedMessage;
};

void PrintTo(const Refusal& r, std::ostream* os)
{
    *os << r.name;
}

class Win1250Refusal : public testing::TestWithParam<Refusal> {};

// The whole message is compared, so it must name the first misfit and no later one: in "ab"
// followed by U+00F1 and U+0416, that is U+00F1.
TEST_P(Win1250Refusal, NamesTheFirstCharacterThatDoesNotFit)
{
    const Refusal& r = GetParam();
    EXPECT_EQ(testsupport::errorOf<EEncodingError>([&] { win1250::encode(r.text); }), r.expectedMessage);
}

INSTANTIATE_TEST_SUITE_P(
    Characters, Win1250Refusal,
    testing::Values(Refusal{"Cyrillic", QStringLiteral("Kovács Жанна"),
                            QStringLiteral("A(z) \u201EЖ\u201D (U+0416) karakter nem tárolható az adatbázis "
                                           "Windows-1250 kódolású szövegében.")},
                    Refusal{"FirstOfSeveral", QStringLiteral("ab\u00F1\u0416"),
                            QStringLiteral("A(z) \u201Eñ\u201D (U+00F1) karakter nem tárolható az adatbázis "
                                           "Windows-1250 kódolású szövegében.")},
                    Refusal{"Emoji", QStringLiteral("Szép 😀 nap"),
                            QStringLiteral("A(z) \u201E😀\u201D (U+1F600) karakter nem tárolható az adatbázis "
                                           "Windows-1250 kódolású szövegében.")},
                    Refusal{"Nul", QString::fromUtf16(u"ab\0cd", 5),
                            QStringLiteral("Az U+0000 karakter nem tárolható az adatbázis "
                                           "Windows-1250 kódolású szövegében.")},
                    Refusal{"LoneSurrogate", QString::fromUtf16(u"x\xD83Dy", 3),
                            QStringLiteral("Az U+D83D karakter nem tárolható az adatbázis "
                                           "Windows-1250 kódolású szövegében.")}),
    [](const testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

TEST(Win1250, CanEncode)
{
    EXPECT_TRUE(win1250::canEncode(QChar(u'a')));
    EXPECT_TRUE(win1250::canEncode(QChar(u'ő')));
    EXPECT_FALSE(win1250::canEncode(QChar(u'Ж')));
    EXPECT_FALSE(win1250::canEncode(QChar(u'\0')));
    EXPECT_FALSE(win1250::canEncode(QChar(u'\uFFFF')));
    // A QChar is one UTF-16 unit, so half of a surrogate pair has to be refused by itself.
    EXPECT_FALSE(win1250::canEncode(QChar(0xD83D)));
}

TEST(Win1250, UndefinedBytesAreRefusedOnDecode)
{
    for (unsigned char b : kUndefinedBytes) {
        const QString expected =
            QString::fromUtf8("Az adatbázisból érkezett 0x%1 bájt a Windows-1250 kódlapban nem definiált.")
                .arg(QString::asprintf("%02X", b));
        // Alone, inside an eight-byte word, and in the tail after the words.
        for (const QByteArray& bytes : {QByteArray(1, char(b)), QByteArray("abc") + char(b) + QByteArray("defghijk"),
                                        QByteArray(16, 'a') + QByteArray("\xE1\xE9") + char(b)}) {
            SCOPED_TRACE(bytes.toHex().toStdString());
            EXPECT_EQ(testsupport::errorOf<EEncodingError>([&] { decodeBytes(bytes); }), expected);
        }
    }
}

TEST(Win1250, EmptyText)
{
    EXPECT_TRUE(win1250::encode(QStringView()).isEmpty());
    // QString tells null from empty: no bytes, even from a null pointer, must decode to an empty
    // string that is not null.
    const QString decoded = win1250::decode(nullptr, 0);
    EXPECT_TRUE(decoded.isEmpty());
    EXPECT_FALSE(decoded.isNull());
}

TEST(Win1250, LongAsciiText)
{
    QByteArray bytes;
    bytes.reserve(1'000'003);
    // Runs through the 95 characters from 0x20 to 0x7E. The length is 125,000 words of eight bytes
    // and 3 more, so the tail is used as well.
    for (int i = 0; i < 1'000'003; ++i) bytes.append(static_cast<char>(0x20 + i % 0x5F));
    const QString text = decodeBytes(bytes);
    // For ASCII, Latin-1 gives the same characters, which makes Qt's own decoder an independent
    // reference.
    EXPECT_EQ(text, QString::fromLatin1(bytes));
    EXPECT_EQ(win1250::encode(text), bytes);
}

TEST(Win1250, LongMixedTextRoundTrips)
{
    QString text;
    // Two plain ASCII pieces, 36 characters, follow each piece with ő and Ő, so the converter has
    // to change between plain and accented stretches thousands of times.
    for (int i = 0; i < 10'000; ++i)
        text += (i % 3 == 0) ? QStringLiteral("Győr Ősz ") : QStringLiteral("Debrecen utca 12, ");
    EXPECT_EQ(decodeBytes(win1250::encode(text)), text);
}

} // namespace
