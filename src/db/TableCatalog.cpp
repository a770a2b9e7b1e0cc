#include "db/TableCatalog.h"

#include "db/SqlExecutor.h"
#include "db/Win1250.h"

TableCatalog::TableShape TableCatalog::shape(const QString& table)
{
    for (const auto& [name, shape] : cache_)
        if (name == table) return shape;
    TableShape shape;
    const ResultSet r = executor_.execute(
        QStringLiteral("SELECT c.oid, a.attnum, a.attname, "
                       "EXISTS (SELECT 1 FROM pg_index i WHERE i.indrelid = c.oid AND i.indisprimary "
                       "AND a.attnum = ANY (i.indkey)) "
                       "FROM pg_class c JOIN pg_attribute a ON a.attrelid = c.oid "
                       "WHERE c.oid = to_regclass($1) AND a.attnum > 0 AND NOT a.attisdropped ORDER BY a.attnum"),
        {win1250::encode(table)});
    for (int i = 0; i < r.rows(); ++i) {
        shape.oid = unsigned(r.integer(i, 0));
        shape.columns.push_back(TableColumn{int(r.integer(i, 1)), r.text(i, 2), r.boolean(i, 3)});
    }
    cache_.emplace_back(table, std::move(shape));
    return cache_.back().second;
}
