// An import killed with SIGKILL (or a crash) leaves its hidden folder behind, marked as the
// program's: the next window on the same work folder, or the next folivant-bmp run on the same
// output folder, removes it, and nothing a person put there.
#include "HostileFiles.h"
#include "ImportChildren.h"

#include "core/WorkFolders.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The hidden folders of imports in a folder.
int StagingFolders(const std::string& folder)
{
    int count = 0;
    for (const auto& entry : fs::directory_iterator(folder))
        count += entry.path().filename().string().rfind(".folivant-import-", 0) == 0;
    return count;
}

// Whether a hidden folder of the import's own (not the person's ".folivant-import-mine") holds its
// mark in full: killed before that, the folder is no import's as far as a later run can tell.
bool MarkedStagingFolder(const std::string& folder)
{
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        std::error_code error;
        if (name.rfind(".folivant-import-", 0) == 0 && name != ".folivant-import-mine" &&
            fs::file_size(entry.path() / ".folivant-mark", error) > 0 && !error)
            return true;
    }
    return false;
}

}   // namespace

TEST(ImportLeftovers, TheNextWindowRemovesWhatAKilledImportLeft)
{
    TempDir home, scores;
    const std::string root = home.Str() + "/Work/";
    fs::create_directories(root + "window-mine");
    WriteText(root + "window-mine/NOTES.txt", "a person's folder named like a window's");
    WriteFileBytes(scores.File("Slow.pdf"), NestedFormsPdf(9, 10));

    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
        // A window importing a page that takes hours to draw.
        WorkFolderLease lease(root);
        ssize_t written = ::write(fds[1], lease.Path().c_str(), lease.Path().size());
        (void)written;
        ImportOptions options;
        options.dpi = 72;
        const std::unique_ptr<ImportTask> task = ImportTask::Start({scores.File("Slow.pdf"), lease.Path(), "SLOW", options});
        std::this_thread::sleep_for(std::chrono::seconds(60));
        ::_exit(0);
    }
    ::close(fds[1]);
    char buffer[4096] = {};
    const ssize_t n = ::read(fds[0], buffer, sizeof buffer - 1);
    ::close(fds[0]);
    const std::string folder(buffer, n > 0 ? size_t(n) : 0);
    const bool staged = !folder.empty() && WaitUntil([&] { return MarkedStagingFolder(folder); }, 20000);
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    ASSERT_TRUE(staged) << "the import made no hidden folder in " << folder;
    ASSERT_EQ(StagingFolders(folder), 1);

    const WorkFolderLease next(root);
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_FALSE(fs::exists(folder.substr(0, folder.size() - 1) + ".lock"));
    EXPECT_EQ(ReadText(root + "window-mine/NOTES.txt"), "a person's folder named like a window's");
}

TEST(ImportLeftovers, TheNextFolivantBmpRunRemovesWhatAKilledOneLeft)
{
    TempDir scores, out;
    WriteFileBytes(scores.File("Slow.pdf"), NestedFormsPdf(9, 10));
    WriteFileBytes(scores.File("Good.jpg"), ColourJpeg(40, 30));
    fs::create_directories(out.File(".folivant-import-mine"));
    WriteText(out.File(".folivant-import-mine/PAGE.BMP"), "a person's folder named like the tool's");
    WriteText(out.File("NOTES.txt"), "the player's notes");

    // Killed once its hidden folder is there, besides the person's.
    const ToolRun killed = RunTool({"import", "--dpi", "72", scores.File("Slow.pdf"), out.Str()}, 60, 1, SIGKILL,
                                   [&out](pid_t) { return MarkedStagingFolder(out.Str()); });
    EXPECT_EQ(killed.exitCode, 128 + SIGKILL) << killed.err;
    ASSERT_EQ(StagingFolders(out.Str()), 2) << "the killed import left no hidden folder";

    const ToolRun next = RunTool({"import", scores.File("Good.jpg"), out.Str()}, 60);
    EXPECT_EQ(next.exitCode, 0) << next.err;
    EXPECT_EQ(EntryNames(out.Str()), (std::set<std::string>{".folivant-import-mine", "GOOD.BMP", "NOTES.txt"}));
    EXPECT_EQ(ReadText(out.File(".folivant-import-mine/PAGE.BMP")), "a person's folder named like the tool's");
}
