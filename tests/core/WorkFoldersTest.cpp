// Work folders and what killed runs leave: only what carries the program's mark and has no live
// owner is removed, recursively, never through a link and never outside the folder it is in.
#include "core/Files.h"
#include "core/WorkFolders.h"
#include "support/TestFiles.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A process id that no process has any more.
pid_t EndedProcess()
{
    const pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(0);
    ::waitpid(pid, nullptr, 0);
    return pid;
}

// What a killed run leaves of a temporary folder: made in a child that ends without removing it.
std::string AbandonedTemporaryFolder(const std::string& parent)
{
    int fds[2];
    EXPECT_EQ(::pipe(fds), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
        std::unique_ptr<TemporaryFolder> folder = TemporaryFolder::Create(parent);
        const std::string path = folder ? folder->Path() : std::string();
        ssize_t written = ::write(fds[1], path.c_str(), path.size());
        (void)written;
        WriteText(path + "PAGE.BMP", "half an import");
        ::_exit(0);   // no destructor runs, as under a kill
    }
    ::close(fds[1]);
    char buffer[4096] = {};
    const ssize_t n = ::read(fds[0], buffer, sizeof buffer - 1);
    ::close(fds[0]);
    ::waitpid(pid, nullptr, 0);
    return n > 0 ? std::string(buffer, size_t(n)) : std::string();
}

}   // namespace

// Each window keeps its copies in a folder of its own under the shared work folder; the folders a
// killed run left (marked, no lock held on them) go when the next window starts, with whatever is
// in them; a running window's stay, and so does a folder a person named like one.
TEST(WorkFolders, AbandonedWindowFoldersAreRemovedAndNothingElse)
{
    TempDir tmp;
    const std::string root = tmp.Str() + "/Work/";
    fs::create_directories(root);
    // What a killed window leaves: its folder with copies, a cut-short copy and an import's hidden
    // folder, and its lock file with the mark, no longer locked.
    const std::string dead = root + "window-dead00/";
    fs::create_directories(dead + ".folivant-import-abc123/deeper");
    WriteText(dead + "SONG2.BMP", "stale page");
    WriteText(dead + ".folivant-new-1-2-3-0", "half a copy");
    WriteText(dead + ".folivant-import-abc123/SONG.BMP", "staged page");
    WriteText(dead + ".folivant-import-abc123/deeper/x", "deeper still");
    WriteText(root + "window-dead00.lock", kWindowFolderMark);
    // Links inside it lead out of the work folder: they go, what they lead to stays.
    const std::string outside = tmp.Str() + "/Outside/";
    fs::create_directories(outside);
    WriteText(outside + "KEEP.BMP", "the player's own page");
    fs::create_directory_symlink(outside, dead + "link-to-folder");
    fs::create_symlink(outside + "KEEP.BMP", dead + ".folivant-import-abc123/link-to-file");
    // Named like window folders by a person: no mark.
    fs::create_directories(root + "window-x");
    WriteText(root + "window-x/NOTES.txt", "mine");
    fs::create_directories(root + "window-y");
    WriteText(root + "window-y.lock", "");
    WriteText(root + ".folivant-copy-Ab12Cd", "half a copy in the shared folder");
    WriteText(root + "SONG.BMP", "a page kept in the work folder");

    auto first = std::make_unique<WorkFolderLease>(root);
    WorkFolderLease second(root);
    ASSERT_FALSE(first->Path().empty());
    ASSERT_FALSE(second.Path().empty());
    EXPECT_NE(first->Path(), second.Path());
    EXPECT_EQ(ExtractFilePath(first->Path().substr(0, first->Path().size() - 1)), root);
    EXPECT_FALSE(fs::exists(dead));
    EXPECT_FALSE(fs::exists(root + "window-dead00.lock"));
    EXPECT_FALSE(fs::exists(root + ".folivant-copy-Ab12Cd"));
    EXPECT_EQ(ReadText(outside + "KEEP.BMP"), "the player's own page");
    EXPECT_EQ(ReadText(root + "window-x/NOTES.txt"), "mine");
    EXPECT_TRUE(fs::exists(root + "window-y"));
    EXPECT_EQ(ReadText(root + "SONG.BMP"), "a page kept in the work folder");

    // One window's deletions never reach the other's copies, whatever the pattern.
    WriteText(first->Path() + "SongBook.BMP", "first");
    WriteText(second.Path() + "SongBook.BMP", "second");
    EXPECT_EQ(ShellDelete(first->Path() + "SONG*.*"), 0);
    EXPECT_EQ(ReadText(second.Path() + "SongBook.BMP"), "second");

    // A third start clears nothing that a running window holds; an emptied folder goes at exit.
    const std::string firstPath = first->Path();
    { WorkFolderLease third(root); }
    EXPECT_TRUE(fs::exists(firstPath));
    EXPECT_TRUE(fs::exists(second.Path() + "SongBook.BMP"));
    first.reset();
    EXPECT_FALSE(fs::exists(firstPath));

    // No work folder: no lease, and nothing is made.
    WorkFolderLease none(tmp.Str() + "/NoWork/");
    EXPECT_TRUE(none.Path().empty());
    EXPECT_FALSE(fs::exists(tmp.Str() + "/NoWork"));
}

