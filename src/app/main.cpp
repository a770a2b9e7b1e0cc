#include "app/FailureDialog.h"
#include "app/QtCatalogue.h"
#include "app/TForm1.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    // Qt's own dialogs and buttons speak Hungarian like the rest of the tool.
    QtCatalogue::install();
    // Ties the window to its menu entry (velta_egyesito.desktop) on desktops that match them.
    QGuiApplication::setDesktopFileName(QStringLiteral("velta_egyesito"));
    FailureDialog::install();
    TForm1 Form1;
    Form1.show();
    return application.exec();
}
