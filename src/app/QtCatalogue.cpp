#include "app/QtCatalogue.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QPointer>
#include <QTranslator>

namespace QtCatalogue {

QString path()
{
    return QDir(QLibraryInfo::path(QLibraryInfo::TranslationsPath)).filePath(QStringLiteral("qtbase_hu.qm"));
}

bool install()
{
    // Owned by the application object: gone with it.
    static QPointer<QTranslator> installed;
    if (installed) return true;
    auto* catalogue = new QTranslator(QCoreApplication::instance());
    if (!catalogue->load(path()) || !QCoreApplication::installTranslator(catalogue)) {
        delete catalogue;
        return false;
    }
    installed = catalogue;
    return true;
}

} // namespace QtCatalogue
