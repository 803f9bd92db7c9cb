// The work folder holds only this window's copies, and whatever lies in it never leads a write
// elsewhere: links and hard links to the score's pages or to other files, stale copies in another
// letter case, a score kept in the shared work folder. Opening, the attribute walk, the resizing
// tool and the exit leave every file outside the window's own folder byte- and mode-identical.
#include "support/ViewerFixture.h"

#include "core/Files.h"

#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

}   // namespace

class WorkFolderTest : public ViewerTest {
protected:
    // The paths a prepared work folder refers to.
    struct Paths {
        std::string work;      // this window's folder
        std::string score;     // the score's folder
        std::string outside;   // a read-only file elsewhere
    };

    // Runs the resizing tool over every page to its end.
    void ResizeAllPages()
    {
        Click(Form1->mnuImgResizing);
        ASSERT_TRUE(Form4->Visible());
        Push(Form4->RSImgSel);
        for (int step = 0; step < 10 && Form4->Visible(); ++step)
            Push(Form4->NextButton);
        ASSERT_FALSE(Form4->Visible());
    }
};

TEST_F(WorkFolderTest, NothingOutsideTheWindowsFolderChangesWhateverLiesInIt)
{
    struct Case {
        const char* what;
        bool scoreInWorkRoot;
        std::function<void(const Paths&)> prepare;
    };
    const Case cases[] = {
        {"link to a score page", false,
         [](const Paths& p) { fs::create_symlink(p.score + "Song.BMP", p.work + "SONG.BMP"); }},
        {"hard link to a score page", false,
         [](const Paths& p) { fs::create_hard_link(p.score + "Song1.BMP", p.work + "SONG1.BMP"); }},
        {"link to an outside file after the last page", false,
         [](const Paths& p) { fs::create_symlink(p.outside, p.work + "SONG3.BMP"); }},
        {"hard link to an outside file after the last page", false,
         [](const Paths& p) { fs::create_hard_link(p.outside, p.work + "SONG3.BMP"); }},
        {"stale copies in another letter case", false,
         [](const Paths& p) {
             WritePage(p.work + "song1.bmp", 9);
             WritePage(p.work + "SONG5.BMP", 9);
         }},
        {"the score kept in the shared work folder", true, [](const Paths&) {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string outsideDir = ScoresDir() + "outside/";
        fs::create_directories(outsideDir);
        const std::string outside = outsideDir + "Private.BMP";
        WritePage(outside, 8);
        ::chmod(outside.c_str(), 0444);
        std::string page1 = MakeScore("Song", 3);
        if (c.scoreInWorkRoot) {
            for (const char* name : {"Song.BMP", "Song1.BMP", "Song2.BMP"})
                fs::rename(ScoresDir() + "score/" + name, WorkRoot() + name);
            page1 = WorkRoot() + "Song.BMP";
        }
        ::chmod(page1.c_str(), 0444);

        CreateForms();
        // Another score first: the first opening empties the folder, later ones do not.
        OpenScore(MakeScore("Prelude", 1, 40, 30, "prelude"));
        const Paths paths{WorkDir(), ExtractFilePath(page1), outside};
        c.prepare(paths);
        // The window's folder and its lock file beside it are the window's own.
        const std::string own = paths.work.substr(0, paths.work.size() - 1);
        const FolderTree before = SnapshotTree({ScoresDir(), WorkRoot()}, own);

        OpenScore(page1);
        EXPECT_EQ(PageShown(Form1->Image1->Picture()->Bitmap()), 1);
        EXPECT_EQ(PageShown(Form1->Image2->Picture()->Bitmap()), 2);
        ResizeAllPages();
        DestroyForms();

        const FolderTree after = SnapshotTree({ScoresDir(), WorkRoot()}, own);
        EXPECT_EQ(after.size(), before.size());
        for (const auto& [path, entry] : before) {
            auto it = after.find(path);
            if (it == after.end())
                ADD_FAILURE() << path << " is gone";
            else
                EXPECT_TRUE(it->second == entry) << path << " changed";
        }
        services.Clear();
        fs::remove_all(ScoresDir());
        for (const auto& e : fs::directory_iterator(WorkRoot()))
            fs::remove_all(e.path());
    }
}

// A killed run leaves its folder with stale pages and a cut-short copy; the next window clears
// it, and a shorter score of the same name ends where it ends.
TEST_F(WorkFolderTest, NextStartClearsWhatAKilledRunLeft)
{
    const std::string dead = WorkRoot() + "window-K1lled/";
    fs::create_directories(dead);
    for (const char* name : {"SONG.BMP", "SONG1.BMP", "SONG2.BMP", "SONG3.BMP", "SONG4.BMP"})
        WritePage(dead + name, 9);
    WriteFileBytes(dead + ".folivant-new-123-0-abc-0", {1, 2});

    const std::string page1 = MakeScore("Song", 2);
    CreateForms(page1);
    EXPECT_FALSE(fs::exists(dead));
    EXPECT_EQ(EntryNames(WorkDir()), (std::set<std::string>{"Song.BMP", "Song1.BMP"}));
    EXPECT_FALSE(FileExists(Form1->PagePath(2)));   // the score ends after its page 2
}
