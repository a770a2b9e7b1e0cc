/*
 * Reloads the queries in the order given and gathers the messages of those failing with SQLSTATE
 * 22P05, to throw them as one exception after the last query.
 */
#include "app/CycleLoader.h"

#include "db/Errors.h"
#include "db/TZQuery.h"
#include "pairing/Workspace.h"

#include <QStringList>

void CycleLoader::reloadAll(const std::vector<TZQuery*>& queries)
{
    QStringList unreadable;
    const auto together = [&](const QString& first) {
        return (QStringList{first} + unreadable).join(QStringLiteral("\n\n"));
    };
    for (TZQuery* q : queries) {
        try {
            Workspace::reload(*q);
        } catch (const EAbort&) {
            throw;
        } catch (const EZSQLException& e) {
            if (e.sqlState() == QLatin1String("22P05")) {
                unreadable << e.message();
                continue;
            }
            // With nothing gathered, the original exception goes on unchanged; otherwise a new one
            // carries the current message first, then the gathered ones.
            if (unreadable.isEmpty()) throw;
            throw EZSQLException(together(e.message()), e.sqlState());
        } catch (const Exception& e) {
            if (unreadable.isEmpty()) throw;
            throw EDatabaseError(together(e.message()));
        }
    }
    if (!unreadable.isEmpty()) throw EZSQLException(unreadable.join(QStringLiteral("\n\n")), QStringLiteral("22P05"));
}
