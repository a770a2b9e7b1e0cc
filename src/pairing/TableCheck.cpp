#include "pairing/TableCheck.h"

#include "db/SqlSession.h"

bool TableCheck::exists(SqlSession& session)
{
    if (checkedSession_ != session.sessionId() || checkedSession_ == 0) {
        const ResultSet r =
            session.execute(QStringLiteral("SELECT to_regclass('%1') IS NOT NULL").arg(QLatin1String(table_)));
        exists_ = r.rows() == 1 && r.boolean(0, 0);
        checkedSession_ = session.sessionId();
    }
    return exists_;
}
