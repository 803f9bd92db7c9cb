// Hostile and unlucky score files, through the import as the window runs it (ImportTask, in a
// child process) and through folivant-bmp import: each is refused with its kind and message, or
// imported whole, or stopped by a cancel (a signal for the tool) within a second; within a time
// bound that a watchdog enforces, within a memory bound measured in the child, and with the score's
// folder and the destination left as they were.
#include "HostileFiles.h"
#include "ImportChildren.h"

#include "core/WorkFolders.h"
#include "support/ScoreFiles.h"
#include "support/TestFiles.h"

#include <QImageReader>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// truncate extends the nine header bytes to the wanted size; the added range reads as zeros and,
// where the file system supports holes, takes hardly any disk space.
void MakeSparse(const std::string& path, off_t size)
{
    WriteFileBytes(path, {'%', 'P', 'D', 'F', '-', '1', '.', '4', '\n'});
    if (::truncate(path.c_str(), size) != 0)
        throw std::runtime_error("cannot make " + path);
}

// Works on its own copy, so the caller's bytes stay whole. A keep beyond the size would pad with
// zeros instead of cutting.
std::vector<uint8_t> Cut(std::vector<uint8_t> bytes, size_t keep)
{
    bytes.resize(keep);
    return bytes;
}

// One row of the test table: how to make the file and what both runs must report. Rows are filled
// by position and leave off trailing fields, so a new field belongs at the end. In the sparse PDF
// row, "0, 0, 512, 0, 300" reads page 0, pages 0, 512 MB, threads 0, cancel after 300 ms.
struct Hostile {
    const char* name;
    std::function<std::string(const TempDir&)> make;   // makes the score file, returns its path
    ImportResult::Status status;
    // None for rows that are imported or cancelled.
    ImportFailure kind;
    // The page the failure names, counted from 1; 0 when it concerns the file as a whole or there
    // is no failure.
    int page;
    int pages = 0;            // pages made, when imported
    uint64_t budgetMB = 512;
    // Reaches only the library run; the tool's command line does not carry it.
    int threads = 0;
    int cancelAfterMs = 0;    // the library cancels, the tool gets SIGTERM
    double dpi = 72;
    int largestSide = 0;      // > 0: no page side is larger
};

