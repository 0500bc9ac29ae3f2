// Entry point of the test programs that show web views: the engine is prepared as the program prepares it.
#include <gtest/gtest.h>

#include <QApplication>

#include "app/WebEngineStart.h"

int main(int argc, char** argv) {
    corvelle::prepareWebEngine();
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
