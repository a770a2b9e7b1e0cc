/*
 * Holds parameter values by name and turns a template into numbered SQL with a matching value
 * list.
 */
#include "db/QueryParams.h"

#include "db/SqlText.h"
#include "db/Win1250.h"

#include <algorithm>

void QueryParams::set(const QString& name, const QString& value)
{
    // Names compare case-sensitively; setting one again replaces its value.
    for (auto& [n, v] : values_)
        if (n == name) {
            v = value;
            return;
        }
    values_.emplace_back(name, value);
}

QString QueryParams::text(const QStringList& lines)
{
    QString s;
    for (const QString& line : lines) {
        s += line;
        s += u'\n';
    }
    return s;
}

QByteArray QueryParams::bind(const QStringList& lines, std::vector<SqlParam>& values) const
{
    QString numbered;
    const auto names = sqltext::numberParameters(text(lines), numbered);
    values.clear();
    for (const QString& name : names) {
        // Values follow the order of names, not the order of the set calls, because the server
        // matches them by position.
        auto it = std::find_if(values_.begin(), values_.end(), [&](const auto& p) { return p.first == name; });
        values.push_back(it == values_.end() ? std::nullopt : SqlParam(win1250::encode(it->second)));
    }
    return win1250::encode(numbered);
}
