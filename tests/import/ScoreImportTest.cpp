// Importing PDF files, TIFF files of several images and image page sets into BMP pages.
#include "import/ScoreImport.h"

#include "support/ScoreFiles.h"
#include "support/TestFiles.h"

#include <QCoreApplication>
#include <QImage>
#include <QProcess>
#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

// The colour at the centre of a page file, and its format.
struct PageLook {
    PixelFormat format;
    int width, height;
    RGBQuad centre;
};

PageLook Look(const std::string& path)
{
    const Bitmap b = LoadBitmap(path);
    return {b.GetPixelFormat(), b.Width(), b.Height(), b.PixelColor(b.Width() / 2, b.Height() / 2)};
}

bool Near(const RGBQuad& c, const QColor& q)
{
    return std::abs(c.Red - q.red()) <= 2 && std::abs(c.Green - q.green()) <= 2 && std::abs(c.Blue - q.blue()) <= 2;
}

class ScoreImportTest : public ::testing::Test {
protected:
    ImportResult Import(const std::string& file, const ImportProgress& progress = {})
    {
        ImportOptions options;
        options.dpi = 100;
        return ImportScore(file, work.Str(), "SCORE", options, progress);
    }

    TempDir scores, work;
};

const QColor kColour(200, 40, 90), kGrey(128, 128, 128), kWhite(255, 255, 255);

}   // namespace

TEST_F(ScoreImportTest, PdfPagesBecomeBmpPagesInOrderAtTheirOwnDepth)
{
    const std::string pdf = scores.File("Mass.pdf");
    WriteColourPdf(pdf, {kColour, kGrey, kWhite}, QSizeF(144, 72));
    const auto before = FileContents(scores.Str());

    ImportResult result = Import(pdf);
    ASSERT_EQ(result.status, ImportResult::Imported) << result.message;
    EXPECT_TRUE(EntryNames(work.Str()).size() == 1);   // only the staging folder until committed
    ASSERT_TRUE(result.pages->Commit());
    result.pages.reset();

    EXPECT_EQ(EntryNames(work.Str()), (std::set<std::string>{"SCORE.BMP", "SCORE1.BMP", "SCORE2.BMP"}));
    const PageLook one = Look(work.File("SCORE.BMP")), two = Look(work.File("SCORE1.BMP")),
                   three = Look(work.File("SCORE2.BMP"));
    // 2 x 1 inches at 100 dpi.
    EXPECT_EQ(one.width, 200);
    EXPECT_EQ(one.height, 100);
    EXPECT_EQ(one.format, PixelFormat::pf24bit);
    EXPECT_TRUE(Near(one.centre, kColour));
    EXPECT_EQ(two.format, PixelFormat::pf8bit);
    EXPECT_TRUE(Near(two.centre, kGrey));
    EXPECT_EQ(three.format, PixelFormat::pf1bit);
    EXPECT_TRUE(Near(three.centre, kWhite));
    EXPECT_EQ(FileContents(scores.Str()), before);
}

TEST_F(ScoreImportTest, EveryImageOfATiffIsAPage)
{
    const std::string tiff = scores.File("Suite.TIF");
    WriteFileBytes(tiff, SolidTiff({kColour, kGrey, QColor(10, 200, 30), kColour}, 12, 8));
    // A page-set neighbour is not part of a TIFF that holds its own pages.
    WriteSolidImage(scores.File("Suite1.png"), kWhite);

    ImportResult result = Import(tiff);
    ASSERT_EQ(result.status, ImportResult::Imported) << result.message;
    ASSERT_TRUE(result.pages->Commit());
    EXPECT_EQ(EntryNames(work.Str()).size(), 4u);
    EXPECT_TRUE(Near(Look(work.File("SCORE.BMP")).centre, kColour));
    EXPECT_EQ(Look(work.File("SCORE1.BMP")).format, PixelFormat::pf8bit);
    EXPECT_TRUE(Near(Look(work.File("SCORE2.BMP")).centre, QColor(10, 200, 30)));
    EXPECT_EQ(Look(work.File("SCORE3.BMP")).width, 12);
}

