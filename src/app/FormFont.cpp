/*
 * Gives a window its font at a fixed pixel height, with the preferred family when it is installed
 * or can be loaded from a file.
 */
#include "app/FormFont.h"

#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QWidget>

namespace {

const QString kFamily = QStringLiteral("Tahoma");
const QString kWineTahoma = QStringLiteral("/usr/share/wine/fonts/tahoma.ttf");
constexpr int kPixelSize = 11;

bool tahomaAvailable()
{
    // The static is filled on the first call, so the file is registered at most once and a failed
    // search is not repeated.
    static const bool available = [] {
        if (QFontDatabase::families().contains(kFamily, Qt::CaseInsensitive)) return true;
        if (!QFile::exists(kWineTahoma)) return false;
        const int id = QFontDatabase::addApplicationFont(kWineTahoma);
        return id >= 0 && QFontDatabase::applicationFontFamilies(id).contains(kFamily, Qt::CaseInsensitive);
    }();
    return available;
}

} // namespace

void applyFormFont(QWidget* window)
{
    QFont font = window->font();
    if (tahomaAvailable()) font.setFamily(kFamily);
    font.setPixelSize(kPixelSize);
    window->setFont(font);
}
