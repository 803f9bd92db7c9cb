// Test entry for the tests without windows: the user's own folders stay out of reach.
#include "support/TestFiles.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    PrivateUserFolders folders;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
