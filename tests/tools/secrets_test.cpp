// No file of the repository holds the installation's database password. The test
// knows only the password's SHA-256 digest and its length, never the password.

#include "support/SourceTree.h"

#include <QCryptographicHash>
#include <QFile>

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// SHA-256 of the installation's password (26 characters).
constexpr char kInstallationPasswordSha256[] = "1e70b5b19aa502adb8d2c977e906dd203695380900c9dfc73c013d5a86239ed4";
constexpr qsizetype kInstallationPasswordLength = 26;

bool isWordByte(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// Every word of the text (letters, digits, "_") and every stretch of a longer word as long
// as the password: the password is found standing alone and inside a longer word.
QList<QByteArray> candidates(const QByteArray& text)
{
    QList<QByteArray> out;
    qsizetype start = -1;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        const bool word = i < text.size() && isWordByte(text[i]);
        if (word && start < 0) start = i;
        if (word || start < 0) continue;
        const QByteArray w = text.mid(start, i - start);
        start = -1;
        if (w.size() < kInstallationPasswordLength) continue;
        if (w.size() == kInstallationPasswordLength) {
            out << w;
            continue;
        }
        for (qsizetype at = 0; at + kInstallationPasswordLength <= w.size(); ++at)
            out << w.mid(at, kInstallationPasswordLength);
    }
    return out;
}

bool holdsPassword(const QByteArray& text)
{
    for (const QByteArray& c : candidates(text))
        if (QCryptographicHash::hash(c, QCryptographicHash::Sha256).toHex() == kInstallationPasswordSha256) return true;
    return false;
}

} // namespace

TEST(Secrets, TheCheckFindsThePasswordAloneAndInsideLongerWords)
{
    // A stand-in with the same length and digest check proves the scanner sees such words:
    // the digest of a known word of that length is found where the word stands.
    const QByteArray standIn(kInstallationPasswordLength, 'x');
    const QByteArray digest = QCryptographicHash::hash(standIn, QCryptographicHash::Sha256).toHex();
    const auto found = [&](const QByteArray& text) {
        for (const QByteArray& c : candidates(text))
            if (QCryptographicHash::hash(c, QCryptographicHash::Sha256).toHex() == digest) return true;
        return false;
    };
    EXPECT_TRUE(found("pw=\"" + standIn + "\";"));
    EXPECT_TRUE(found("${PW:-" + standIn + "}"));
    EXPECT_TRUE(found("prefix_" + standIn + "_suffix"));
    EXPECT_TRUE(found(standIn));
    EXPECT_FALSE(found(standIn.left(kInstallationPasswordLength - 1)));
    EXPECT_FALSE(found("x x x"));
}

TEST(Secrets, NoTrackedFileHoldsTheInstallationsPassword)
{
    const QStringList files = trackedFiles();
    ASSERT_FALSE(files.isEmpty());
    for (const QString& path : files) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) continue; // a tracked file deleted in the working tree
        EXPECT_FALSE(holdsPassword(f.readAll())) << "the installation's password is in " << path.toStdString();
    }
}
