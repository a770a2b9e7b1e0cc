#include "db/ServerError.h"

#include "db/DbSession.h"
#include "db/ResultSet.h"
#include "db/Win1250.h"

#include <cstring>

namespace servererror {

QString text(const char* serverText)
{
    if (!serverText) return {};
    const qsizetype n = qsizetype(strlen(serverText));
    try {
        // Bytes that this decoder rejects raise EEncodingError and are read as UTF-8 instead.
        return win1250::decode(serverText, n);
    } catch (const EEncodingError&) {
        return QString::fromUtf8(serverText, n);
    }
}

EZSQLException fromResult(const ResultSet& r, const DbSession* session, const QString& context)
{
    QString state = r.errorState();
    QString message = r.isNull() ? QString() : text(r.errorMessage()).trimmed();
    if (message.isEmpty() && session) message = text(session->errorMessage()).trimmed();
    if (state.isEmpty() && session && session->isBroken()) state = QStringLiteral("08006");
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
