// Importing PDF files, TIFF files of several images and image page sets into BMP pages.
#include "import/ScoreImport.h"

#include "HostileFiles.h"

#include "support/ScoreFiles.h"
#include "support/TestFiles.h"

#include <QCoreApplication>
#include <QImage>
#include <QImageReader>
#include <QProcess>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <tiffio.h>

namespace fs = std::filesystem;

namespace {

// The colour at the centre of a page file, and its format.
struct PageLook {
    // The depth the page was stored at, which shows how the import classed its content: 1 bit, 8
    // bits or 24 bits.
    PixelFormat format;
    int width, height;
    // One sample stands for the whole page, which works because the pages checked through it are
    // filled with a single colour.
    RGBQuad centre;
};

// Reads the page back from its file, so the checks see what was stored on disk and not what the
// import held in memory.
PageLook Look(const std::string& path)
{
    const Bitmap b = LoadBitmap(path);
    return {b.GetPixelFormat(), b.Width(), b.Height(), b.PixelColor(b.Width() / 2, b.Height() / 2)};
}

// Allows two levels of rounding per channel, as from drawing a PDF or decoding a JPEG: a red of
// 200 matches 198 to 202. RGBQuad's fourth member is not compared.
bool Near(const RGBQuad& c, const QColor& q)
{
    return std::abs(c.Red - q.red()) <= 2 && std::abs(c.Green - q.green()) <= 2 && std::abs(c.Blue - q.blue()) <= 2;
}

// Sources and results live in separate folders. A listing of work then tells what the import
// produced, and the contents of scores, taken before and after, tell whether it changed its input.
class ScoreImportTest : public ::testing::Test {
protected:
    // Runs an import to its end and hands back the result without committing it, so a test can
    // look at the state before Commit. With the base name SCORE, the first page becomes SCORE.BMP
    // and the next one SCORE1.BMP.
    ImportResult Import(const std::string& file, const std::function<bool(int, int)>& progress = {})
    {
        ImportOptions options;
        // A fixed resolution makes the page sizes predictable: 144 points are 2 inches, so 200
        // pixels.
        options.dpi = 100;
        return ImportScore(file, work.Str(), "SCORE", options, progress);
    }

    TempDir scores, work;
};

// One sample for each depth a page can be stored at. The channels of kColour lie up to 160 levels
// apart, far too many to pass as grey; kGrey needs 8 bits, and kWhite fits in 1.
const QColor kColour(200, 40, 90), kGrey(128, 128, 128), kWhite(255, 255, 255);

}   // namespace

TEST_F(ScoreImportTest, PdfPagesBecomeBmpPagesInOrderAtTheirOwnDepth)
{
    const std::string pdf = scores.File("Mass.pdf");
    WriteColourPdf(pdf, {kColour, kGrey, kWhite}, QSizeF(144, 72));
    // Taken after the PDF is written and before the import runs, so the comparison at the end
    // shows that importing neither changed the source nor put files beside it.
    const auto before = FileContents(scores.Str());

    ImportResult result = Import(pdf);
    ASSERT_EQ(result.status, ImportResult::Imported) << result.message;
    EXPECT_TRUE(EntryNames(work.Str()).size() == 1);   // only the staging folder until committed
    ASSERT_TRUE(result.pages->Commit());
    result.pages.reset();

    // The whole set is compared, so a staging folder left behind fails the test just as a missing
    // page does.
    EXPECT_EQ(EntryNames(work.Str()), (std::set<std::string>{"SCORE.BMP", "SCORE1.BMP", "SCORE2.BMP"}));
    const PageLook one = Look(work.File("SCORE.BMP")), two = Look(work.File("SCORE1.BMP")),
                   three = Look(work.File("SCORE2.BMP"));
    // 2 x 1 inches at 100 dpi.
    EXPECT_EQ(one.width, 200);
    EXPECT_EQ(one.height, 100);
    EXPECT_EQ(one.format, PixelFormat::pf24bit);
    EXPECT_TRUE(Near(one.centre, kColour));
    // Depth is chosen page by page: the colour page before this one does not force the grey page
    // to 24 bits.
    EXPECT_EQ(two.format, PixelFormat::pf8bit);
    EXPECT_TRUE(Near(two.centre, kGrey));
    EXPECT_EQ(three.format, PixelFormat::pf1bit);
    EXPECT_TRUE(Near(three.centre, kWhite));
    EXPECT_EQ(FileContents(scores.Str()), before);
}

