#include "app/FailureDialog.h"
#include "app/TForm1.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    FailureDialog::install();
    TForm1 Form1;
    Form1.show();
    return application.exec();
}
