#pragma once

#include <QString>

#include <ostream>

// GoogleTest shows QString values (in failed expectations and as test parameters) as quoted
// UTF-8 text instead of raw bytes. Found by argument-dependent lookup: QString lives in the
// global namespace.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}
