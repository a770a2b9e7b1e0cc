#pragma once

#include <QString>
#include <utility>
#include <vector>

class SqlExecutor;

// Tables' columns and primary keys as the server's catalog describes them, asked once per
// session and table through the executor it is given.
class TableCatalog {
public:
    struct TableColumn {
        int number = 0;
        QString name;
        bool key = false;
    };
    struct TableShape {
        unsigned oid = 0; // 0: no such table
        std::vector<TableColumn> columns;
    };

    explicit TableCatalog(SqlExecutor& executor) : executor_(executor) {}

    TableShape shape(const QString& table);
    void clear() { cache_.clear(); } // a new session: the tables may have changed

private:
    SqlExecutor& executor_;
    std::vector<std::pair<QString, TableShape>> cache_;
};
