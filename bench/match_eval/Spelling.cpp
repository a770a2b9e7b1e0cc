/*
 * Damages text in the ways people and older systems do, one kind per method, for the set
 * generators to combine. Apart from withoutAccents(), the methods draw from the object's
 * generator, so results depend on the order of calls.
 */
#include "Spelling.h"

QString Spelling::withoutAccents(const QString& text)
{
    QString out;
    // Form D splits "ő" into "o" and a combining mark, which is then skipped; letters with no such
    // decomposition stay as they are.
    for (const QChar c : text.normalized(QString::NormalizationForm_D)) {
        if (!c.isMark()) out.append(c);
    }
    return out;
}

QString Spelling::latin1Damage(const QString& text)
{
    QString out = text;
    // Drawn once per call, so "Győző" becomes "Gyõzõ" or "Gyözö", never a mixture.
    const bool tilde = chance(50);
    out.replace(QChar(0x151), tilde ? QChar(0xf5) : QChar(0xf6)); // ő
    out.replace(QChar(0x150), tilde ? QChar(0xd5) : QChar(0xd6)); // Ő
    out.replace(QChar(0x171), tilde ? QChar(0xfb) : QChar(0xfc)); // ű
    out.replace(QChar(0x170), tilde ? QChar(0xdb) : QChar(0xdc)); // Ű
    return out;
}

QString Spelling::oneAccentLost(const QString& text)
{
    QList<qsizetype> accented;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i).unicode() > 127 && text.at(i).isLetter()) accented << i;
    }
    if (accented.isEmpty()) return text;
    const qsizetype at = accented.at(below(static_cast<int>(accented.size())));
    QString out = text;
    out.replace(at, 1, withoutAccents(text.mid(at, 1)));
    return out;
}

QString Spelling::typo(const QString& word)
{
    if (word.size() < 5) return word;
    static const QString rows[] = {QStringLiteral("qwertzuiopőú"), QStringLiteral("asdfghjkléáű"),
                                   QStringLiteral("yxcvbnm")};
    QString w = word;
    // The position runs from 1 to size - 2, so at + 1 is valid for the swap; five letters give 1
    // to 3.
    const int at = 1 + below(static_cast<int>(w.size()) - 2);
    switch (below(4)) {
    case 0: w.remove(at, 1); break;
    case 1: {
        const QChar c = w.at(at);
        w[at] = w.at(at + 1);
        w[at + 1] = c;
        break;
    }
    case 2: w.insert(at, w.at(at)); break;
    default: {
        const QChar c = w.at(at).toLower();
        for (const QString& row : rows) {
            const qsizetype k = row.indexOf(c);
            if (k >= 0) {
                // The key to the right is struck, or the left one at the end of a row: "m" becomes
                // "n". Characters in no row stay unchanged.
                const qsizetype n = k + 1 < row.size() ? k + 1 : k - 1;
                w[at] = w.at(at).isUpper() ? row.at(n).toUpper() : row.at(n);
                break;
            }
        }
        break;
    }
    }
    return w;
}

QString Spelling::cut(const QString& word)
{
    // From seven letters on, even five letters and the dot are shorter than the word.
    if (word.size() < 7) return word;
    return word.left(3 + below(3)) + u'.';
}

QString Spelling::anotherCase(const QString& text)
{
    switch (below(3)) {
    case 0: return text.toUpper();
    case 1: return text.toLower();
    default: return text;
    }
}
