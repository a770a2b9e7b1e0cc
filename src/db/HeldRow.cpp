#include "db/HeldRow.h"

bool isSessionLoss(const Exception& failure)
{
    if (dynamic_cast<const EPingServerError*>(&failure)) return true;
    const auto* sql = dynamic_cast<const EZSQLException*>(&failure);
    return sql && sql->sqlState().startsWith(QLatin1String("08"));
}
