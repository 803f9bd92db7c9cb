// Test entry for the window tests: headless unless the caller chose a platform, and the user's
// own folders (Qt's settings among them) out of reach.
#include "support/TestFiles.h"

#include "import/ScoreImport.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    PrivateUserFolders folders;
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    const int result = RUN_ALL_TESTS();
    // As the program ends: the imports' threads joined first, or the end without them.
    if (!WaitForImportThreads(std::chrono::seconds(10))) {
        std::fflush(nullptr);
        std::_Exit(result);
    }
    return result;
}
