// Test entry for the window tests: headless unless the caller chose a platform, and the user's
// own folders (Qt's settings among them) out of reach.
#include "support/TestFiles.h"

#include <QApplication>
#include <cstdlib>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    PrivateUserFolders folders;
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
