#pragma once

#include "db/SqlParam.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

// The named parameters of a statement template. A ":name" in the template is always bound,
// never pasted into the text.
class QueryParams {
public:
    void set(const QString& name, const QString& value);

    // The template as one text: every line followed by a line break.
    static QString text(const QStringList& lines);
    // The template as the bytes sent, its ":name" parameters numbered, and the bound values in
    // their order (an unset name is NULL). Raises EEncodingError before anything is sent.
    QByteArray bind(const QStringList& lines, std::vector<SqlParam>& values) const;

private:
    std::vector<std::pair<QString, QString>> values_;
};
