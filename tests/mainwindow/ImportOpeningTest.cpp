// Opening scores kept as PDF files, TIFF files and image pages: the pages land in the work folder
// as BMP pages and everything after the opening works on them as on copied pages.
#include "support/ViewerFixture.h"

#include "core/Files.h"
#include "import/ScoreImport.h"
#include "support/ScoreFiles.h"

#include <filesystem>

namespace fs = std::filesystem;

// Writes PDF, TIFF and PNG scores whose page n is filled with the colour PageColour(n), opens them
// in the viewer and reads the centre pixel of a slot back into a page number, so the checks
// compare page numbers instead of pictures. The expected names show the page rule: the first page
// has no number and page n carries n - 1. Messages, errors and progress windows are collected in
// services. The tests of failed or cancelled imports compare the work folder's contents before and
// after.
class ImportOpeningTest : public ViewerTest {
protected:
    static QColor Colour(int page)
    {
        const RGBQuad c = PageColour(page);
        return QColor(c.Red, c.Green, c.Blue);
    }
    // The page whose colour is nearest the bitmap's centre, within rendering error (0: none).
    static int PageNear(const Bitmap& bitmap)
    {
        // An empty bitmap has no centre pixel to read, so it gives 0, the same answer as a colour
        // that matches no page.
        if (bitmap.Empty())
            return 0;
        const RGBQuad c = bitmap.PixelColor(bitmap.Width() / 2, bitmap.Height() / 2);
        // The limit starts at 9 and the test below is strict, so channel differences adding up to
        // 8 still match and 9 gives 0. On a tie the lower page number stays.
        int best = 0, bestDistance = 3 * 3;
        for (int page = 1; page < 256; ++page) {
            const RGBQuad p = PageColour(page);
            const int distance = std::abs(c.Red - p.Red) + std::abs(c.Green - p.Green) + std::abs(c.Blue - p.Blue);
            if (distance < bestDistance) {
                best = page;
                bestDistance = distance;
            }
        }
        return best;
    }
    // Neither reader looks at whether the slot is visible, so an empty slot is tested with
    // Visible() instead.
    int Left() const { return PageNear(Form1->Image1->Picture()->Bitmap()); }
    int Right() const { return PageNear(Form1->Image2->Picture()->Bitmap()); }

    std::string MakePdf(const std::string& name, int pages)
    {
        fs::create_directories(ScoresDir() + "pdf");
        const std::string path = ScoresDir() + "pdf/" + name;
        std::vector<QColor> colours;
        for (int page = 1; page <= pages; ++page)
            colours.push_back(Colour(page));
        WriteColourPdf(path, colours);
        return path;
    }
};

TEST_F(ImportOpeningTest, APdfOpensLikeABmpScoreAndThePageKeysReachItsEnd)
{
    const std::string pdf = MakePdf("Mass.pdf", 3);
    // Taken before the opening and compared near the end, to show that the import and the paging
    // change nothing beside the score.
    const auto scoreFolder = FileContents(ScoresDir() + "pdf");
    CreateForms();
    OpenScore(pdf);

    EXPECT_TRUE(services.messages.empty());
    EXPECT_TRUE(services.errors.empty());
    EXPECT_EQ(EntryNames(WorkDir()), (std::set<std::string>{"MASS.BMP", "MASS1.BMP", "MASS2.BMP"}));
    EXPECT_EQ(Form1->Caption(), "폴리반(Folivant)...MASS");
    EXPECT_EQ(Form1->FirstPageFile, WorkDir() + "MASS.BMP");
    EXPECT_EQ(Form1->HasSecondPage, 1);
    ASSERT_EQ(services.progressWindows.size(), 1u);
    EXPECT_TRUE(services.progressWindows[0].cancellable);

    struct Step {
        int left, right;
        const char *leftLabel, *rightLabel;
    };
    // Row 0 is the state after opening, each later row the state after one Page Down. With three
    // pages the view moves one page at a time; the last press finds nothing further, so page 3
    // stays and only its label changes.
    const Step steps[] = {
        {1, 2, "Page #1", "Page #2"},
        {2, 3, "Page #2", "Page #3"},
        {3, 0, "Page #3", ""},
        {3, 0, "End Page", ""},
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(i);
        if (i > 0)
            Press(VK_NEXT);
        EXPECT_EQ(Left(), steps[i].left);
        EXPECT_EQ(Form1->Panel3->Caption(), steps[i].leftLabel);
        EXPECT_EQ(Form1->Panel7->Caption(), steps[i].rightLabel);
        if (steps[i].right)
            EXPECT_EQ(Right(), steps[i].right);
        else
            EXPECT_FALSE(Form1->Image2->Visible());
    }
    EXPECT_EQ(FileContents(ScoresDir() + "pdf"), scoreFolder);

    // Exit takes the score's pages out of the work folder.
    const std::string work = WorkDir();
    DestroyForms();
    EXPECT_TRUE(!fs::exists(work) || EntryNames(work).empty());
}

