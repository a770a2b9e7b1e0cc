#include "app/BusyCursor.h"

#include "db/TZConnection.h"

#include <QCursor>
#include <QGuiApplication>

BusyCursor::BusyCursor(TZConnection& connection, QObject* parent) : QObject(parent)
{
    connect(&connection, &TZConnection::reconnectStarted, this, [] {
        if (QGuiApplication::overrideCursor())
            QGuiApplication::changeOverrideCursor(QCursor(Qt::WaitCursor));
        else
            QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    });
    connect(&connection, &TZConnection::reconnectEnded, this, [] {
        while (QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
    });
}
