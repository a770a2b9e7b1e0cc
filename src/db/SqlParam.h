#pragma once

#include <QByteArray>
#include <optional>
#include <vector>

// One bound parameter value as the server receives it (Windows-1250 text), or NULL.
using SqlParam = std::optional<QByteArray>;

// A statement exactly as it was sent, with its parameter values.
struct SentStatement {
    QByteArray text;
    std::vector<SqlParam> params;
};
