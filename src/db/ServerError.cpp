#include "db/ServerError.h"

#include "db/PgHandles.h"
#include "db/Win1250.h"

#include <cstring>

namespace servererror {

QString text(const char* serverText)
{
    if (!serverText) return {};
    const qsizetype n = qsizetype(strlen(serverText));
    try {
        return win1250::decode(serverText, n);
    } catch (const EEncodingError&) {
        return QString::fromUtf8(serverText, n);
    }
}

EZSQLException fromResult(PGresult* r, PGconn* c, const QString& context)
{
    QString state = r ? QString::fromLatin1(PQresultErrorField(r, PG_DIAG_SQLSTATE)) : QString();
    QString message = r ? text(PQresultErrorMessage(r)).trimmed() : QString();
    if (message.isEmpty() && c) message = text(PQerrorMessage(c)).trimmed();
    if (state.isEmpty() && c && PQstatus(c) == CONNECTION_BAD) state = QStringLiteral("08006");
    if (state == QLatin1String("22P05")) {
        return EZSQLException(QStringLiteral("Egy tárolt szövegben olyan karakter van, amelyet a Windows-1250 kódlap "
                                             "nem ismer, ezért a szerver nem tudta elküldeni. Javítsa ki ezt a "
                                             "szöveget az adatbázisban. (A szerver válasza: %1)")
                                  .arg(message),
                              state);
    }
    if (!context.isEmpty()) message = context + QStringLiteral(": ") + message;
    return EZSQLException(QStringLiteral("SQL Error: %1").arg(message), state);
}

} // namespace servererror