TEST_F(ScoreImportTest, EveryImageOfATiffIsAPage)
{
    const std::string tiff = scores.File("Suite.TIF");
    // The second and third images differ from their neighbours, so pages stored in the wrong order
    // would show. The fourth repeats the first colour and is checked by its width alone.
    WriteFileBytes(tiff, SolidTiff({kColour, kGrey, QColor(10, 200, 30), kColour}, 12, 8));
    // A page-set neighbour is not part of a TIFF that holds its own pages.
    WriteSolidImage(scores.File("Suite1.png"), kWhite);

    ImportResult result = Import(tiff);
    ASSERT_EQ(result.status, ImportResult::Imported) << result.message;
    ASSERT_TRUE(result.pages->Commit());
    // Four images give four files; a fifth entry would mean that Suite1.png had been taken in as
    // well.
    EXPECT_EQ(EntryNames(work.Str()).size(), 4u);
    EXPECT_TRUE(Near(Look(work.File("SCORE.BMP")).centre, kColour));
    EXPECT_EQ(Look(work.File("SCORE1.BMP")).format, PixelFormat::pf8bit);
    EXPECT_TRUE(Near(Look(work.File("SCORE2.BMP")).centre, QColor(10, 200, 30)));
    EXPECT_EQ(Look(work.File("SCORE3.BMP")).width, 12);
}

TEST_F(ScoreImportTest, PageSetIsFoundWithoutRegardToLetterCaseUpToTheFirstGap)
{
    // The spelling of the base name and of the extension varies from file to file, and so does the
    // image format. The import is given the first file and has to find the others by their
    // numbers.
    WriteSolidImage(scores.File("Chorale.png"), kWhite);
    WriteSolidImage(scores.File("CHORALE1.PNG"), kGrey);
    WriteSolidImage(scores.File("chorale2.Jpg"), kColour);
    // The same colour as the page before, so this one is recognised by its width of 10.
    WriteSolidImage(scores.File("Chorale3.bmp"), kColour, 10, 10);
    WriteSolidImage(scores.File("Chorale5.png"), kColour);   // after the gap: not a page
    // What follows the base name is not a number, so this file does not belong to the set either.
    WriteSolidImage(scores.File("ChoraleX.png"), kColour);
    const auto before = FileContents(scores.Str());

    ImportResult result = Import(scores.File("Chorale.png"));
    ASSERT_EQ(result.status, ImportResult::Imported) << result.message;
    ASSERT_TRUE(result.pages->Commit());

    EXPECT_EQ(EntryNames(work.Str()),
              (std::set<std::string>{"SCORE.BMP", "SCORE1.BMP", "SCORE2.BMP", "SCORE3.BMP"}));
    EXPECT_EQ(Look(work.File("SCORE.BMP")).format, PixelFormat::pf1bit);
    EXPECT_EQ(Look(work.File("SCORE1.BMP")).format, PixelFormat::pf8bit);
    EXPECT_EQ(Look(work.File("SCORE2.BMP")).format, PixelFormat::pf24bit);   // lossy colour
    EXPECT_TRUE(Near(Look(work.File("SCORE2.BMP")).centre, kColour));
    EXPECT_EQ(Look(work.File("SCORE3.BMP")).width, 10);
    EXPECT_EQ(FileContents(scores.Str()), before);
}

