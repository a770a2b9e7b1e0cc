/*
 * Examines and rewrites SQL by walking its characters, without parsing it. The public functions
 * except quoteIdentifier() run on scan(), which hands a callback the indexes to look at until the
 * callback returns false. Where only the top level matters, the callback counts parentheses and
 * uses keywordAt() to find whole words. Indexes refer to the untouched input; a rewrite goes into
 * a new string.
 */
#include "db/SqlText.h"

#include <QRegularExpression>
#include <algorithm>

namespace sqltext {
namespace {

bool isIdentChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

// Calls visit(i) for every character index outside quotes and comments.
template <class F>
void scan(const QString& s, F&& visit)
{
    const qsizetype n = s.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = s[i];
        if (c == u'\'' || c == u'"') {
            for (++i; i < n; ++i) {
                if (s[i] == c) {
                    // A doubled quote belongs to the text: in 'it''s' the scan goes on to the last
                    // quote.
                    if (i + 1 < n && s[i + 1] == c) {
                        ++i;
                        continue;
                    }
                    break;
                }
            }
            continue;
        }
        if (c == u'-' && i + 1 < n && s[i + 1] == u'-') {
            while (i < n && s[i] != u'\n') ++i;
            continue;
        }
        if (c == u'/' && i + 1 < n && s[i + 1] == u'*') {
            i += 2;
            while (i + 1 < n && !(s[i] == u'*' && s[i + 1] == u'/')) ++i;
            // This step and the loop's own ++i pass the two closing characters of the comment.
            ++i;
            continue;
        }
        if (!visit(i)) return;
    }
}

bool keywordAt(const QString& s, qsizetype i, QLatin1StringView word)
{
    // The characters on both sides must not belong to an identifier, so neither valid_from nor
    // from_date counts as FROM.
    if (i > 0 && isIdentChar(s[i - 1])) return false;
    if (s.mid(i, word.size()).compare(word, Qt::CaseInsensitive) != 0) return false;
    const qsizetype end = i + word.size();
    return end >= s.size() || !isIdentChar(s[end]);
}

} // namespace

std::vector<QString> numberParameters(const QString& sql, QString& out)
{
    std::vector<QString> names;
    out.clear();
    out.reserve(sql.size());
    // Input before this index is already dealt with, so the text between two parameters is copied
    // in one piece. From ":a + :b + :a" out becomes "$1 + $2 + $1", and names holds a and b.
    qsizetype copied = 0;
    scan(sql, [&](qsizetype i) {
        if (i < copied) return true; // inside a replaced name
        if (sql[i] != u':') return true;
        // Both colons are copied at once, which puts the second one below copied, where it cannot
        // start a name: x::int stays as it is.
        if (i + 1 < sql.size() && sql[i + 1] == u':') {
            out += sql.mid(copied, i + 2 - copied);
            copied = i + 2;
            return true;
        }
        if (i > 0 && sql[i - 1] == u':') return true;
        if (i + 1 >= sql.size() || !(sql[i + 1].isLetter() || sql[i + 1] == u'_')) return true;
        qsizetype j = i + 1;
        while (j < sql.size() && isIdentChar(sql[j])) ++j;
        const QString name = sql.mid(i + 1, j - i - 1);
        // The comparison is case-sensitive: :Id and :id get two numbers.
        auto it = std::find(names.begin(), names.end(), name);
        const qsizetype number =
            (it == names.end()) ? (names.push_back(name), qsizetype(names.size())) : (it - names.begin() + 1);
        out += sql.mid(copied, i - copied);
        out += u'$' + QString::number(number);
        copied = j;
        return true;
    });
    out += sql.mid(copied);
    return names;
}

QString firstFromTable(const QString& sql)
{
    static const QRegularExpression re(QStringLiteral("^\\s+([A-Za-z_][A-Za-z0-9_.]*)"));
    QString table;
    int depth = 0;
    scan(sql, [&](qsizetype i) {
        if (sql[i] == u'(')
            ++depth;
        else if (sql[i] == u')')
            --depth;
        if (depth != 0 || !keywordAt(sql, i, QLatin1StringView("FROM"))) return true;
        // The pattern wants white space and then an unquoted name. Before a quoted name or a
        // subselect the table stays empty, and the search ends at this FROM either way.
        const auto m = re.match(sql.mid(i + 4));
        if (m.hasMatch()) table = m.captured(1);
        return false;
    });
    return table;
}

bool selectsDistinct(const QString& sql)
{
    bool distinct = false;
    qsizetype listStart = -1; // first character after the top-level SELECT
    int depth = 0;
    scan(sql, [&](qsizetype i) {
        const QChar c = sql[i];
        if (c == u'(')
            ++depth;
        else if (c == u')')
            --depth;
        // The last test skips the remaining letters of SELECT itself; the next character that is
        // not a space then decides. A SELECT DISTINCT inside the parentheses of a WITH is passed
        // over by its depth.
        if (depth != 0 || c.isSpace() || i < listStart) return true;
        if (listStart >= 0) {
            distinct = keywordAt(sql, i, QLatin1StringView("DISTINCT"));
            return false;
        }
        if (keywordAt(sql, i, QLatin1StringView("SELECT"))) listStart = i + 6;
        return true;
    });
    return distinct;
}

std::optional<QString> insertBeforeFrom(const QString& sql, const QString& extra)
{
    std::optional<QString> result;
    int depth = 0;
    scan(sql, [&](qsizetype i) {
        if (sql[i] == u'(')
            ++depth;
        else if (sql[i] == u')')
            --depth;
        else if (depth == 0 && keywordAt(sql, i, QLatin1StringView("FROM"))) {
            // extra must bring its own comma: ", b" turns "SELECT a FROM t" into "SELECT a , b
            // FROM t".
            result = sql.left(i) + extra + u' ' + sql.mid(i);
            return false;
        }
        return true;
    });
    return result;
}

QString quoteIdentifier(const QString& name)
{
    QString q = name;
    // A quote inside the name is doubled, so a"b becomes "a""b".
    q.replace(u'"', QStringLiteral("\"\""));
    return u'"' + q + u'"';
}

} // namespace sqltext
