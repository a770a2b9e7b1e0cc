#pragma once

#include "db/SqlExecutor.h"
#include "db/TableCatalog.h"

#include <QString>
#include <QtGlobal>

// One database session as the parts that write on it see it (a list's row writer, a
// transaction guard): statements, whether a transaction is open, which session it is, and
// the shapes of its tables. The connection implements it.
class SqlSession : public SqlExecutor {
public:
    virtual bool Connected() const = 0;
    virtual bool inTransaction() const = 0;
    // A new value after every new session: a transaction knows it is gone when the session it
    // began on is no longer the current one.
    virtual quint64 sessionId() const = 0;
    // A table's columns and primary key as the catalog describes them; oid 0: no such table.
    virtual TableCatalog::TableShape tableShape(const QString& table) = 0;
    // A transaction guard marks the session its work belongs to; while it is alive no
    // statement may run on a later session (its transaction is gone).
    virtual void pushGuardSession(quint64 session) = 0;
    virtual void popGuardSession() = 0;

protected:
    ~SqlSession() = default;
};