TEST_F(ScoreImportTest, BadInputFailsWithItsMessageAndLeavesNothing)
{
    // PDF objects refer to each other by number, so their position in the lists below matters: the
    // catalogue is object 1, the page tree 2, the page 3 and the encryption dictionary 4.
    const std::string catalogue = "<< /Type /Catalog /Pages 2 0 R >>";
    const std::string page = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 72 72] >>";
    std::vector<uint8_t> truncatedPng;
    {
        // Written only to obtain the bytes of a valid PNG. The first half keeps the signature and
        // header, so the file is still recognised as a PNG and fails when its pixel data runs out.
        WriteSolidImage(scores.File("whole.png"), kColour, 300, 300);
        truncatedPng = ReadFileBytes(scores.File("whole.png"));
        truncatedPng.resize(truncatedPng.size() / 2);
        fs::remove(scores.File("whole.png"));
    }
    std::vector<uint8_t> truncatedTiff = SolidTiff({kColour, kGrey}, 50, 50);
    truncatedTiff.resize(truncatedTiff.size() / 3);
    const std::string tooWide = scores.File("wide.png");
    {
        // One pixel past the limit in width, but a single row at one bit per pixel. The image
        // takes very little memory, so its width is the reason for refusing it.
        QImage wide(Bitmap::kMaxSide + 1, 1, QImage::Format_Mono);
        // A new QImage has undefined pixels; filling it gives the saved file definite contents.
        wide.fill(1);
        ASSERT_TRUE(wide.save(QString::fromStdString(tooWide)));
    }

    struct Case {
        const char* name;
        std::string file;
        std::vector<uint8_t> bytes;   // empty: the file is already there
        const char* message;
        // Tells apart failures that share a message: a missing file and a damaged one both give
        // kImportDamagedMessage, but the kinds are Unreadable and Damaged.
        ImportFailure kind;
        // Counted from 1. It is 0 where the failure concerns the file as a whole, such as a locked
        // PDF or one without pages.
        int page;
    };
    // The PDF without pages is well formed apart from its empty page tree, so it must be reported
    // as NoPages and not as Damaged.
    const Case cases[] = {
        {"not a PDF", "junk.pdf", {'%', 'P', 'D', 'F', '-', '1', '.', '4', '\n', 'x'}, kImportDamagedMessage,
         ImportFailure::Damaged, 0},
        {"locked PDF", "locked.pdf",
         HandMadePdf({catalogue, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>", page,
                      "<< /Filter /Standard /V 1 /R 2 /P -4 /O <" + std::string(64, 'a') + "> /U <" +
                          std::string(64, 'b') + "> >>"},
                     "/Encrypt 4 0 R /ID [<0123456789abcdef0123456789abcdef><0123456789abcdef0123456789abcdef>]"),
         kImportLockedMessage, ImportFailure::Locked, 0},
        {"PDF without pages", "empty.pdf", HandMadePdf({catalogue, "<< /Type /Pages /Kids [] /Count 0 >>"}),
         kImportNoPagesMessage, ImportFailure::NoPages, 0},
        {"truncated PNG", "cut.png", truncatedPng, kImportDamagedMessage, ImportFailure::Damaged, 1},
        {"truncated TIFF", "cut.tif", truncatedTiff, kImportDamagedMessage, ImportFailure::Damaged, 1},
        {"image wider than a page may be", "wide.png", {}, kImportTooLargeMessage, ImportFailure::PageTooLarge, 1},
        {"TIFF compression nobody decodes", "odd.tiff", SolidTiff({kColour}, 8, 8, 40000), kImportUnsupportedMessage,
         ImportFailure::Unsupported, 1},
        {"missing file", "absent.png", {}, kImportDamagedMessage, ImportFailure::Unreadable, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = scores.File(c.file);
        // Two cases carry no bytes: wide.png was saved above, while absent.png must stay missing.
        if (!c.bytes.empty())
            WriteFileBytes(path, c.bytes);
        // Files of earlier cases stay in the folder, so the snapshot is taken anew for each case,
        // after its own file is written.
        const auto before = FileContents(scores.Str());
        ImportResult result = Import(path);
        EXPECT_EQ(result.status, ImportResult::Failed);
        EXPECT_EQ(result.message, c.message);
        EXPECT_EQ(result.error.kind, c.kind);
        EXPECT_EQ(result.error.page, c.page);
        EXPECT_EQ(result.error.file, path);
        EXPECT_FALSE(result.pages);
        // The result is still alive here, so the staging folder must already be gone when a failed
        // import returns, not just when its result is destroyed.
        EXPECT_TRUE(EntryNames(work.Str()).empty());
        EXPECT_EQ(FileContents(scores.Str()), before);
    }
}

