/*
 * Ranks names by the cosine of their weighted character trigrams, using an inverted index. The
 * constructor numbers the trigrams, counts the names holding each, then stores weighted postings
 * and the length of each name's vector; top() weighs a query the same way and walks only the
 * postings of its trigrams. Both sides go through trigrams() and plain(), so query and indexed
 * names are cut alike.
 */
#include "matching/ReferenceRanker.h"

#include <algorithm>
#include <cmath>

namespace {

double tfWeight(int tf)
{
    return 1.0 + std::log(static_cast<double>(tf));
}

} // namespace

QString ReferenceRanker::plain(const QString& name)
{
    // The decomposition splits "é" into "e" and a combining mark, which the loop then drops.
    const QString decomposed = name.toLower().normalized(QString::NormalizationForm_KD);
    QString out(QStringLiteral(" "));
    for (const QChar c : decomposed) {
        if (c.isMark()) continue;
        if (c.isLetterOrNumber())
            out.append(c);
        else if (!out.endsWith(u' '))
            out.append(u' ');
    }
    // A name without letters or digits stays a single space, too short for a trigram.
    if (!out.endsWith(u' ')) out.append(u' ');
    return out;
}

QHash<QString, int> ReferenceRanker::trigrams(const QString& name)
{
    const QString p = plain(name);
    QHash<QString, int> grams;
    for (qsizetype i = 0; i + 3 <= p.size(); ++i) ++grams[p.mid(i, 3)];
    return grams;
}

ReferenceRanker::ReferenceRanker(const std::vector<QString>& names) : count_(names.size())
{
    // Counts are kept per name first because idf needs the document frequencies of the whole list.
    std::vector<std::vector<std::pair<std::uint32_t, int>>> perName(names.size());
    for (std::size_t r = 0; r < names.size(); ++r) {
        const QHash<QString, int> grams = trigrams(names[r]);
        for (auto g = grams.cbegin(); g != grams.cend(); ++g) {
            auto it = termOf_.constFind(g.key());
            if (it == termOf_.cend()) {
                it = termOf_.insert(g.key(), static_cast<std::uint32_t>(df_.size()));
                df_.push_back(0);
            }
            // Trigrams are distinct within a name's hash, so a name counts once here whatever its
            // tf.
            ++df_[*it];
            perName[r].emplace_back(*it, g.value());
        }
    }
    postings_.resize(df_.size());
    norms_.assign(names.size(), 0.0);
    for (std::size_t r = 0; r < names.size(); ++r) {
        for (const auto& [term, tf] : perName[r]) {
            const double w = tfWeight(tf) * idf(df_[term]);
            norms_[r] += w * w;
            postings_[term].push_back({static_cast<std::uint32_t>(r), static_cast<float>(w)});
        }
        norms_[r] = std::sqrt(norms_[r]);
    }
}

double ReferenceRanker::idf(std::size_t df) const
{
    // The added 1 keeps the weight positive even for a trigram found in every name: with N = 1 and
    // df = 1 it is ln(1/2) + 1, about 0.31.
    return std::log(static_cast<double>(count_) / static_cast<double>(1 + df)) + 1.0;
}

std::vector<std::size_t> ReferenceRanker::top(const QString& name, std::size_t k) const
{
    std::vector<double> dots(count_, 0.0);
    double queryNorm = 0.0;
    const QHash<QString, int> grams = trigrams(name);
    for (auto g = grams.cbegin(); g != grams.cend(); ++g) {
        const auto it = termOf_.constFind(g.key());
        // An unknown trigram matches nothing but still lengthens the query, which lowers every
        // cosine by the same factor and leaves the order as it was.
        const std::size_t df = it == termOf_.cend() ? 0 : df_[*it];
        const double w = tfWeight(g.value()) * idf(df);
        queryNorm += w * w;
        if (it == termOf_.cend()) continue;
        for (const Entry& e : postings_[*it]) dots[e.record] += w * e.weight;
    }
    queryNorm = std::sqrt(queryNorm);
    std::vector<std::pair<double, std::size_t>> scored;
    for (std::size_t r = 0; r < count_; ++r) {
        if (dots[r] > 0.0 && norms_[r] > 0.0) scored.emplace_back(dots[r] / (queryNorm * norms_[r]), r);
    }
    const std::size_t keep = std::min(k, scored.size());
    std::partial_sort(
        scored.begin(), scored.begin() + static_cast<std::ptrdiff_t>(keep), scored.end(),
        [](const auto& a, const auto& b) { return a.first != b.first ? a.first > b.first : a.second < b.second; });
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < keep; ++i) out.push_back(scored[i].second);
    return out;
}
