#pragma once

#include <QString>
#include <utility>
#include <vector>

class TZConnection;

// Tables' columns and primary keys as the server's catalog describes them, asked once per
// session and table.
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

    TableShape shape(TZConnection& connection, const QString& table);
    void clear() { cache_.clear(); } // a new session: the tables may have changed

private:
    std::vector<std::pair<QString, TableShape>> cache_;
};
