#pragma once

#include <QtGlobal>

class SqlSession;

// Whether the database holds one table, asked once per session: the answer is kept for the
// session that asked, unless that session had no id (0).
class TableCheck {
public:
    explicit TableCheck(const char* table) : table_(table) {}

    bool exists(SqlSession& session);

private:
    const char* table_;
    quint64 checkedSession_ = 0;
    bool exists_ = false;
};
