#pragma once

#include "pairing/TableCheck.h"
#include "pairing/WorkspaceKind.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUuid>

class TZConnection;

// The optional journal table parositas_naplo. The tool never creates it; when
// a database holds it, every pairing and every undo writes its rows there in
// its own transaction. Whether it exists is asked once per session.
class PairingJournal {
public:
    enum class Action { Pair, Undo };

    bool available(TZConnection& connection);
    // One journal row: `inserted` as one row (or an array when several), `deleted` as an array.
    void write(TZConnection& connection, WorkspaceKind workspace, Action action, const QList<QByteArray>& inserted,
               const QList<QByteArray>& deleted, const QUuid& batch);
    // Many rows in one statement: one per pair of a batch.
    struct Entry {
        QList<QByteArray> inserted;
        QList<QByteArray> deleted;
    };
    void writeMany(TZConnection& connection, WorkspaceKind workspace, Action action, const QList<Entry>& entries,
                   const QUuid& batch);

    // The operating system's name of the user running the tool.
    static QString osUser();

private:
    TableCheck table_{"parositas_naplo"};
};