TEST_F(ImportOpeningTest, PageSetAndTiffOpenInEveryMode)
{
    const std::string dir = ScoresDir() + "set/";
    fs::create_directories(dir);
    // The three names differ in the letter case of both stem and extension, yet must be gathered
    // as one set from the first name alone.
    WriteSolidImage(dir + "Chorale.png", Colour(1));
    WriteSolidImage(dir + "CHORALE1.PNG", Colour(2));
    WriteSolidImage(dir + "chorale2.Png", Colour(3));
    WriteFileBytes(dir + "Suite.tiff", SolidTiff({Colour(1), Colour(2)}, 30, 20));
    CreateForms();

    OpenScore(dir + "Chorale.png");
    EXPECT_EQ(EntryNames(WorkDir()), (std::set<std::string>{"CHORALE.BMP", "CHORALE1.BMP", "CHORALE2.BMP"}));
    EXPECT_EQ(Left(), 1);
    EXPECT_EQ(Right(), 2);

    // The right mode, then a turned mode: page 1 on its own, turned.
    Click(Form1->mnuDispRight);
    OpenScore(dir + "Suite.tiff");
    EXPECT_EQ(EntryNames(WorkDir()), (std::set<std::string>{"SUITE.BMP", "SUITE1.BMP"}));
    EXPECT_EQ(Form1->ScoreName, "SUITE");
    EXPECT_EQ(Right(), 1);
    EXPECT_EQ(Form1->Panel7->Caption(), "Page #1");
    Press(VK_NEXT);
    EXPECT_EQ(Right(), 2);
    // Page 2 was showing, so page 1 here means that choosing a mode returns to the start.
    Click(Form1->mnuDispCW);
    EXPECT_EQ(Form1->Image2->Picture()->Bitmap().Width(), 20);   // 30 x 20 turned
    EXPECT_EQ(Right(), 1);
}

TEST_F(ImportOpeningTest, CancellingTheImportLeavesTheOpenScoreAsACancelledDialogDoes)
{
    const std::string etude = MakeScore("Etude", 2);
    const std::string pdf = MakePdf("Mass.pdf", 3);
    CreateForms();
    OpenScore(etude);
    const auto work = FileContents(WorkDir());

    // Set after Etude is open, so the cancel falls on the PDF's import.
    services.cancelProgressAt = 0;
    OpenScore(pdf);
    EXPECT_TRUE(services.progressWindows.back().cancelled);
    EXPECT_EQ(FileContents(WorkDir()), work);
    EXPECT_EQ(Form1->Caption(), "폴리반(Folivant)");
    EXPECT_EQ(Form1->ScoreName, "ETUDE");
    EXPECT_EQ(Form1->FirstPageFile, WorkDir() + "ETUDE.BMP");
    EXPECT_EQ(Left(), 1);
    EXPECT_EQ(Right(), 2);
    EXPECT_TRUE(services.messages.empty());
    Press(VK_NEXT);
    EXPECT_EQ(Left(), 2);
}

TEST_F(ImportOpeningTest, ABadScoreIsReportedAndTheOpenScoreStays)
{
    const std::string etude = MakeScore("Etude", 2);
    const std::string pageless = ScoresDir() + "score/Empty.pdf";
    // The page tree is well formed but has a count of 0, so the expected message is the one for no
    // pages, not the one for damage.
    WriteFileBytes(pageless, HandMadePdf({"<< /Type /Catalog /Pages 2 0 R >>",
                                        "<< /Type /Pages /Kids [] /Count 0 >>"}));
    CreateForms();
    OpenScore(etude);
    const auto work = FileContents(WorkDir());

    OpenScore(pageless);
    ASSERT_EQ(services.messages.size(), 1u);
    EXPECT_EQ(services.messages[0].text, kImportNoPagesMessage);
    EXPECT_EQ(FileContents(WorkDir()), work);
    EXPECT_EQ(Form1->ScoreName, "ETUDE");
    EXPECT_EQ(Left(), 1);
}

TEST_F(ImportOpeningTest, CommandLineOpensAPdfAndABadOneOpensNothing)
{
    CreateForms(MakePdf("Mass.pdf", 2));
    EXPECT_EQ(Form1->ScoreLoaded, 1);
    EXPECT_EQ(Left(), 1);
    EXPECT_EQ(Right(), 2);
    DestroyForms();

    const std::string junk = ScoresDir() + "junk.pdf";
    WriteFileBytes(junk, {'n', 'o'});
    // Drops what the first start recorded, so the single message counted below belongs to the junk
    // file.
    services.Clear();
    CreateForms(junk);
    EXPECT_EQ(Form1->ScoreLoaded, 0);
    ASSERT_EQ(services.messages.size(), 1u);
    EXPECT_EQ(services.messages[0].text, kImportDamagedMessage);
    EXPECT_TRUE(EntryNames(WorkDir()).empty());
}

TEST_F(ImportOpeningTest, RestoringTheWorkPagesMakesThemAgainFromTheScore)
{
    CreateForms();
    OpenScore(MakePdf("Mass.pdf", 2));
    // As the resizing tool leaves them: pages written over.
    Bitmap small = MakeBitmap24(5, 5, [](int, int) { return RGBQuad{}; });
    small.SaveToFile(WorkDir() + "MASS.BMP");
    // Set by hand, as the test wrote over the page without the viewer taking part; choosing the
    // mode then makes the pages again.
    Form1->WorkChanged = 1;

    Click(Form1->mnuDualPage);
    EXPECT_TRUE(services.messages.empty());
    EXPECT_EQ(Left(), 1);
    EXPECT_EQ(Right(), 2);
    EXPECT_EQ(EntryNames(WorkDir()), (std::set<std::string>{"MASS.BMP", "MASS1.BMP"}));
    EXPECT_FALSE(services.progressWindows.back().cancellable);
}
