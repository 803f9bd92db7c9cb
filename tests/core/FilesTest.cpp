// Files: case-insensitive resolution, wildcard copy and delete confined to one folder,
// attributes, the install folder.
#include "core/Files.h"
#include "image/Bitmap.h"
#include "support/TestFiles.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <set>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A score folder as a player's disk has it: mixed letter case, a sibling folder of recordings,
// a page-like subfolder, a link pointing out of the folder, and an unrelated bitmap.
class ScoreFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(tmp.Path() / "Scores" / "Suite");
        fs::create_directories(tmp.Path() / "Scores" / "mid");
        fs::create_directories(tmp.Path() / "Work");
        WriteText(src("Sonata.bmp"), "page 1");
        WriteText(src("Sonata1.bmp"), "page 2");
        WriteText(src("SonataX.BMP"), "extra");
        WriteText(src("Other.bmp"), "other");
        fs::create_directory(src("Sonata2.bmp"));   // a folder named like a page
        WriteText(src("Sonata2.bmp") + "/inner.bmp", "inner");
        WriteText(tmp.File("Secret.bmp"), "secret");
        fs::create_symlink(tmp.File("Secret.bmp"), src("Sonata3.bmp"));
        WriteText(tmp.Str() + "/Scores/mid/x.mid", "midi");
    }
    std::string src(const std::string& name) const { return tmp.Str() + "/Scores/Suite/" + name; }
    std::string work() const { return tmp.File("Work"); }

    TempDir tmp;
};

