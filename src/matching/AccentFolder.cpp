/*
 * Folds text so that case and accent variants of a name come out alike. The constructor runs
 * foldSlow on single characters below kCachedLimit and keeps the short results in table_; appendTo
 * copies from there and calls foldSlow for the rest. The put overloads let that one template write
 * to both kinds of output string.
 */
#include "matching/AccentFolder.h"

namespace {

bool isMark(QChar c)
{
    const QChar::Category cat = c.category();
    return cat == QChar::Mark_NonSpacing || cat == QChar::Mark_SpacingCombining || cat == QChar::Mark_Enclosing;
}

QString foldSlow(QStringView text)
{
    // Decomposition separates a letter from its accent: U+00C1 (Á) becomes A and U+0301, the mark
    // is dropped and case folding leaves a. A letter without a decomposition, such as U+0142 (ł),
    // keeps its form.
    const QString decomposed = text.toString().normalized(QString::NormalizationForm_KD);
    QString out;
    out.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        if (!isMark(c)) out.append(c);
    }
    return out.toCaseFolded();
}

} // namespace

const AccentFolder& AccentFolder::instance()
{
    // Built by the first caller; C++ makes concurrent first calls wait for it, and the table is
    // only read afterwards.
    static const AccentFolder folder;
    return folder;
}

AccentFolder::AccentFolder() : table_(kCachedLimit)
{
    for (char16_t c = 0; c < kCachedLimit; ++c) {
        if (QChar(c).isSurrogate()) continue;
        const QChar ch(c);
        const QString folded = foldSlow(QStringView(&ch, 1));
        // Longer results do not fit Entry::chars and stay uncached, so appendTo computes them each
        // time; U+2057, for example, decomposes into four primes.
        if (folded.size() > 3) continue;
        Entry& e = table_[c];
        for (qsizetype i = 0; i < folded.size(); ++i) e.chars[i] = folded.at(i).unicode();
        e.size = static_cast<unsigned char>(folded.size());
        // Needed besides size, because a combining mark on its own folds to nothing: size 0 with
        // cached set is a valid answer.
        e.cached = true;
    }
}

namespace {

void put(QString& out, char16_t c)
{
    out.append(QChar(c));
}

void put(std::u16string& out, char16_t c)
{
    out.push_back(c);
}

void put(QString& out, const QString& text)
{
    out.append(text);
}

void put(std::u16string& out, const QString& text)
{
    out.append(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size()));
}

} // namespace

template <typename Out>
void AccentFolder::appendTo(QStringView text, Out& out) const
{
    qsizetype i = 0;
    while (i < text.size()) {
        const char16_t c = text.at(i).unicode();
        if (c < kCachedLimit && table_[c].cached) {
            const Entry& e = table_[c];
            for (unsigned char k = 0; k < e.size; ++k) put(out, e.chars[k]);
            ++i;
            continue;
        }
        // Outside the kept range (or a surrogate pair): ask Qt for this character.
        const qsizetype len = (QChar::isHighSurrogate(c) && i + 1 < text.size()) ? 2 : 1;
        // A high surrogate at the very end has no partner and is folded alone.
        put(out, foldSlow(text.mid(i, len)));
        i += len;
    }
}

void AccentFolder::append(QStringView text, QString& out) const
{
    appendTo(text, out);
}

void AccentFolder::append(QStringView text, std::u16string& out) const
{
    appendTo(text, out);
}

QString AccentFolder::fold(QStringView text) const
{
    QString out;
    out.reserve(text.size());
    append(text, out);
    return out;
}
