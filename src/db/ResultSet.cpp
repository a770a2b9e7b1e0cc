#include "db/ResultSet.h"

#include "db/PgHandles.h"
#include "db/Win1250.h"

#include <new>

ResultSet::ResultSet(pg_result* adopted) : res_(adopted, PgResultDeleter{}) {}

ResultSet ResultSet::made(const QStringList& columns, const std::vector<std::vector<SqlParam>>& rows)
{
    constexpr Oid kText = 25;
    PgResultPtr r(PQmakeEmptyPGresult(nullptr, PGRES_TUPLES_OK));
    std::vector<QByteArray> names;
    for (const QString& c : columns) names.push_back(win1250::encode(c));
    std::vector<PGresAttDesc> attributes;
    for (QByteArray& name : names) attributes.push_back({name.data(), 0, 0, 0, kText, -1, -1});
    if (!r || !PQsetResultAttrs(r.get(), int(attributes.size()), attributes.data())) throw std::bad_alloc();
    for (size_t row = 0; row < rows.size(); ++row)
        for (size_t col = 0; col < rows[row].size(); ++col) {
            const SqlParam& v = rows[row][col];
            // PQsetvalue copies the value; a NULL is a length of -1.
            if (!PQsetvalue(r.get(), int(row), int(col), v ? const_cast<char*>(v->constData()) : nullptr,
                            v ? int(v->size()) : -1))
                throw std::bad_alloc();
        }
    return ResultSet(r.release());
}

ResultSet::Kind ResultSet::kind() const
{
    switch (res_ ? PQresultStatus(res_.get()) : PGRES_FATAL_ERROR) {
    case PGRES_COMMAND_OK: return Kind::Command;
    case PGRES_TUPLES_OK: return Kind::Rows;
    case PGRES_EMPTY_QUERY: return Kind::EmptyQuery;
    case PGRES_FATAL_ERROR:
    case PGRES_BAD_RESPONSE:
    case PGRES_NONFATAL_ERROR: return Kind::Error;
    default: return Kind::Other;
    }
}

QString ResultSet::errorState() const
{
    return res_ ? QString::fromLatin1(PQresultErrorField(res_.get(), PG_DIAG_SQLSTATE)) : QString();
}

const char* ResultSet::errorMessage() const
{
    return PQresultErrorMessage(res_.get());
}

int ResultSet::rows() const
{
    return res_ ? PQntuples(res_.get()) : 0;
}
int ResultSet::columns() const
{
    return res_ ? PQnfields(res_.get()) : 0;
}

QString ResultSet::columnName(int col) const
{
    const char* name = PQfname(res_.get(), col);
    return win1250::decodeLossy(name, qsizetype(strlen(name)));
}

const char* ResultSet::rawColumnName(int col) const
{
    return PQfname(res_.get(), col);
}

int ResultSet::columnNumber(const char* name) const
{
    return PQfnumber(res_.get(), name);
}

unsigned ResultSet::columnType(int col) const
{
    return PQftype(res_.get(), col);
}

unsigned ResultSet::columnTable(int col) const
{
    return PQftable(res_.get(), col);
}

int ResultSet::columnTableColumn(int col) const
{
    return PQftablecol(res_.get(), col);
}

bool ResultSet::valueIsNull(int row, int col) const
{
    return PQgetisnull(res_.get(), row, col) != 0;
}

const char* ResultSet::rawValue(int row, int col) const
{
    return PQgetvalue(res_.get(), row, col);
}

int ResultSet::rawLength(int row, int col) const
{
    return PQgetlength(res_.get(), row, col);
}

long long ResultSet::integer(int row, int col) const
{
    // fromRawData wraps the server's bytes without copying them; text that is not a whole number
    // reads as 0.
    return valueIsNull(row, col) ? 0 : QByteArray::fromRawData(rawValue(row, col), rawLength(row, col)).toLongLong();
}

bool ResultSet::boolean(int row, int col) const
{
    return !valueIsNull(row, col) && rawValue(row, col)[0] == 't';
}

QString ResultSet::text(int row, int col) const
{
    // libpq hands out an empty string for NULL, so no null check is needed.
    return win1250::decodeLossy(rawValue(row, col), rawLength(row, col));
}

std::optional<QByteArray> ResultSet::bytes(int row, int col) const
{
    if (valueIsNull(row, col)) return std::nullopt;
    // A deep copy, so the value may outlive the result.
    return QByteArray(rawValue(row, col), rawLength(row, col));
}

long long ResultSet::affectedRows() const
{
    if (!res_) return 0;
    const char* n = PQcmdTuples(res_.get());
    // libpq gives an empty string for a command that reports no row count.
    return (n && *n) ? std::atoll(n) : 0;
}

size_t ResultSet::memorySize() const
{
    return res_ ? PQresultMemorySize(res_.get()) : 0;
}