TEST_F(ScoreImportTest, PageSetIsFoundWithoutRegardToLetterCaseUpToTheFirstGap)
{
    WriteSolidImage(scores.File("Chorale.png"), kWhite);
    WriteSolidImage(scores.File("CHORALE1.PNG"), kGrey);
    WriteSolidImage(scores.File("chorale2.Jpg"), kColour);
    WriteSolidImage(scores.File("Chorale3.bmp"), kColour, 10, 10);
    WriteSolidImage(scores.File("Chorale5.png"), kColour);   // after the gap: not a page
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
    const std::string catalogue = "<< /Type /Catalog /Pages 2 0 R >>";
    const std::string page = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 72 72] >>";
    std::vector<uint8_t> truncatedPng;
    {
        WriteSolidImage(scores.File("whole.png"), kColour, 300, 300);
        truncatedPng = ReadFileBytes(scores.File("whole.png"));
        truncatedPng.resize(truncatedPng.size() / 2);
        fs::remove(scores.File("whole.png"));
    }
    std::vector<uint8_t> truncatedTiff = SolidTiff({kColour, kGrey}, 50, 50);
    truncatedTiff.resize(truncatedTiff.size() / 3);
    const std::string tooWide = scores.File("wide.png");
    {
        QImage wide(Bitmap::kMaxSide + 1, 1, QImage::Format_Mono);
        wide.fill(1);
        ASSERT_TRUE(wide.save(QString::fromStdString(tooWide)));
    }

    struct Case {
        const char* name;
        std::string file;
        std::vector<uint8_t> bytes;   // empty: the file is already there
        const char* message;
    };
    const Case cases[] = {
        {"not a PDF", "junk.pdf", {'%', 'P', 'D', 'F', '-', '1', '.', '4', '\n', 'x'}, kImportDamagedMessage},
        {"locked PDF", "locked.pdf",
         HandMadePdf({catalogue, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>", page,
                      "<< /Filter /Standard /V 1 /R 2 /P -4 /O <" + std::string(64, 'a') + "> /U <" +
                          std::string(64, 'b') + "> >>"},
                     "/Encrypt 4 0 R /ID [<0123456789abcdef0123456789abcdef><0123456789abcdef0123456789abcdef>]"),
         kImportLockedMessage},
        {"PDF without pages", "empty.pdf", HandMadePdf({catalogue, "<< /Type /Pages /Kids [] /Count 0 >>"}),
         kImportNoPagesMessage},
        {"truncated PNG", "cut.png", truncatedPng, kImportDamagedMessage},
        {"truncated TIFF", "cut.tif", truncatedTiff, kImportDamagedMessage},
        {"image wider than a page may be", "wide.png", {}, kImportTooLargeMessage},
        {"TIFF compression nobody decodes", "odd.tiff", SolidTiff({kColour}, 8, 8, 40000), kImportUnsupportedMessage},
        {"missing file", "absent.png", {}, kImportDamagedMessage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = scores.File(c.file);
        if (!c.bytes.empty())
            WriteFileBytes(path, c.bytes);
        const auto before = FileContents(scores.Str());
        ImportResult result = Import(path);
        EXPECT_EQ(result.status, ImportResult::Failed);
        EXPECT_EQ(result.message, c.message);
        EXPECT_FALSE(result.pages);
        EXPECT_TRUE(EntryNames(work.Str()).empty());
        EXPECT_EQ(FileContents(scores.Str()), before);
    }
}

TEST_F(ScoreImportTest, CancellingLeavesNothingBehind)
{
    const std::string pdf = scores.File("Long.pdf");
    WriteColourPdf(pdf, std::vector<QColor>(12, kColour), QSizeF(288, 288));
    int calls = 0;
    ImportResult result = Import(pdf, [&calls](int done, int total) {
        EXPECT_EQ(total, 12);
        EXPECT_LE(done, total);
        return ++calls < 2;
    });
    EXPECT_EQ(result.status, ImportResult::Cancelled);
    EXPECT_FALSE(result.pages);
    EXPECT_TRUE(EntryNames(work.Str()).empty());
}

TEST(PdfPageDpi, CoversTheLargestSlotOfTheScreenUpTo300Dpi)
{
    struct Case {
        double width, height;   // points
        ScreenSize screen;
        double dpi;
    };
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
    const QString tool = QCoreApplication::applicationDirPath() + "/../src/tools/folivant-bmp";
    TempDir scores, out;
    const std::string pdf = scores.File("Mass.pdf");
    WriteColourPdf(pdf, {kColour, kGrey}, QSizeF(72, 36));
    auto run = [&tool](const QStringList& args, QString& stdoutText, QString& stderrText) {
        QProcess process;
        process.start(tool, args);
        process.waitForFinished(60000);
        stdoutText = QString::fromUtf8(process.readAllStandardOutput());
        stderrText = QString::fromUtf8(process.readAllStandardError());
        return process.exitCode();
    };
    QString text, errors;
    EXPECT_EQ(run({"import", "--dpi", "50", QString::fromStdString(pdf), QString::fromStdString(out.Str())}, text, errors), 0)
        << errors.toStdString();
    EXPECT_EQ(text, "MASS.BMP\nMASS1.BMP\n");
    EXPECT_EQ(EntryNames(out.Str()), (std::set<std::string>{"MASS.BMP", "MASS1.BMP"}));
    EXPECT_EQ(Look(out.File("MASS.BMP")).width, 50);
    EXPECT_EQ(Look(out.File("MASS1.BMP")).format, PixelFormat::pf8bit);

    const std::string junk = scores.File("Junk.pdf");
    WriteFileBytes(junk, {'x'});
    EXPECT_EQ(run({"import", QString::fromStdString(junk), QString::fromStdString(out.Str())}, text, errors), 1);
    EXPECT_TRUE(errors.contains(QString::fromUtf8(kImportDamagedMessage)));
    EXPECT_EQ(run({"import", QString::fromStdString(pdf)}, text, errors), 2);
    EXPECT_EQ(EntryNames(out.Str()).size(), 2u);
}
