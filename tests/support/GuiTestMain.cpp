// main() of the widget tests: the application object, made offscreen when
// no platform is set, and a key store of the test's own for protected texts.
#include "model/VelupUtils.h"

#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    QTemporaryDir keys;
    TVelupUtils::SetUseKeychain(false);
    TVelupUtils::SetKeyStoreDir(keys.path());
    return RUN_ALL_TESTS();
}
