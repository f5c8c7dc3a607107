// main() of the widget tests: the application object, made offscreen when
// no platform is set, and a key store of the test's own for protected texts.
#include "model/VelupUtils.h"

#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// A test program may need a step before the application object (the
// browser's scheme and switches): it names it in VELMORA_TEST_BEFORE_APP.
#ifdef VELMORA_TEST_BEFORE_APP
void VELMORA_TEST_BEFORE_APP();
#endif

int main(int argc, char** argv)
{
#ifdef VELMORA_TEST_BEFORE_APP
    VELMORA_TEST_BEFORE_APP();
#endif
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    QTemporaryDir keys;
    TVelupUtils::SetUseKeychain(false);
    TVelupUtils::SetKeyStoreDir(keys.path());
    return RUN_ALL_TESTS();
}
