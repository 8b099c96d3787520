// The main of every test executable: an offscreen QApplication, a private HOME and XDG folders
// so that no test touches the user's files, and power, workspace, sound and sheet services that
// never reach the machine or block.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <cstdlib>

#include "Platform/SheetHost.h"
#include "Platform/Sound.h"
#include "Platform/SystemPower.h"
#include "Platform/Workspace.h"
#include "support/FakeSheetHost.h"
#include "support/FakeSound.h"
#include "support/FakeSystemPower.h"
#include "support/FakeWorkspace.h"
#include "support/PrivateHome.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (!qEnvironmentVariableIsSet("ORVANE_BUNDLE_DIR"))
        qputenv("ORVANE_BUNDLE_DIR", ORVANE_TEST_BUNDLE_DIR);

    QTemporaryDir home;
    if (!usePrivateHome(home))
        return 2;

    QApplication app(argc, argv);
    SystemPower::setCurrent(std::make_shared<FakeSystemPower>());
    // No test opens a browser, a file manager, a blocking panel or alert, or plays a sound.
    Workspace::setCurrent(std::make_shared<FakeWorkspace>());
    Sound::setCurrent(std::make_shared<FakeSound>());
    SheetHost::setCurrent(std::make_shared<FakeSheetHost>());
    return RUN_ALL_TESTS();
}
