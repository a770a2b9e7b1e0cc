#pragma once

#include <QByteArray>
#include <QString>
#include <memory>

struct pg_result;

// A finished statement's result, shared between a dataset and whoever reads it.
// Values stay as the server sent them (Windows-1250 text) until they are asked for.
class ResultSet {
public:
    ResultSet() = default;
    explicit ResultSet(pg_result* adopted);

    bool isNull() const { return !res_; }
    int rows() const;
    int columns() const;
    QString columnName(int col) const;  // decoded
    unsigned columnType(int col) const; // server type oid
    // The table (oid) and its column number that a result column reads; 0 for a computed column.
    unsigned columnTable(int col) const;
    int columnTableColumn(int col) const;
    bool valueIsNull(int row, int col) const;
    const char* rawValue(int row, int col) const;
    int rawLength(int row, int col) const;
    long long affectedRows() const;
    size_t memorySize() const;

private:
    std::shared_ptr<pg_result> res_;
};
