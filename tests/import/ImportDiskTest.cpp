// Pages are written only where the disk can hold them and still keep its reserve free: a score
// that will not fit is refused before a page is written, and pages that turn out larger than
// expected are refused as they come, never filling the disk.
#include "HostileFiles.h"
#include "ImportChildren.h"

#include "core/WorkFolders.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

uint64_t BytesUnder(const std::string& folder)
{
    uint64_t bytes = 0;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        struct stat st;
        if (::lstat(it->path().c_str(), &st) == 0 && S_ISREG(st.st_mode))
            bytes += uint64_t(st.st_size);
    }
    return bytes;
}

// A disk of `capacity` bytes holding nothing but what the folder holds; it remembers the most it
// has held when asked.
struct SmallDisk {
    std::string folder;
    uint64_t capacity;
    std::shared_ptr<uint64_t> mostUsed = std::make_shared<uint64_t>(0);

    bool operator()(const std::string&, DiskSpace& space) const
    {
        const uint64_t used = BytesUnder(folder);
        *mostUsed = std::max(*mostUsed, used);
        space.total = capacity;
        space.available = capacity > used ? capacity - used : 0;
        return true;
    }
};

}   // namespace

TEST(ImportDisk, PagesTheDiskCannotHoldAreRefusedAndItsReserveStaysFree)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> pdf;
        uint64_t capacity;
        int page;   // the page refused; 0: the score before any page
    };
    // 73 x 73 pixels a page, about 6.6 KB each as 8 bits: 33 MB in all.
    // 144 x 144 colour pages, 62 KB each as they come out where 22 KB were expected: eight fit
    // with the reserve of 60,000 bytes.
    const Case cases[] = {
        {"5000 pages, refused before any is written", ManyPagesPdf(5000, 72, 72, false), 20u << 20, 0},
        {"colour pages larger than expected, refused as they come", ManyPagesPdf(12, 144, 144, true), 600000, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir scores, work;
        WriteFileBytes(scores.File("Score.pdf"), c.pdf);
        ImportOptions options;
        options.dpi = 72;
        options.threads = 1;
        const SmallDisk disk{work.Str(), c.capacity};
        options.diskSpace = disk;
        const ImportResult result = ImportScore(scores.File("Score.pdf"), work.Str(), "SCORE", options);
        EXPECT_EQ(result.status, ImportResult::Failed);
        EXPECT_EQ(result.error.kind, ImportFailure::DiskFull);
        EXPECT_EQ(result.error.page, c.page);
        EXPECT_EQ(result.message, ImportFailureText({ImportFailure::DiskFull, c.page, ""}));
        EXPECT_TRUE(EntryNames(work.Str()).empty());
        EXPECT_LE(*disk.mostUsed, c.capacity - DiskReserve(c.capacity));
        if (c.page == 0) {
            EXPECT_LT(*disk.mostUsed, 100u) << "pages were written before the score was refused";
        }
    }
}

// folivant-bmp on a real small disk: a file system of 4 MiB of its own (tmpfs in a private mount
// namespace), which the test can make when user namespaces are allowed.
TEST(ImportDisk, FolivantBmpOnASmallDiskRefusesWhatDoesNotFit)
{
    TempDir scores, out;
    const std::string many = scores.File("Many.pdf"), colour = scores.File("Colour.pdf");
    WriteFileBytes(many, ManyPagesPdf(5000, 72, 72, false));
    WriteFileBytes(colour, ManyPagesPdf(40, 144, 144, true));
    // Each run says how it ended and what it left on the disk.
    const std::string script =
        "mount -t tmpfs -o size=4m folivant-test \"$1\" || exit 97\n"
        "for run in \"$3 72\" \"$4 144\"; do\n"
        "  set -- \"$1\" \"$2\" \"$3\" \"$4\" $run\n"
        "  \"$2\" import --dpi \"$6\" \"$5\" \"$1\"; echo \"exit=$? left=$(ls -A \"$1\" | wc -l)\"\n"
        "done\n";
    const ToolRun run = RunProgram("unshare", {"--user", "--map-root-user", "--mount", "sh", "-c", script, "sh",
                                               out.Str(), ToolPath(), many, colour},
                                   120);
    if (run.exitCode == 97 || run.out.find("exit=") == std::string::npos)
        GTEST_SKIP() << "no file system of the test's own here: " << run.err;
    EXPECT_EQ(run.out, "exit=1 left=0\nexit=1 left=0\n") << run.err;
    EXPECT_NE(run.err.find(ImportFailureText({ImportFailure::DiskFull, 0, ""})), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("쪽을 쓸 자리가 모자랍니다"), std::string::npos) << run.err;
    EXPECT_TRUE(EntryNames(out.Str()).empty());
}