TEST_F(ScoreImportTest, CancellingLeavesNothingBehind)
{
    // A page that takes hours to draw: the import is still running when it is cancelled.
    const std::string pdf = scores.File("Slow.pdf");
    WriteFileBytes(pdf, NestedFormsPdf(9, 10));
    int calls = 0;
    // The callback's return value decides whether the import goes on. The first call makes calls 1
    // and returns true; the second makes it 2 and returns false, which cancels.
    ImportResult result = Import(pdf, [&calls](int done, int total) {
        EXPECT_TRUE(total == 0 || total == 1) << total;   // 0 while the pages are counted
        EXPECT_EQ(done, 0);
        return ++calls < 2;
    });
    EXPECT_EQ(result.status, ImportResult::Cancelled);
    // Exactly two: once the callback has returned false it must not be called again.
    EXPECT_EQ(calls, 2);
    EXPECT_FALSE(result.pages);
    EXPECT_TRUE(EntryNames(work.Str()).empty());
}

TEST(PdfPageDpi, CoversTheLargestSlotOfTheScreenUpTo300Dpi)
{
    struct Case {
        double width, height;   // points
        ScreenSize screen;
        // Compared exactly although it is a double, so PdfPageDpi has to return a whole number.
        double dpi;
    };
    // Results are rounded up, so a page never falls short of its slot by a fraction. 595 points
    // are 8.264 inches, and 992 / 8.264 is 120.04, which becomes 121; likewise 1888 / 11.694 is
    // 161.4 and becomes 162. The larger of the two directions counts: for the first screen the
    // other one gives 1248 / 11.694, about 107.
    const Case cases[] = {
        // An A4 page turned on its side: its width spans the slot's height, its height the width.
        {595, 842, {1280, 1024, 1.0}, 121},   // (1024 - 32) / 8.26 inches
        {595, 842, {1920, 1080, 1.0}, 162},   // (1920 - 32) / 11.69 inches
        {595, 842, {1920, 1080, 2.0}, 300},   // twice as many device pixels: the ceiling
        {842, 595, {1920, 1080, 1.0}, 229},   // landscape: (1920 - 32) / 8.26 inches
    };
    for (const Case& c : cases)
        EXPECT_EQ(PdfPageDpi(c.width, c.height, c.screen), c.dpi) << c.screen.width << "x" << c.screen.height;
}

// The command-line tool does the same conversion for batch use.
TEST(ImportTool, WritesThePagesIntoTheFolderAndReportsBadInput)
{
    // Located from the folder of the running test program, so this test depends on the layout of
    // the build tree and on the tool having been built.
    const QString tool = QCoreApplication::applicationDirPath() + "/../src/tools/folivant-bmp";
    TempDir scores, out;
    const std::string pdf = scores.File("Mass.pdf");
    WriteColourPdf(pdf, {kColour, kGrey}, QSizeF(72, 36));
    // Runs the tool to its end and returns its exit code. Both texts are replaced on each call, so
    // the checks after a run see the output of that run alone.
    auto run = [&tool](const QStringList& args, QString& stdoutText, QString& stderrText) {
        QProcess process;
        process.start(tool, args);
        // Waits up to a minute. The output and the exit code are read afterwards, when the process
        // has ended.
        process.waitForFinished(60000);
        stdoutText = QString::fromUtf8(process.readAllStandardOutput());
        stderrText = QString::fromUtf8(process.readAllStandardError());
        return process.exitCode();
    };
    QString text, errors;
    EXPECT_EQ(run({"import", "--dpi", "50", QString::fromStdString(pdf), QString::fromStdString(out.Str())}, text, errors), 0)
        << errors.toStdString();
    // Without a name given, the pages take the source file's name in capitals: Mass.pdf gives
    // MASS. Standard output lists one file per line in page order.
    EXPECT_EQ(text, "MASS.BMP\nMASS1.BMP\n");
    EXPECT_EQ(EntryNames(out.Str()), (std::set<std::string>{"MASS.BMP", "MASS1.BMP"}));
    // 72 points are one inch, so 50 pixels at the 50 dpi asked for.
    EXPECT_EQ(Look(out.File("MASS.BMP")).width, 50);
    EXPECT_EQ(Look(out.File("MASS1.BMP")).format, PixelFormat::pf8bit);

    const std::string junk = scores.File("Junk.pdf");
    WriteFileBytes(junk, {'x'});
    // The exit code separates the causes: 1 for input that cannot be imported, 2 for a command
    // line that lacks the destination folder, as in the run after this one.
    EXPECT_EQ(run({"import", QString::fromStdString(junk), QString::fromStdString(out.Str())}, text, errors), 1);
    EXPECT_TRUE(errors.contains(QString::fromUtf8(kImportDamagedMessage)));
    EXPECT_EQ(run({"import", QString::fromStdString(pdf)}, text, errors), 2);
    // Still the two pages of the first run: neither failing run added a file.
    EXPECT_EQ(EntryNames(out.Str()).size(), 2u);
}

