#pragma once

#include <QString>

// Qt's own texts (the standard buttons of message boxes, the file dialog, the context menus of
// text boxes and grids) in Hungarian: Debian's qt6-translations-l10n catalogue. It is loaded
// whatever language the desktop speaks, since the tool reads no environment variable; the
// texts of the boxes that must stay as they are set their buttons themselves.
namespace QtCatalogue {

// qtbase_hu.qm in Qt's folder of translations.
QString path();
// Loads the catalogue into the application (once; after the application object exists).
// False when it is missing or unreadable: Qt's texts then stay English, the tool's own stay Hungarian.
bool install();

} // namespace QtCatalogue
