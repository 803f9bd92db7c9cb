// Margin crop: a page's content box against scanner specks and dark borders, one box a score, and
// the fitted page's notes drawn larger with the crop on, through the page keys and the pages made
// ahead; off, the pages exactly as without it.
#include "viewer/ModelFixture.h"

#include "viewer/OverlayFit.h"
#include "viewer/PageCrop.h"
#include "viewer/PagePreparer.h"

#include <tuple>

namespace {

constexpr int kW = 400, kH = 500;

void Fill(Bitmap& b, int left, int top, int width, int height, uint8_t grey)
{
    for (int y = top; y < top + height; ++y)
        for (int x = left; x < left + width; ++x) {
            uint8_t* p = b.ScanLine(y) + static_cast<size_t>(x) * 3;
            p[0] = p[1] = p[2] = grey;
        }
}

enum class Border { None, Left, Top, Right, Bottom };

// A scanned page: white paper, "notes" (staff lines and a note block) inside (100, 120) - (300, 380),
// specks in the margins (single pixels and a 2 x 2 clump), and a dark band along one edge.
Bitmap ScannedPage(Border border, int noteTop = 120)
{
    Bitmap b;
    b.SetSizeForOverwrite(kW, kH, PixelFormat::pf24bit);
    Fill(b, 0, 0, kW, kH, 255);
    for (int line = 0; line < 5; ++line)
        Fill(b, 100, noteTop + 20 + line * 10, 200, 1, 0);
    Fill(b, 100, noteTop, 12, 260, 30);      // a stem-like block from the top of the box to its bottom
    Fill(b, 290, noteTop + 100, 10, 40, 0);  // a note at the right edge of the box
    Fill(b, 10, 10, 1, 1, 0);
    Fill(b, 390, 30, 1, 1, 0);
    Fill(b, 20, 470, 2, 2, 0);
    Fill(b, 360, 250, 1, 1, 0);
    switch (border) {
    case Border::Left:
        Fill(b, 0, 0, 15, kH, 10);
        break;
    case Border::Top:
        Fill(b, 0, 0, kW, 12, 10);
        break;
    case Border::Right:
        Fill(b, kW - 20, 0, 20, kH, 10);
        break;
    case Border::Bottom:
        Fill(b, 0, kH - 9, kW, 9, 10);
        break;
    case Border::None:
        break;
    }
    return b;
}

TEST(PageCropTest, ContentBoxIgnoresSpecksAndDarkBorders)
{
    for (Border border : {Border::None, Border::Left, Border::Top, Border::Right, Border::Bottom}) {
        SCOPED_TRACE(static_cast<int>(border));
        const Rect box = FindContentBox(ScannedPage(border));
        EXPECT_EQ(box, (Rect{100, 120, 200, 260}));
    }
    // Another page's notes lower down: the union holds both; the margin stays within the page.
    const Rect both = UnionBox(FindContentBox(ScannedPage(Border::None)), FindContentBox(ScannedPage(Border::None, 200)));
    EXPECT_EQ(both, (Rect{100, 120, 200, 340}));
    EXPECT_EQ(WithMargin(both, kW, kH), (Rect{90, 110, 220, 360}));
    EXPECT_EQ(WithMargin(Rect{2, 3, 390, 495}, kW, kH), (Rect{0, 0, 400, 500}));
    // A blank page has no content; a page of 8-bit greys is read as well.
    Bitmap blank = ScannedPage(Border::None);
    Fill(blank, 0, 0, kW, kH, 255);
    EXPECT_EQ(FindContentBox(blank).width, 0);
    Bitmap grey = ScannedPage(Border::Left);
    grey.SetPixelFormat(PixelFormat::pf8bit);
    EXPECT_EQ(FindContentBox(grey), (Rect{100, 120, 200, 260}));

    const Bitmap cut = CropPage(ScannedPage(Border::None), Rect{100, 120, 200, 260});
    ASSERT_EQ(std::make_pair(cut.Width(), cut.Height()), std::make_pair(200, 260));
    EXPECT_EQ(cut.PixelColor(0, 0).Red, 30);    // the block's top-left corner
    EXPECT_EQ(cut.PixelColor(199, 110).Red, 0); // the note at the right edge
}

TEST(PageCropTest, APageReachingBeyondTheScoresBoxKeepsItsNotes)
{
    const Rect scoreBox = WithMargin(FindContentBox(ScannedPage(Border::None)), kW, kH);
    ASSERT_EQ(scoreBox, (Rect{90, 110, 220, 280}));
    // Within the score's box: cut to it. Notes lower down (120 to 460): the box grows to hold them.
    EXPECT_EQ(PageCropBox(ScannedPage(Border::Left), scoreBox), scoreBox);
    EXPECT_EQ(PageCropBox(ScannedPage(Border::None, 200), scoreBox), (Rect{90, 110, 220, 360}));
    EXPECT_EQ(PageCropBox(ScannedPage(Border::None), Rect{}).width, 0);

    // The same part of the page as fractions, for a page drawn from its document; cut to the page.
    const PageRenderRequest part = DocumentPart(2, Rect{100, 50, 200, 400}, kW, kH);
    EXPECT_EQ(part.page, 2);
    EXPECT_DOUBLE_EQ(part.left, 0.25);
    EXPECT_DOUBLE_EQ(part.top, 0.1);
    EXPECT_DOUBLE_EQ(part.right, 0.75);
    EXPECT_DOUBLE_EQ(part.bottom, 0.9);
    const PageRenderRequest cut = DocumentPart(0, Rect{-10, 250, 500, 400}, kW, kH);
    EXPECT_DOUBLE_EQ(cut.left, 0.0);
    EXPECT_DOUBLE_EQ(cut.right, 1.0);
    EXPECT_DOUBLE_EQ(cut.top, 0.5);
    EXPECT_DOUBLE_EQ(cut.bottom, 1.0);
    const PageRenderRequest whole = DocumentPart(0, Rect{}, kW, kH);
    EXPECT_EQ(std::make_tuple(whole.left, whole.top, whole.right, whole.bottom), std::make_tuple(0.0, 0.0, 1.0, 1.0));
}

class MarginCropTest : public ModelTest {
protected:
    // A score of two scanned pages, the second with its notes lower down.
    std::string MakeScannedScore()
    {
        const std::string dir = ScoresDir() + "scan/";
        std::filesystem::create_directories(dir);
        ScannedPage(Border::Left).SaveToFile(dir + "SCAN.BMP");
        ScannedPage(Border::Right, 200).SaveToFile(dir + "SCAN1.BMP");
        ScannedPage(Border::Top).SaveToFile(dir + "SCAN2.BMP");
        return dir + "SCAN.BMP";
    }
    // The width in pixels of the staff lines across the middle of what a slot shows: the longest
    // run of dark pixels on any row.
    static int StaffWidth(const Bitmap& b)
    {
        int longest = 0;
        for (int y = 0; y < b.Height(); ++y) {
            int run = 0;
            for (int x = 0; x < b.Width(); ++x) {
                run = b.PixelColor(x, y).Red < 64 ? run + 1 : 0;
                longest = std::max(longest, run);
            }
        }
        return longest;
    }
    static bool SamePixels(const Bitmap& a, const Bitmap& b)
    {
        if (a.Width() != b.Width() || a.Height() != b.Height())
            return false;
        for (int y = 0; y < a.Height(); ++y)
            for (int x = 0; x < a.Width(); ++x)
                if (!(a.PixelColor(x, y) == b.PixelColor(x, y)))
                    return false;
        return true;
    }
};

TEST_F(MarginCropTest, FittedNotesAreLargerWithTheCropAndUnchangedWithout)
{
    for (bool preparing : {false, true}) {
        SCOPED_TRACE(preparing ? "preparing" : "on the window's thread");
        prepare = preparing;
        Start();
        Open(MakeScannedScore());
        Mode(DisplayMode::Right);
        if (!viewer->AutoScaleOn())   // the settings remember it from the round before
            Apply(viewer->ToggleAutoScale());
        ASSERT_EQ(Content(Slot::Right), SlotView::Content::Overlay);
        const Bitmap plain = Shown(Slot::Right);
        const int plainWidth = StaffWidth(plain);

        Run(Command::MarginCrop);
        ASSERT_TRUE(viewer->Checked(Command::MarginCrop));
        const Bitmap cropped = Shown(Slot::Right);
        EXPECT_EQ(std::make_pair(cropped.Width(), cropped.Height()), std::make_pair(plain.Width(), plain.Height()));
        // The score's box with its margin, (90, 110) - (310, 470): 220 of the 400 pixels wide. Fitted
        // to the same area, the staff is far wider.
        EXPECT_GT(StaffWidth(cropped), plainWidth * 14 / 10) << plainWidth;

        // The next page through the page key, made ahead when preparing: cut to the same box.
        const size_t served = preparing ? viewer->Preparer()->Served() : 0;
        if (preparing)
            viewer->Preparer()->WaitIdle();
        Press(PageAction::NextPage);
        if (preparing) {
            EXPECT_GT(viewer->Preparer()->Served(), served);
        }
        EXPECT_NEAR(StaffWidth(Shown(Slot::Right)), StaffWidth(cropped), 2);
        Press(PageAction::PreviousPage);

        Run(Command::MarginCrop);
        EXPECT_TRUE(SamePixels(Shown(Slot::Right), plain));
        EXPECT_TRUE(errors.empty()) << errors.front();
        Stop();
    }
    // Turned on while the pages on show are also among the pages made ahead (two pages, one page
    // further: pages 2 and 3 are the neighbours' pages too): both are cut, exactly as pages made at
    // once are.
    Bitmap aheadLeft, aheadRight, plainLeft;
    for (bool preparing : {true, false}) {
        prepare = preparing;
        Start();
        Open(MakeScannedScore());
        Mode(DisplayMode::TwoPages);
        if (!viewer->AutoScaleOn())
            Apply(viewer->ToggleAutoScale());
        if (preparing) {
            viewer->Preparer()->WaitIdle();
            Press(PageAction::NextPage);
            viewer->Preparer()->WaitIdle();
            plainLeft = Shown(Slot::Left);
            Run(Command::MarginCrop);
            aheadLeft = Shown(Slot::Left);
            aheadRight = Shown(Slot::Right);
            EXPECT_FALSE(SamePixels(aheadLeft, plainLeft));
        } else {
            ASSERT_TRUE(viewer->Checked(Command::MarginCrop));
            Press(PageAction::NextPage);
            EXPECT_TRUE(SamePixels(Shown(Slot::Left), aheadLeft));
            EXPECT_TRUE(SamePixels(Shown(Slot::Right), aheadRight));
            Run(Command::MarginCrop);
        }
        Stop();
    }

    // Remembered in the settings file.
    Start();
    Run(Command::MarginCrop);
    Stop();
    EXPECT_NE(ReadSettings().find("MarginCrop=1"), std::string::npos) << ReadSettings();
    Start();
    EXPECT_TRUE(viewer->Checked(Command::MarginCrop));
}

}  // namespace