// The budgets are chosen against decoded sizes. A 16-bit page of 23000 x 23000 is 1058 million
// bytes, about 1009 MB, over the default 512. At 1 bit, 30000 x 30000 packs into about 107 MB,
// less than the 128 of the PNG row, so that refusal holds only if the import counts more than the
// packed pixels. Each file is made when its test runs, not when the table is built.
const Hostile kHostile[] = {
    {"FIFO named as a PDF", [](const TempDir& d) { MakeFifo(d.File("x.pdf")); return d.File("x.pdf"); },
     ImportResult::Failed, ImportFailure::NotRegularFile, 0},
    {"FIFO named as a TIFF", [](const TempDir& d) { MakeFifo(d.File("x.tif")); return d.File("x.tif"); },
     ImportResult::Failed, ImportFailure::NotRegularFile, 0},
    {"FIFO named as a PNG", [](const TempDir& d) { MakeFifo(d.File("x.png")); return d.File("x.png"); },
     ImportResult::Failed, ImportFailure::NotRegularFile, 0},
    {"FIFO as page 2 of a page set",
     [](const TempDir& d) {
         // Ordinary pages stand on both sides of the FIFO, so the failure must name page 2 and not
         // the set as a whole.
         WriteSolidImage(d.File("Set.png"), Qt::white);
         MakeFifo(d.File("Set1.png"));
         WriteSolidImage(d.File("Set2.png"), Qt::white);
         return d.File("Set.png");
     },
     ImportResult::Failed, ImportFailure::NotRegularFile, 2},
    {"a device named as a PDF",
     [](const TempDir& d) { fs::create_symlink("/dev/zero", d.File("zero.pdf")); return d.File("zero.pdf"); },
     ImportResult::Failed, ImportFailure::NotRegularFile, 0},
    {"a folder named as a PNG", [](const TempDir& d) { fs::create_directory(d.File("dir.png")); return d.File("dir.png"); },
     ImportResult::Failed, ImportFailure::NotRegularFile, 0},
    {"sparse file larger than any score",
     [](const TempDir& d) { MakeSparse(d.File("huge.pdf"), off_t(kMaxScoreFileBytes) + 1); return d.File("huge.pdf"); },
     ImportResult::Failed, ImportFailure::FileTooLarge, 0},
    {"sparse PDF within the size, cancelled while it is read",
     [](const TempDir& d) { MakeSparse(d.File("sparse.pdf"), off_t(900) << 20); return d.File("sparse.pdf"); },
     ImportResult::Cancelled, ImportFailure::None, 0, 0, 512, 0, 300},
    {"PDF of nested forms, cancelled while its page is drawn",
     [](const TempDir& d) { WriteFileBytes(d.File("nested.pdf"), NestedFormsPdf(9, 10)); return d.File("nested.pdf"); },
     ImportResult::Cancelled, ImportFailure::None, 0, 0, 512, 0, 500},
    {"PDF page of a 200-inch MediaBox at 300 dpi",
     [](const TempDir& d) { WriteFileBytes(d.File("poster.pdf"), ManyPagesPdf(1, 14400, 14400, false)); return d.File("poster.pdf"); },
     ImportResult::Imported, ImportFailure::None, 0, 1, 128, 0, 0, 300, kMaxRenderedSide},
    {"16-bit grey PNG pages that the budget decodes one at a time",
     [](const TempDir& d) {
         // One page decodes to 4500 * 4500 * 2 = 40.5 million bytes, about 39 MB. All eight
         // together would need about 309 MB against a budget of 128, although the row asks for
         // eight threads.
         const std::vector<uint8_t> page = BlackGrey16Png(4500, 4500);
         WriteFileBytes(d.File("Bomb.png"), page);
         // Bomb.png is page 1 and Bomb1.png to Bomb7.png follow as pages 2 to 8, the eight the row
         // expects.
         for (int n = 1; n < 8; ++n)
             WriteFileBytes(d.File("Bomb" + std::to_string(n) + ".png"), page);
         return d.File("Bomb.png");
     },
     ImportResult::Imported, ImportFailure::None, 0, 8, 128, 8},
    {"16-bit grey PNG of 23000 x 23000",
     [](const TempDir& d) { WriteFileBytes(d.File("big.png"), PngHeaderBomb(23000, 23000, 16, 0)); return d.File("big.png"); },
     ImportResult::Failed, ImportFailure::OverMemoryBudget, 1},
    {"1-bit PNG at the page limits, over a small budget",
     [](const TempDir& d) { WriteFileBytes(d.File("mono.png"), PngHeaderBomb(30000, 30000, 1, 0)); return d.File("mono.png"); },
     ImportResult::Failed, ImportFailure::OverMemoryBudget, 1, 0, 128},
    {"1-bit TIFF at the page limits, over a small budget",
     [](const TempDir& d) { WriteTiff(d.File("mono.tif"), 1, 30000, 30000, 1); return d.File("mono.tif"); },
     ImportResult::Failed, ImportFailure::OverMemoryBudget, 1, 0, 64},
    {"grey JPEG at the page limits",
     [](const TempDir& d) { WriteFileBytes(d.File("big.jpg"), JpegHeaderBomb(30000, 30000)); return d.File("big.jpg"); },
     ImportResult::Failed, ImportFailure::OverMemoryBudget, 1},
    {"PNG wider than a page may be",
     [](const TempDir& d) { WriteFileBytes(d.File("wide.png"), PngHeaderBomb(30001, 2, 1, 0)); return d.File("wide.png"); },
     ImportResult::Failed, ImportFailure::PageTooLarge, 1},
    {"two-image TIFF cut in its second image",
     [](const TempDir& d) { WriteCutTiff(d.File("cut.tif")); return d.File("cut.tif"); },
     ImportResult::Failed, ImportFailure::Damaged, 2},
    {"JPEG cut short",
     [](const TempDir& d) {
         const std::vector<uint8_t> whole = ColourJpeg(300, 200);
         // Loses the last third and keeps the start, so the file still opens like a JPEG and is
         // expected to fail as damaged on page 1.
         WriteFileBytes(d.File("cut.jpg"), Cut(whole, whole.size() * 2 / 3));
         return d.File("cut.jpg");
     },
     ImportResult::Failed, ImportFailure::Damaged, 1},
    {"PDF without pages",
     [](const TempDir& d) {
         // The page tree is present but empty, so the expected failure is NoPages and not Damaged.
         WriteFileBytes(d.File("none.pdf"), HandMadePdf({"<< /Type /Catalog /Pages 2 0 R >>",
                                                         "<< /Type /Pages /Kids [] /Count 0 >>"}));
         return d.File("none.pdf");
     },
     ImportResult::Failed, ImportFailure::NoPages, 0},
    {"TIFF of 10000 images",
     [](const TempDir& d) { WriteTiff(d.File("long.tif"), 10000, 16, 8, 1); return d.File("long.tif"); },
     ImportResult::Imported, ImportFailure::None, 0, 10000},
    {"page set of 1500 pages",
     [](const TempDir& d) {
         WriteSolidImage(d.File("Many.png"), Qt::white, 30, 20);
         // The image is encoded once and its bytes are copied 1499 times, which keeps making the
         // set cheap.
         const std::vector<uint8_t> page = ReadFileBytes(d.File("Many.png"));
         for (int n = 1; n < 1500; ++n)
             WriteFileBytes(d.File("Many" + std::to_string(n) + ".png"), page);
         return d.File("Many.png");
     },
     ImportResult::Imported, ImportFailure::None, 0, 1500},
};