// A folder that runs write into (folivant-bmp's OUTDIR): what ended runs left there goes, what a
// running one is writing and what a person put there stays.
TEST(WorkFolders, AbandonedTemporariesAreRemovedAndNothingElse)
{
    TempDir tmp;
    const std::string folder = tmp.Str() + "/";
    const std::string abandoned = AbandonedTemporaryFolder(folder);
    ASSERT_FALSE(abandoned.empty());
    ASSERT_TRUE(fs::exists(abandoned + "PAGE.BMP"));
    std::unique_ptr<TemporaryFolder> held = TemporaryFolder::Create(folder);
    ASSERT_TRUE(held);
    WriteText(held->Path() + "PAGE.BMP", "being imported");
    const std::string deadFresh = ".folivant-new-" + std::to_string(EndedProcess()) + "-0-1f-0";
    const std::string ownFresh = ".folivant-new-" + std::to_string(::getpid()) + "-0-1f-0";
    for (const std::string& name : {deadFresh, ownFresh, std::string(".folivant-new-notanumber"), std::string("PAGE.BMP")})
        WriteText(folder + name, "bytes");
    fs::create_directories(folder + ".folivant-import-person");
    WriteText(folder + ".folivant-import-person/PAGE.BMP", "mine");
    // A mark that is a link is no mark.
    fs::create_directories(folder + ".folivant-import-linked");
    fs::create_symlink(held->Path() + ".folivant-mark", folder + ".folivant-import-linked/.folivant-mark");

    RemoveAbandonedTemporaries(folder);
    EXPECT_FALSE(fs::exists(abandoned));
    EXPECT_FALSE(fs::exists(folder + deadFresh));
    EXPECT_TRUE(fs::exists(held->Path() + "PAGE.BMP"));
    EXPECT_TRUE(fs::exists(folder + ownFresh));
    EXPECT_TRUE(fs::exists(folder + ".folivant-new-notanumber"));
    EXPECT_TRUE(fs::exists(folder + "PAGE.BMP"));
    EXPECT_TRUE(fs::exists(folder + ".folivant-import-person/PAGE.BMP"));
    EXPECT_TRUE(fs::exists(folder + ".folivant-import-linked"));

    // The process's own fresh files go when it is being ended.
    RemoveOwnTemporaries(folder);
    EXPECT_FALSE(fs::exists(folder + ownFresh));
    EXPECT_TRUE(fs::exists(folder + ".folivant-new-notanumber"));

    // A temporary folder goes with its object, whatever is in it.
    const std::string heldPath = held->Path();
    fs::create_directories(heldPath + "inside");
    held.reset();
    EXPECT_FALSE(fs::exists(heldPath));
}

TEST(WorkFolders, DiskReserveIsAHundredthWithinItsBounds)
{
    const uint64_t MiB = uint64_t(1) << 20;
    EXPECT_EQ(DiskReserve(4 * MiB), 4 * MiB / 10);          // a tenth of a small disk
    EXPECT_EQ(DiskReserve(500 * MiB), 16 * MiB);            // at least 16 MiB
    EXPECT_EQ(DiskReserve(50000 * MiB), 500 * MiB);         // 1 %
    EXPECT_EQ(DiskReserve(uint64_t(4) << 40), 1024 * MiB);  // at most 1 GiB
}
