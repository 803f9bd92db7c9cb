// Where the program keeps its files, and the first start that takes an old install folder over.
#include "core/ProgramFolders.h"
#include "core/WorkFolders.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>

namespace fs = std::filesystem;

namespace {

std::set<std::string> Tree(const std::string& folder)
{
    std::set<std::string> names;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(folder, error); it != fs::recursive_directory_iterator(); ++it)
        names.insert(fs::relative(it->path(), folder).string());
    return names;
}

// A fresh home with the XDG variables unset, as on a first login.
class FreshHome : public ::testing::Test {
protected:
    TempDir home;
    EnvVar folivantHome{"FOLIVANT_HOME", nullptr}, userHome{"HOME", home.Str().c_str()},
        config{"XDG_CONFIG_HOME", nullptr}, cache{"XDG_CACHE_HOME", nullptr}, data{"XDG_DATA_HOME", nullptr};
    const ProgramFolders folders = CurrentProgramFolders();
    const std::string old = folders.oldInstall;
};

}   // namespace

TEST(ProgramFolders, FollowTheEnvironment)
{
    struct Case {
        const char *folivantHome, *config, *cache, *data;
        ProgramFolders expected;
    };
    const Case cases[] = {
        {nullptr, "/c", "/k", "/d", {"/c/talvor/", "/k/talvor/Folivant/Work/", "/k/talvor/Folivant/", "/d/talvor/Folivant/"}},
        {nullptr, nullptr, "relative", nullptr,
         {"/home/a/.config/talvor/", "/home/a/.cache/talvor/Folivant/Work/", "/home/a/.cache/talvor/Folivant/",
          "/home/a/.local/share/talvor/Folivant/"}},
        {"/opt/fol", "/c", "/k", "/d", {"/opt/fol/", "/opt/fol/Work/", "/opt/fol/", ""}},
    };
    for (const Case& c : cases) {
        EnvVar a("FOLIVANT_HOME", c.folivantHome), b("XDG_CONFIG_HOME", c.config), k("XDG_CACHE_HOME", c.cache),
            d("XDG_DATA_HOME", c.data), h("HOME", "/home/a");
        const ProgramFolders got = CurrentProgramFolders();
        EXPECT_EQ(got.settings, c.expected.settings);
        EXPECT_EQ(got.work, c.expected.work);
        EXPECT_EQ(got.cache, c.expected.cache);
        EXPECT_EQ(got.oldInstall, c.expected.oldInstall);
    }
}

// An old install folder in a fresh home: the settings and the work folder's contents move, the
// help file start-up placed goes, the folder goes; the second start finds nothing to do.
TEST_F(FreshHome, OldInstallFolderIsTakenOverOnce)
{
    ASSERT_EQ(old, home.Str() + "/.local/share/talvor/Folivant/");
    const std::string settings = "[Folivant]\nDisplayMode=3\nKeepRatio=1\n[PedalKeys]\nNextPage=Space\n";
    fs::create_directories(old + "Work/window-abc123");
    WriteText(old + "Folivant.ini", settings);
    WriteText(old + "FoliHelp.hlp", "<html>help</html>");
    WriteText(old + "Work/window-abc123/SONATA.BMP", "page");
    WriteText(old + "Work/window-abc123.lock", kWindowFolderMark);

    const FolderMove move = TakeOverOldInstallFolder(folders, "<html>help</html>");
    EXPECT_TRUE(move.settingsMoved);
    EXPECT_EQ(move.workEntriesMoved, 2);
    EXPECT_TRUE(move.oldFolderRemoved);
    EXPECT_TRUE(move.left.empty()) << move.left.front();
    EXPECT_EQ(ReadText(home.Str() + "/.config/talvor/Folivant.ini"), settings);
    EXPECT_EQ(ReadText(folders.work + "window-abc123/SONATA.BMP"), "page");
    EXPECT_FALSE(fs::exists(old));

    // The second start: nothing to take over, nothing changed.
    WriteText(folders.settings + "Folivant.ini", "[Folivant]\nDisplayMode=1\n");
    const FolderMove again = TakeOverOldInstallFolder(folders, "<html>help</html>");
    EXPECT_FALSE(again.settingsMoved);
    EXPECT_EQ(again.workEntriesMoved, 0);
    EXPECT_EQ(ReadText(folders.settings + "Folivant.ini"), "[Folivant]\nDisplayMode=1\n");
}

// Nothing is lost: settings already in the new place win and the old file stays; a running
// window's work folder, an edited help file and the musician's own files stay where they are.
TEST_F(FreshHome, WhatCannotMoveStays)
{
    fs::create_directories(old + "Work");
    fs::create_directories(folders.settings);
    WriteText(old + "Folivant.ini", "[Folivant]\nDisplayMode=3\n");
    WriteText(folders.settings + "Folivant.ini", "[Folivant]\nDisplayMode=2\n");
    WriteText(old + "FoliHelp.hlp", "edited");
    WriteText(old + "notes.txt", "mine");
    const auto running = std::make_unique<WorkFolderLease>(old + "Work/");
    ASSERT_FALSE(running->Path().empty());
    WriteText(running->Path() + "SONATA.BMP", "page");
    std::set<std::string> before = Tree(old);
    before.erase("Work/.folivant-lock");   // the work folder's lock, free again, holds nothing

    const FolderMove move = TakeOverOldInstallFolder(folders, "<html>help</html>");
    EXPECT_FALSE(move.settingsMoved);
    EXPECT_EQ(move.workEntriesMoved, 0);
    EXPECT_FALSE(move.oldFolderRemoved);
    EXPECT_EQ(Tree(old), before);
    EXPECT_EQ(ReadText(folders.settings + "Folivant.ini"), "[Folivant]\nDisplayMode=2\n");
    EXPECT_EQ(ReadText(running->Path() + "SONATA.BMP"), "page");
    EXPECT_EQ(move.left.size(), 5u);   // the settings, the window's folder and its lock, help, notes
}