// Generous: only a hang or a run of minutes fails it.
constexpr int kLimitSeconds = 60;
// Memory a child may take beyond the budget: the libraries, the file being read, and what
// AddressSanitizer keeps of freed memory for a while.
constexpr long kAllowanceKb = (96 + (kAddressSanitizer ? 256 : 0)) * 1024;

// GoogleTest finds this through the namespace of Hostile and shows the row's name in its messages;
// otherwise it would dump the bytes of the struct.
void PrintTo(const Hostile& h, std::ostream* out) { *out << h.name; }

// GoogleTest builds a new fixture for each row, so each has its own two folders: scores receives
// the made file, work is the destination of both imports.
class HostileImport : public ::testing::TestWithParam<Hostile> {
protected:
    static void SetUpTestSuite() { ApplyImportProcessSettings(); }
    TempDir scores, work;
};

}   // namespace

// Runs each row twice on the same file, first through the library in a child process and then
// through the command line tool, and checks the folders after each run. The second run counts the
// entries in work, so it needs the first to have left that folder as it was.
TEST_P(HostileImport, IsRefusedOrImportedWithinTimeMemoryAndLeavesTheFoldersAsTheyWere)
{
    const Hostile& h = GetParam();
    const std::string file = h.make(scores);
    // Taken after make, so the score file itself is part of the state that must not change.
    const auto scoresBefore = FolderListing(scores.Str()), workBefore = FolderListing(work.Str());
    // Built from the expected kind, page and path, not from a result. The library's message must
    // equal it, while the tool's error output need only contain it.
    const std::string text = ImportFailureText({h.kind, h.page, file});

    ImportRequest request{file, work.Str(), "SCORE", {}};
    request.options.dpi = h.dpi;
    request.options.threads = h.threads;
    // From MB to bytes: 512 << 20 is 536870912. The tool gets the plain number of MB instead.
    request.options.memoryBudget = h.budgetMB << 20;
    // The cancel delay comes before the time limit here, but after it in RunTool below. Both are
    // plain integers, so the compiler would accept them swapped.
    const ChildImport child = ImportInChild(request, h.cancelAfterMs, kLimitSeconds);
    // Fatal, because without a result the fields checked below mean nothing.
    ASSERT_TRUE(child.ended) << "no result within " << kLimitSeconds << " s";
    EXPECT_EQ(child.status, h.status) << child.message;
    EXPECT_EQ(child.kind, h.kind) << child.message;
    EXPECT_EQ(child.page, h.page);
    EXPECT_EQ(child.pages, h.pages);
    if (h.status == ImportResult::Failed) {
        EXPECT_EQ(child.message, text);
    }
    if (h.cancelAfterMs > 0) {
        EXPECT_LT(child.afterCancel, 1.0) << "the cancel took effect after " << child.afterCancel << " s";
        // The decoder itself stopped, not only the task that waited for it.
        EXPECT_GE(child.threadsAfterCancel, 0.0) << "the decoding threads still ran 3 s after the cancel";
        EXPECT_LT(child.threadsAfterCancel, 1.0);
    }
    // Used by the poster row: 14400 points at 300 dpi would be 14400 / 72 * 300 = 60000 pixels a
    // side, and the page must be imported within the row's limit instead.
    if (h.largestSide > 0) {
        EXPECT_LE(child.largestSide, h.largestSide);
    }
    // Growth is measured in KB. A budget of 128 MB without AddressSanitizer allows 131072 + 98304
    // = 229376 KB.
    EXPECT_LT(child.growthKb, long(h.budgetMB) * 1024 + kAllowanceKb) << "peak growth " << child.growthKb / 1024 << " MB";
    // Holds for imported rows too: the library run may leave no pages in the destination.
    EXPECT_EQ(FolderListing(work.Str()), workBefore);
    EXPECT_EQ(FolderListing(scores.Str()), scoresBefore);

    // dpi is cut to an integer, since std::to_string of a double would give "72.000000".
    std::vector<std::string> args{"import", "--dpi", std::to_string(int(h.dpi)), "--memory",
                                  std::to_string(h.budgetMB), file, work.Str()};
    const ToolRun run = RunTool(args, kLimitSeconds, h.cancelAfterMs);
    // RunTool's -2 stands for a tool that did not end in time; the checks on its output would then
    // be pointless.
    ASSERT_NE(run.exitCode, -2) << "folivant-bmp did not end within " << kLimitSeconds << " s";
    switch (h.status) {
    case ImportResult::Imported:
        EXPECT_EQ(run.exitCode, 0) << run.err;
        // The tool is expected to print one line for each page, and the destination to hold one
        // entry for each and nothing more.
        EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), h.pages);
        EXPECT_EQ(EntryNames(work.Str()).size(), size_t(h.pages));
        // Unlike the library run, the tool leaves its pages in work. They are removed here so that
        // the last comparison with workBefore can hold; the new folder's own time does not matter,
        // as a listing covers only what is inside.
        fs::remove_all(work.Path());
        fs::create_directory(work.Path());
        break;
    case ImportResult::Failed:
        EXPECT_EQ(run.exitCode, 1) << run.err;
        EXPECT_NE(run.err.find(text), std::string::npos) << run.err;
        break;
    case ImportResult::Cancelled:
        // The shell's convention for an end by signal: 128 + 15 = 143.
        EXPECT_EQ(run.exitCode, 128 + SIGTERM) << run.err;
        EXPECT_NE(run.err.find("interrupted"), std::string::npos) << run.err;
        EXPECT_LT(run.seconds, 1.0) << "SIGTERM took effect after " << run.seconds << " s";
        break;
    }
    // The tool's own peak, the whole process: what the libraries take at start counts here.
    EXPECT_LT(run.maxRssKb, long(h.budgetMB) * 1024 + 2 * kAllowanceKb) << "peak " << run.maxRssKb / 1024 << " MB";
    // For failed and cancelled rows nothing was removed above, so this shows that the tool left no
    // partial pages behind.
    EXPECT_EQ(FolderListing(work.Str()), workBefore);
    EXPECT_EQ(FolderListing(scores.Str()), scoresBefore);
}

INSTANTIATE_TEST_SUITE_P(Files, HostileImport, ::testing::ValuesIn(kHostile),
                         [](const ::testing::TestParamInfo<Hostile>& row) {
                             // Test names may hold only letters, digits and underscores, so "JPEG
                             // cut short" becomes JPEG_cut_short. They must also be unique: two
                             // rows that differ only in punctuation would collide.
                             std::string name;
                             // The cast matters because std::isalnum is undefined for negative
                             // values, which a plain char can have.
                             for (const char* c = row.param.name; *c; ++c)
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return name;
                         });