// A scan of grey paper carries a little colour noise: channels up to 8 levels apart still make a
// grey page, 9 apart a colour one.
TEST(PageDepth, GreyToleranceTellsGreyScansFromColourPages)
{
    struct Case {
        const char* name;
        std::function<QRgb(int x, int y)> pixel;
        PixelFormat format;
    };
    // The checkerboard holds nothing but pure black and white, so one bit is enough. In the last
    // case green stays nine above red and blue, as in 120, 129, 120 at x = 0, one level past the
    // tolerance.
    const Case cases[] = {
        {"black and white", [](int x, int y) { return (x + y) % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0); },
         PixelFormat::pf1bit},
        {"grey with up to 4 levels of noise in each channel",
         [](int x, int y) {
             // n and m run from -4 to 4, so two channels differ by at most 8. At (0, 0) v is 100
             // and both are -4, which gives 96, 104, 96: exactly at the limit and still grey.
             const int v = 100 + 10 * (x % 8), n = (x * 7 + y * 3) % 9 - 4, m = (x + 2 * y) % 9 - 4;
             return qRgb(v + n, v - n, v + m);
         },
         PixelFormat::pf8bit},
        {"colour 9 levels from grey", [](int x, int) { return qRgb(120 + x, 129 + x, 120 + x); }, PixelFormat::pf24bit},
    };
    for (const Case& c : cases) {
        // The source format is the same for the three cases, so the depth chosen can come only
        // from the pixel values.
        QImage image(16, 16, QImage::Format_RGB32);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                image.setPixel(x, y, c.pixel(x, y));
        EXPECT_EQ(PageBitmap(image).GetPixelFormat(), c.format) << c.name;
    }
}

