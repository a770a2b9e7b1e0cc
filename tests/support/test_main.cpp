#include <gtest/gtest.h>

#include "app/QtCatalogue.h"

#include <QApplication>

int main(int argc, char** argv)
{
    // Widget tests run headless unless the caller chose a platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The widgets under test show Qt's texts as the program does.
    QtCatalogue::install();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