TEST_F(ScoreFolder, ResolvePathMatchesEachComponentWithoutRegardToCase)
{
    const std::string root = tmp.Str();
    struct Case {
        std::string asked, expected;
    } cases[] = {
        {root + "/Scores/Suite/Sonata1.bmp", root + "/Scores/Suite/Sonata1.bmp"},
        {root + "/Scores/Suite/SONATA1.BMP", root + "/Scores/Suite/Sonata1.bmp"},
        {root + "/SCORES/suite/sonata.BMP", root + "/Scores/Suite/Sonata.bmp"},
        {root + "/Scores/Suite/../MID/X.MID", root + "/Scores/Suite/../mid/x.mid"},
        {root + "/Scores/SUITE/../MID/", root + "/Scores/Suite/../mid/"},
        {root + "/Scores/Suite/./SONATAX.bmp", root + "/Scores/Suite/./SonataX.BMP"},
        {root + "/Scores/Suite/SONATA9.BMP", root + "/Scores/Suite/SONATA9.BMP"},   // no such file
        {root + "/Nowhere/../Scores/Suite/Sonata.bmp", root + "/Nowhere/../Scores/Suite/Sonata.bmp"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ResolvePath(c.asked), c.expected) << c.asked;

    EXPECT_TRUE(FileExists(root + "/scores/suite/SONATA1.BMP"));
    EXPECT_TRUE(FileExists(root + "/Scores/Suite/../MID/X.MID"));
    EXPECT_FALSE(FileExists(root + "/Scores/Suite/SONATA9.BMP"));
    EXPECT_FALSE(FileExists(root + "/Scores/Suite/Sonata2.bmp"));   // a folder is no file
    EXPECT_TRUE(DirectoryExists(root + "/Scores/Suite/../MID/"));
    EXPECT_TRUE(DirectoryExists(root + "/SCORES/SUITE"));
    EXPECT_FALSE(DirectoryExists(src("Sonata.bmp")));
}

TEST(Files, MatchesPatternTable)
{
    struct Case {
        const char* name;
        const char* pattern;
        bool matches;
    } cases[] = {
        {"Sonata.bmp", "SONATA*.BMP", true},
        {"Sonata1.bmp", "Sonata*.bmp", true},
        {"SonataX.BMP", "sonata*.bmp", true},
        {"Sonat.bmp", "Sonata*.bmp", false},
        {"Sonata.bmp.bak", "Sonata*.bmp", false},
        {"Sonata1.bmp", "Sonata?.bmp", true},
        {"Sonata.bmp", "Sonata?.bmp", false},
        {"Sonata12.bmp", "Sonata?.bmp", false},
        {"SONATA1.BMP", "SONATA*.*", true},
        {"SONATA", "SONATA*.*", true},           // "*.*" also takes names without a dot
        {"README", "*.*", true},
        {"OTHER.BMP", "SONATA*.*", false},
        {"a.b.c", "*.c", true},
        {"abcabcabd", "*abd", true},
        {"x", "", false},
        {"", "*", true},
        {"Sonata.bmp", "Sonata.bmp", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MatchesPattern(c.name, c.pattern), c.matches) << c.name << " ~ " << c.pattern;
}

TEST_F(ScoreFolder, CopyTakesOnlyMatchingRegularFilesOfTheFolder)
{
    // The request as the viewer builds it: folder in other letter case, a NUL terminator.
    std::string pattern = tmp.Str() + "/SCORES/suite/Sonata*.bmp" + std::string(1, '\0');
    ASSERT_EQ(ShellCopy(pattern, work()), 0);
    // The link to a file is followed: a page may be kept elsewhere and linked into the score.
    EXPECT_EQ(EntryNames(work()), (std::set<std::string>{"Sonata.bmp", "Sonata1.bmp", "Sonata3.bmp", "SonataX.BMP"}));
    EXPECT_EQ(ReadText(work() + "/Sonata.bmp"), "page 1");
    EXPECT_EQ(ReadText(work() + "/Sonata1.bmp"), "page 2");
    EXPECT_EQ(ReadText(work() + "/Sonata3.bmp"), "secret");
    EXPECT_FALSE(fs::is_symlink(work() + "/Sonata3.bmp"));
}

// Anything but a regular file (or a link to one) fails the copy at once, FIFOs included, and the
// other pages are copied all the same.
TEST_F(ScoreFolder, CopyRefusesSpecialFilesWithoutBlocking)
{
    struct Case {
        const char* what;
        std::function<void(const std::string&)> make;
    } cases[] = {
        {"FIFO", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }},
        {"dangling link", [this](const std::string& p) { fs::create_symlink(tmp.File("gone.bmp"), p); }},
        {"link to a folder", [this](const std::string& p) { fs::create_symlink(tmp.Str() + "/Scores/mid", p); }},
        {"link to a FIFO", [this](const std::string& p) {
             ASSERT_EQ(::mkfifo(tmp.File("pipe").c_str(), 0644), 0);
             fs::create_symlink(tmp.File("pipe"), p);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.make(src("Sonata4.bmp"));
        EXPECT_NE(ShellCopy(src("Sonata*.bmp"), work()), 0);
        EXPECT_EQ(ReadText(work() + "/Sonata1.bmp"), "page 2");
        EXPECT_FALSE(fs::exists(fs::symlink_status(work() + "/Sonata4.bmp")));
        fs::remove(src("Sonata4.bmp"));
        fs::remove(tmp.File("pipe"));
    }
}

// Pages lying in the destination folder are not copied onto themselves (deleting the copies
// would delete them); a file too large to be a page is not read, an empty stand-in takes its
// place.
TEST_F(ScoreFolder, CopyRefusesItsOwnFolderAndStandsInForOversizeFiles)
{
    WriteText(work() + "/Own.bmp", "own page");
    EXPECT_NE(ShellCopy(work() + "/Own*.bmp", work()), 0);
    EXPECT_NE(ShellCopy(tmp.Str() + "/Work/../WORK/Own*.bmp", work()), 0);
    EXPECT_EQ(ReadText(work() + "/Own.bmp"), "own page");

    const std::string huge = src("Sonata5.bmp");
    { std::ofstream(huge).put('B'); }
    fs::resize_file(huge, Bitmap::MaxFileBytes() + 1);   // sparse: takes no room on the disk
    ASSERT_EQ(ShellCopy(src("Sonata*.bmp"), work()), 0);
    EXPECT_EQ(fs::file_size(work() + "/Sonata5.bmp"), 0u);
    EXPECT_EQ(ReadText(work() + "/Sonata1.bmp"), "page 2");
    EXPECT_EQ(fs::file_size(huge), Bitmap::MaxFileBytes() + 1);
}

TEST_F(ScoreFolder, CopyReplacesFilesAndLinksAtTheDestination)
{
    WriteText(work() + "/Sonata.bmp", "stale copy");
    fs::create_symlink(tmp.File("Secret.bmp"), work() + "/Sonata1.bmp");
    ASSERT_EQ(ShellCopy(src("Sonata*.bmp"), work()), 0);
    EXPECT_EQ(ReadText(work() + "/Sonata.bmp"), "page 1");
    EXPECT_FALSE(fs::is_symlink(work() + "/Sonata1.bmp"));
    EXPECT_EQ(ReadText(work() + "/Sonata1.bmp"), "page 2");
    EXPECT_EQ(ReadText(tmp.File("Secret.bmp")), "secret");   // not written through the link
}

TEST_F(ScoreFolder, CopyFailsWhenNothingMatchesOrTheDestinationIsMissing)
{
    EXPECT_NE(ShellCopy(src("Prelude*.bmp"), work()), 0);
    fs::create_symlink(tmp.File("gone.bmp"), src("Sonata7.bmp"));
    EXPECT_NE(ShellCopy(src("Sonata7*.bmp"), work()), 0);   // only a dangling link matches
    EXPECT_NE(ShellCopy(src("Sonata*.bmp"), tmp.File("NoWork")), 0);
    EXPECT_NE(ShellCopy(src(".."), work()), 0);
    EXPECT_TRUE(EntryNames(work()).empty());
}

TEST_F(ScoreFolder, DeleteRemovesMatchingFilesOfTheFolderOnly)
{
    for (const char* name : {"SONATA.BMP", "SONATA1.BMP", "SONATA", "OTHER.BMP"})
        WriteText(work() + "/" + name, name);
    fs::create_directory(work() + "/SONATA2.BMP");
    WriteText(work() + "/SONATA2.BMP/SONATA.BMP", "inside");
    fs::create_symlink(tmp.File("Secret.bmp"), work() + "/SONATA9.BMP");

    EXPECT_EQ(ShellDelete(work() + "/sonata*.*" + std::string(1, '\0')), 0);
    // The link goes, the file it names stays.
    EXPECT_EQ(EntryNames(work()), (std::set<std::string>{"OTHER.BMP", "SONATA2.BMP"}));
    EXPECT_EQ(ReadText(work() + "/SONATA2.BMP/SONATA.BMP"), "inside");
    EXPECT_EQ(ReadText(tmp.File("Secret.bmp")), "secret");

    EXPECT_EQ(ShellDelete(work() + "/PRELUDE*.*"), 0);   // nothing to delete is no failure
    EXPECT_EQ(ShellDelete(work() + "/*.*"), 0);          // the first opening empties the folder
    EXPECT_EQ(EntryNames(work()), (std::set<std::string>{"SONATA2.BMP"}));
    EXPECT_NE(ShellDelete(tmp.File("NoWork") + "/*.*"), 0);
}

TEST_F(ScoreFolder, ReadOnlyCopyBecomesWritableWhenItsAttributesAreCleared)
{
    ::chmod(src("Sonata.bmp").c_str(), 0444);
    ASSERT_EQ(ShellCopy(src("Sonata*.bmp"), work()), 0);
    const std::string copy = work() + "/SONATA.BMP";   // found without regard to case
    int attr = FileGetAttr(copy);
    EXPECT_EQ(attr, faReadOnly);
    EXPECT_EQ(FileSetAttr(copy, attr & faArchive), 0);
    EXPECT_EQ(FileGetAttr(copy), 0);
    struct stat st;
    ASSERT_EQ(::stat((work() + "/Sonata.bmp").c_str(), &st), 0);
    EXPECT_TRUE(st.st_mode & S_IWUSR);

    EXPECT_EQ(FileSetAttr(copy, faReadOnly | faArchive | faHidden), 0);
    EXPECT_EQ(FileGetAttr(copy), faReadOnly);   // archive and hidden have no meaning here
    EXPECT_EQ(FileSetAttr(copy, FileGetAttr(copy) & faArchive), 0);
    EXPECT_EQ(FileGetAttr(copy), 0);

    EXPECT_EQ(FileGetAttr(work() + "/MISSING.BMP"), -1);
    EXPECT_NE(FileSetAttr(work() + "/MISSING.BMP", 0), 0);
}

// The attribute walk may meet a link or a hard link at a page's name: the file elsewhere that it
// names keeps its mode.
TEST_F(ScoreFolder, AttributesAreNeverChangedThroughLinks)
{
    ::chmod(tmp.File("Secret.bmp").c_str(), 0444);
    fs::create_symlink(tmp.File("Secret.bmp"), work() + "/SONG.BMP");
    fs::create_hard_link(tmp.File("Secret.bmp"), work() + "/SONG1.BMP");
    for (const char* name : {"/SONG.BMP", "/SONG1.BMP"}) {
        EXPECT_EQ(FileSetAttr(work() + name, 0), EPERM) << name;
        EXPECT_EQ(fs::status(tmp.File("Secret.bmp")).permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    }
}

// A cache remembers a folder's names between lookups, and only its own: another cache has read
// nothing. Files added, removed or renamed in another letter case are still seen at once.
TEST_F(ScoreFolder, KeptFolderNamesSeeChangesOfTheFolder)
{
    FolderNameCache names, other;
    const std::string asked = src("SONATA1.BMP");
    EXPECT_EQ(ResolvePath(asked, names), src("Sonata1.bmp"));
    EXPECT_EQ(names.FoldersKept(), 1u);
    EXPECT_EQ(other.FoldersKept(), 0u);
    fs::rename(src("Sonata1.bmp"), src("sonata1.BMP"));
    EXPECT_EQ(ResolvePath(asked, names), src("sonata1.BMP"));
    fs::remove(src("sonata1.BMP"));
    EXPECT_EQ(ResolvePath(asked, names), asked);   // gone: the path as asked
    EXPECT_FALSE(FileExists(src("SONATA8.BMP"), names));
    WriteText(src("Sonata8.bmp"), "new page");
    EXPECT_TRUE(FileExists(src("SONATA8.BMP"), names));
    EXPECT_EQ(ResolvePath(src("SONATA8.BMP")), src("Sonata8.bmp"));   // and without a cache
}

TEST(Files, InstallDirFollowsTheEnvironment)
{
    struct Case {
        const char *home, *xdg, *userHome, *expected;
    } cases[] = {
        {"/opt/fol", "/data", "/home/a", "/opt/fol/"},
        {"/opt/fol/", nullptr, "/home/a", "/opt/fol/"},
        {nullptr, "/data", "/home/a", "/data/talvor/Folivant/"},
        {"", "relative/data", "/home/a", "/home/a/.local/share/talvor/Folivant/"},
        {nullptr, nullptr, "/home/a", "/home/a/.local/share/talvor/Folivant/"},
    };
    for (const Case& c : cases) {
        EnvVar a("FOLIVANT_HOME", c.home), b("XDG_DATA_HOME", c.xdg), h("HOME", c.userHome);
        EXPECT_EQ(InstallDir(), c.expected);
    }
}

// A test run keeps the user's own folders out of reach: the home and the XDG folders, and with
// them the default install folder, lie in a temporary folder of its own.
TEST(Files, TestRunsKeepTheUsersFoldersOutOfReach)
{
    const std::string temp = fs::temp_directory_path().string();
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) {
        const char* value = std::getenv(name);
        ASSERT_NE(value, nullptr) << name;
        EXPECT_EQ(std::string(value).rfind(temp, 0), 0u) << name << "=" << value;
    }
    EXPECT_EQ(InstallDir().rfind(temp, 0), 0u) << InstallDir();
}

TEST(Files, PrepareInstallDirCreatesFoldersAndPlacesHelpOnce)
{
    TempDir tmp;
    const std::string home = tmp.File("a/b");
    EnvVar env("FOLIVANT_HOME", home.c_str());
    PrepareInstallDir("");
    EXPECT_TRUE(fs::is_directory(home + "/Work"));
    EXPECT_FALSE(fs::exists(home + "/FoliHelp.hlp"));
    PrepareInstallDir("<html>help</html>");
    EXPECT_EQ(ReadText(home + "/FoliHelp.hlp"), "<html>help</html>");
    WriteText(home + "/FoliHelp.hlp", "edited by the user");
    PrepareInstallDir("<html>newer</html>");
    EXPECT_EQ(ReadText(home + "/FoliHelp.hlp"), "edited by the user");
}

TEST(Files, PathPartsAndUpperCase)
{
    EXPECT_EQ(ExtractFilePath("/s/Scores/Sonata.bmp"), "/s/Scores/");
    EXPECT_EQ(ExtractFilePath("Sonata.bmp"), "");
    EXPECT_EQ(ExtractFileName("/s/Scores/Sonata.bmp"), "Sonata.bmp");
    EXPECT_EQ(ExtractFileName("/s/Scores/"), "");
    EXPECT_EQ(UpperCaseAscii("Sonata1.bmp 악보"), "SONATA1.BMP 악보");
}

}   // namespace
