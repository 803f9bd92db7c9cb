// Files: case-insensitive resolution, wildcard copy and delete confined to one folder,
// attributes, the install folder.
#include "platform/Files.h"
#include "support/TestFiles.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

void WriteText(const std::string& path, const std::string& text)
{
    // The range constructor takes exactly the text's bytes, so no terminator reaches the file and
    // ReadText can compare contents for equality.
    WriteFileBytes(path, std::vector<uint8_t>(text.begin(), text.end()));
}

std::string ReadText(const std::string& path)
{
    std::vector<uint8_t> bytes = ReadFileBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

// Every entry of a folder by name (links included, not followed).
std::set<std::string> Entries(const std::string& folder)
{
    // A directory iterator yields entries in no fixed order; the set sorts them, so tests can
    // compare a whole folder with a literal list.
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        names.insert(e.path().filename().string());
    return names;
}

// Sets or removes an environment variable for the life of the object.
class EnvVar {
public:
    // A null value removes the variable for the object's life. Only the pointer to the name is
    // kept, so the name must outlive the object, as the string literals used here do.
    EnvVar(const char* name, const char* value) : name_(name)
    {
        // The old value is copied into a string before the environment is changed, because setenv
        // and unsetenv may invalidate what getenv returned. had_ keeps "was unset" apart from "was
        // set but empty", which the destructor must restore differently.
        const char* old = std::getenv(name);
        had_ = old != nullptr;
        if (had_)
            old_ = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~EnvVar()
    {
        if (had_)
            setenv(name_, old_.c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    const char* name_;
    bool had_;
    std::string old_;
};

// A score folder as a player's disk has it: mixed letter case, a sibling folder of recordings,
// a page-like subfolder, a link pointing out of the folder, and an unrelated bitmap.
class ScoreFolder : public ::testing::Test {
protected:
    // Sonata.bmp, Sonata1.bmp and SonataX.BMP are the regular files that Sonata*.bmp should take.
    // Sonata2.bmp (a folder) and Sonata3.bmp (a link) match the same pattern by name but not by
    // kind, so a test that counts copies also checks the file type.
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

// Each component that exists comes back in its spelling on disk, while "..", "." and a trailing
// slash stay where they were. A path with a component that can't be found comes back as asked:
// SONATA9.BMP keeps its capitals, and Nowhere/.. is not folded away although the rest of that path
// exists.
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
    // The pattern really contains the trailing NUL, as std::string counts it in its length; the
    // copy has to disregard it or nothing would match.
    ASSERT_EQ(ShellCopy(pattern, work()), 0);
    // Copies keep the letter case of their source, not that of the pattern. Other.bmp fails the
    // pattern, the folder and the link fail on kind.
    EXPECT_EQ(Entries(work()), (std::set<std::string>{"Sonata.bmp", "Sonata1.bmp", "SonataX.BMP"}));
    EXPECT_EQ(ReadText(work() + "/Sonata.bmp"), "page 1");
    EXPECT_EQ(ReadText(work() + "/Sonata1.bmp"), "page 2");
}

TEST_F(ScoreFolder, CopyReplacesFilesAndLinksAtTheDestination)
{
    WriteText(work() + "/Sonata.bmp", "stale copy");
    // A copy that opened the existing name for writing would follow this link and overwrite
    // Secret.bmp. The link itself must be replaced by a regular file, which the checks below
    // establish from both ends.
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
    EXPECT_NE(ShellCopy(src("Sonata3*.bmp"), work()), 0);   // only a link matches
    EXPECT_NE(ShellCopy(src("Sonata*.bmp"), tmp.File("NoWork")), 0);
    EXPECT_NE(ShellCopy(src(".."), work()), 0);
    // None of the failed requests may leave a partial result behind.
    EXPECT_TRUE(Entries(work()).empty());
}

TEST_F(ScoreFolder, DeleteRemovesMatchingFilesOfTheFolderOnly)
{
    // SONATA has no dot and is there to show that *.* patterns take such names in deletion too.
    for (const char* name : {"SONATA.BMP", "SONATA1.BMP", "SONATA", "OTHER.BMP"})
        WriteText(work() + "/" + name, name);
    fs::create_directory(work() + "/SONATA2.BMP");
    WriteText(work() + "/SONATA2.BMP/SONATA.BMP", "inside");
    fs::create_symlink(tmp.File("Secret.bmp"), work() + "/SONATA9.BMP");

    EXPECT_EQ(ShellDelete(work() + "/sonata*.*" + std::string(1, '\0')), 0);
    // OTHER.BMP stays because its name doesn't match; SONATA2.BMP and SONATA9.BMP match but are a
    // folder and a link. Neither the folder's contents nor the link's target may be touched.
    EXPECT_EQ(Entries(work()), (std::set<std::string>{"OTHER.BMP", "SONATA2.BMP", "SONATA9.BMP"}));
    EXPECT_EQ(ReadText(work() + "/SONATA2.BMP/SONATA.BMP"), "inside");
    EXPECT_EQ(ReadText(tmp.File("Secret.bmp")), "secret");

    EXPECT_EQ(ShellDelete(work() + "/PRELUDE*.*"), 0);   // nothing to delete is no failure
    EXPECT_EQ(ShellDelete(work() + "/*.*"), 0);          // the first opening empties the folder
    EXPECT_EQ(Entries(work()), (std::set<std::string>{"SONATA2.BMP", "SONATA9.BMP"}));
    // A missing folder is a failure, unlike an existing folder in which nothing matches.
    EXPECT_NE(ShellDelete(tmp.File("NoWork") + "/*.*"), 0);
}

TEST_F(ScoreFolder, ReadOnlyCopyBecomesWritableWhenItsAttributesAreCleared)
{
    ::chmod(src("Sonata.bmp").c_str(), 0444);
    ASSERT_EQ(ShellCopy(src("Sonata*.bmp"), work()), 0);
    const std::string copy = work() + "/SONATA.BMP";   // found without regard to case
    int attr = FileGetAttr(copy);
    // The copy takes over the source's read-only mode, and no archive attribute is reported for
    // it.
    EXPECT_EQ(attr, faReadOnly);
    // With attr equal to faReadOnly the mask leaves 0, so this call clears the read-only attribute
    // and sets nothing.
    EXPECT_EQ(FileSetAttr(copy, attr & faArchive), 0);
    EXPECT_EQ(FileGetAttr(copy), 0);
    struct stat st;
    // The mode is read with stat under the exact name on disk, so the check doesn't depend on
    // FileGetAttr agreeing with FileSetAttr.
    ASSERT_EQ(::stat((work() + "/Sonata.bmp").c_str(), &st), 0);
    EXPECT_TRUE(st.st_mode & S_IWUSR);

    EXPECT_EQ(FileSetAttr(copy, faReadOnly | faArchive | faHidden), 0);
    EXPECT_EQ(FileGetAttr(copy), faReadOnly | faArchive);   // hidden has no meaning here
    // Masking read-only plus archive with faArchive drops read-only and keeps archive, so clearing
    // one must not lose the other.
    EXPECT_EQ(FileSetAttr(copy, FileGetAttr(copy) & faArchive), 0);
    EXPECT_EQ(FileGetAttr(copy), faArchive);

    // A missing file gives -1, which stays distinct from 0, an existing file without attributes.
    EXPECT_EQ(FileGetAttr(work() + "/MISSING.BMP"), -1);
    EXPECT_NE(FileSetAttr(work() + "/MISSING.BMP", 0), 0);
}

// FOLIVANT_HOME wins when it is not empty, then an absolute XDG_DATA_HOME, then .local/share under
// HOME. An empty FOLIVANT_HOME counts as unset and a relative XDG_DATA_HOME is passed over. The
// result ends in one slash whether or not the variable had it.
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
        // The three objects live for one iteration, so each case starts from the environment the
        // test was run with.
        EnvVar a("FOLIVANT_HOME", c.home), b("XDG_DATA_HOME", c.xdg), h("HOME", c.userHome);
        EXPECT_EQ(InstallDir(), c.expected);
    }
}

TEST(Files, PrepareInstallDirCreatesFoldersAndPlacesHelpOnce)
{
    TempDir tmp;
    // Neither a nor b exists yet, so the call has to create the parent folders as well.
    const std::string home = tmp.File("a/b");
    EnvVar env("FOLIVANT_HOME", home.c_str());
    // Empty help text creates the folders but no help file; a later call with text can still place
    // it.
    PrepareInstallDir("");
    EXPECT_TRUE(fs::is_directory(home + "/Work"));
    EXPECT_FALSE(fs::exists(home + "/FoliHelp.hlp"));
    PrepareInstallDir("<html>help</html>");
    EXPECT_EQ(ReadText(home + "/FoliHelp.hlp"), "<html>help</html>");
    // Once the file exists its contents are left alone, so a later call with other text must not
    // replace the edit.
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
    // Only ASCII letters change; the bytes of the Korean word pass through untouched.
    EXPECT_EQ(UpperCaseAscii("Sonata1.bmp 악보"), "SONATA1.BMP 악보");
}

}   // namespace