// A TIFF's orientation tag says how its rows lie; the page is stored as it is meant to be seen,
// for the images read a row at a time (grey) and through libtiff's RGBA reader (colour) alike.
TEST_F(ScoreImportTest, TiffPagesAreTurnedByTheirOrientation)
{
    // Unequal sides make a page that was not turned show up in its dimensions.
    constexpr int W = 3, H = 2;
    // Gives each of the six stored pixels its own value: 20, 50, 80 in the first row and 110, 140,
    // 170 in the second. A misplaced pixel therefore cannot pass for the right one.
    auto value = [](int x, int y) { return 20 + 30 * (y * W + x); };
    // Where the pixel seen at (x, y) is stored, for each orientation.
    auto stored = [](int orientation, int x, int y) -> std::pair<int, int> {
        // Orientations 5 to 8 swap the axes. For 6, the page is 2 wide and 3 high, and its
        // top-left pixel (0, 0) is stored at (0, 1), so it must read 110; the first stored row
        // becomes the right-hand column.
        switch (orientation) {
        case 2: return {W - 1 - x, y};
        case 3: return {W - 1 - x, H - 1 - y};
        case 4: return {x, H - 1 - y};
        case 5: return {y, x};
        case 6: return {y, H - 1 - x};
        case 7: return {W - 1 - y, H - 1 - x};
        case 8: return {W - 1 - y, x};
        default: return {x, y};
        }
    };
    for (const bool colour : {false, true})
        for (int orientation = 1; orientation <= 8; ++orientation) {
            SCOPED_TRACE((colour ? "colour, orientation " : "grey, orientation ") + std::to_string(orientation));
            const std::string path = scores.File("Turned.tif");
            // Mode "w" replaces the file of the round before, so one path serves for the 16
            // combinations.
            TIFF* tiff = TIFFOpen(path.c_str(), "w");
            ASSERT_TRUE(tiff);
            // TIFFSetField takes variable arguments, which the compiler does not convert to the
            // type a tag expects; the casts here and below supply it.
            TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, uint32_t(W));
            TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, uint32_t(H));
            TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, uint16_t(8));
            TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, uint16_t(colour ? 3 : 1));
            TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, colour ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK);
            TIFFSetField(tiff, TIFFTAG_ORIENTATION, uint16_t(orientation));
            for (int y = 0; y < H; ++y) {
                std::vector<uint8_t> row;
                for (int x = 0; x < W; ++x) {
                    row.push_back(uint8_t(value(x, y)));
                    // Green falls as red rises and blue is half of red, so the channels lie far
                    // more than 8 levels apart and the page stays a colour one.
                    if (colour)
                        row.insert(row.end(), {uint8_t(255 - value(x, y)), uint8_t(value(x, y) / 2)});
                }
                TIFFWriteScanline(tiff, row.data(), uint32_t(y), 0);
            }
            // Closing writes the TIFF's directory, so it has to happen before the import opens the
            // file.
            TIFFClose(tiff);

            ImportResult result = Import(path);
            ASSERT_EQ(result.status, ImportResult::Imported) << result.message;
            ASSERT_TRUE(result.pages->Commit());
            const Bitmap page = LoadBitmap(work.File("SCORE.BMP"));
            const bool turned = orientation >= 5;
            ASSERT_EQ(page.Width(), turned ? H : W);
            ASSERT_EQ(page.Height(), turned ? W : H);
            for (int y = 0; y < page.Height(); ++y)
                for (int x = 0; x < page.Width(); ++x) {
                    const auto [sx, sy] = stored(orientation, x, y);
                    const RGBQuad c = page.PixelColor(x, y);
                    // Compared exactly, unlike Near: turning moves pixels about and must not alter
                    // their values.
                    EXPECT_EQ(c.Red, value(sx, sy)) << x << "," << y;
                    if (colour) {
                        EXPECT_EQ(c.Green, 255 - value(sx, sy)) << x << "," << y;
                    }
                }
            result.pages.reset();
            // The next round commits under the same name, so the old page is removed lest it be
            // read in place of a new one.
            fs::remove(work.File("SCORE.BMP"));
        }
}

// Qt's image readers refuse on their own an image past their allocation limit: such a page is too
// large for the memory allowed, never a damaged one, whatever the limit is set to.
TEST_F(ScoreImportTest, APagePastQtsAllocationLimitIsTooLargeNotDamaged)
{
    WriteFileBytes(scores.File("Big.png"), PngHeaderBomb(5000, 5000, 8, 0));   // 25 MB decoded
    // The limit is a static setting of Qt, shared by the whole process, so it is saved here and
    // put back straight after the import, before any check.
    const int limit = QImageReader::allocationLimit();
    // In megabytes: below the 25 that the image would need.
    QImageReader::setAllocationLimit(16);
    ImportResult result = Import(scores.File("Big.png"));
    QImageReader::setAllocationLimit(limit);
    EXPECT_EQ(result.status, ImportResult::Failed);
    EXPECT_EQ(result.error.kind, ImportFailure::OverMemoryBudget);
    EXPECT_EQ(result.error.page, 1);
}
