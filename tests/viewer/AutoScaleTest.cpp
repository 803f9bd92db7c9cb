// Auto-scale: the overlays the model makes for each slot, byte for byte, and what the other
// commands do to them.
#include "viewer/ModelFixture.h"

#include "core/Files.h"
#include "imaging/ImgFlip.h"
#include "imaging/resample.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

bool IsAllWhite(const Bitmap& b)
{
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x) {
            const RGBQuad c = b.PixelColor(x, y);
            if (c.Blue != 255 || c.Green != 255 || c.Red != 255)
                return false;
        }
    return true;
}

// What an overlay must hold: the page file resampled by the resampler's reference path (one pixel
// at a time) with the Mitchell filter to exactly width x height.
Bitmap ExpectedOverlay(const std::string& pageFile, int turns, int width, int height)
{
    Bitmap page = LoadBitmap(pageFile);
    for (int i = 0; i < turns; ++i)
        ImgRotateCCWReference(page);
    Bitmap overlay;
    overlay.SetSize(width, height);
    const FilterEntry& mitchell = FilterTable[kMitchellFilterIndex];
    ResampleBitmapReference(page, overlay, mitchell.Kernel, mitchell.Support);
    return overlay;
}

class AutoScaleTest : public ModelTest {};

// In every mode on a 852 x 573 client area: the overlays' sizes (the page areas: frame less 36
// each way) and their bytes; switched off again, the pages are shown as loaded.
TEST_F(AutoScaleTest, OverlayBytesInEveryMode)
{
    struct Case {
        DisplayMode mode;
        int leftWidth, rightWidth, height;   // 0: no overlay in that slot
    };
    const Case cases[] = {
        {DisplayMode::TwoPages, 390, 390, 537}, {DisplayMode::Left, 441, 0, 537},
        {DisplayMode::Right, 0, 441, 537},      {DisplayMode::Centre, 0, 441, 537},
        {DisplayMode::TurnedCCW, 0, 816, 537},  {DisplayMode::TurnedCW, 0, 816, 537},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ModeName(c.mode));
        OpenIn(c.mode, 3, 50, 70);
        Apply(viewer->ToggleAutoScale());
        ASSERT_TRUE(viewer->AutoScaleOn());
        const std::pair<Slot, int> slots[] = {{Slot::Left, c.leftWidth}, {Slot::Right, c.rightWidth}};
        for (const auto& [slot, width] : slots) {
            if (width == 0) {
                EXPECT_NE(Content(slot), SlotView::Content::Overlay);
                continue;
            }
            const int page = slot == Slot::Right && c.mode == DisplayMode::TwoPages ? 2 : 1;
            const Bitmap expected = ExpectedOverlay(Work() + (page == 1 ? "SONATA.BMP" : "SONATA1.BMP"),
                                                    slot == Slot::Right ? ModeTurns(c.mode) : 0, width, c.height);
            ASSERT_EQ(Content(slot), SlotView::Content::Overlay);
            const Bitmap shown = Shown(slot);
            ASSERT_EQ(shown.Width(), width);
            ASSERT_EQ(shown.Height(), c.height);
            EXPECT_EQ(shown.GetPixelFormat(), PixelFormat::pf24bit);
            EXPECT_TRUE(PixelBytes(shown) == PixelBytes(expected));
        }
        Apply(viewer->ToggleAutoScale());
        for (Slot slot : {Slot::Left, Slot::Right})
            if (viewer->Shows(slot).shown) {
                EXPECT_EQ(Content(slot), SlotView::Content::Page);
            }
        EXPECT_TRUE(errors.empty());
    }
}

// On a screen of twice the pixels the overlay is made in device pixels.
TEST_F(AutoScaleTest, OverlaysInDevicePixels)
{
    OpenIn(DisplayMode::Centre, 1);
    Apply(viewer->SetClientArea(852, 573, 2.0));
    Apply(viewer->ToggleAutoScale());
    EXPECT_EQ(Shown(Slot::Right).Width(), 2 * 441);
    EXPECT_EQ(Shown(Slot::Right).Height(), 2 * 537);
    // A resize does not resample; the next page shown has the new size.
    Apply(viewer->SetClientArea(852, 573, 1.0));
    EXPECT_EQ(Shown(Slot::Right).Width(), 2 * 441);
    Press(PageAction::FirstPage);
    EXPECT_EQ(Shown(Slot::Right).Width(), 441);
}

// Two pages on a one-page score: a white right overlay, shown; switched off, the right slot stays
// empty. The last spread of a longer score: the white right overlay is out of sight.
TEST_F(AutoScaleTest, EmptyRightSlot)
{
    OpenIn(DisplayMode::TwoPages, 1);
    Apply(viewer->ToggleAutoScale());
    ASSERT_EQ(Content(Slot::Right), SlotView::Content::Overlay);
    EXPECT_TRUE(IsAllWhite(Shown(Slot::Right)));
    Apply(viewer->ToggleAutoScale());
    EXPECT_EQ(Content(Slot::Right), SlotView::Content::Nothing);
    EXPECT_EQ(Content(Slot::Left), SlotView::Content::Page);

    OpenIn(DisplayMode::TwoPages, 3);
    Press(PageAction::NextPage);
    Press(PageAction::NextPage);
    Apply(viewer->ToggleAutoScale());
    EXPECT_EQ(Page(Slot::Left), 3);
    EXPECT_EQ(Content(Slot::Right), SlotView::Content::Nothing);
    // Switched off again the right slot stays empty: its image still holds page 3 from the spread
    // before, which would show the last page twice.
    Apply(viewer->ToggleAutoScale());
    EXPECT_EQ(Content(Slot::Right), SlotView::Content::Nothing);
}

// The resizing command switches auto-scale off and makes it unavailable until a re-copy.
TEST_F(AutoScaleTest, ResizingCommandTakesAutoScaleAway)
{
    for (DisplayMode mode : {DisplayMode::TwoPages, DisplayMode::Left, DisplayMode::TurnedCCW}) {
        SCOPED_TRACE(ModeName(mode));
        OpenIn(mode, 3);
        Apply(viewer->ToggleAutoScale());
        Apply(viewer->StartResizing());
        EXPECT_FALSE(viewer->AutoScaleOn());
        EXPECT_FALSE(viewer->Enabled(Command::AutoScale));
        EXPECT_FALSE(viewer->Enabled(Command::ImageResizing));
        EXPECT_TRUE(viewer->ResizingTool().open);
        for (Slot slot : {Slot::Left, Slot::Right})
            EXPECT_NE(Content(slot), SlotView::Content::Overlay);
        Run(Command::AutoScale);   // disabled: nothing
        EXPECT_FALSE(viewer->AutoScaleOn());
    }
}

// Page areas of 2 pixels or less: overlays of 0, 1 or 2 pixels, no error.
TEST_F(AutoScaleTest, TinyPageAreas)
{
    OpenIn(DisplayMode::TurnedCW, 2);
    for (int side : {2, 1, 0}) {
        SCOPED_TRACE(side);
        Apply(viewer->SetClientArea(side + 36, side + 36, 1.0));
        Apply(viewer->ToggleAutoScale());
        EXPECT_EQ(Shown(Slot::Right).Width(), side);
        EXPECT_EQ(Shown(Slot::Right).Height(), side);
        Press(PageAction::NextPage);
        Press(PageAction::PreviousPage);
        Apply(viewer->ToggleAutoScale());
    }
    Apply(viewer->SetClientArea(37, 86, 1.0));
    Apply(viewer->ToggleAutoScale());
    EXPECT_EQ(Shown(Slot::Right).Width(), 1);
    EXPECT_EQ(Shown(Slot::Right).Height(), 50);
    EXPECT_EQ(PageShown(Shown(Slot::Right)), 1);
    EXPECT_TRUE(errors.empty()) << errors.front();
}

// Keep-proportions ("비율 유지"): each overlay holds its page at the largest size with the page's
// own proportions, centred on white. Slots of a 1280 x 1024 client area: 606 x 990 in the
// two-page mode, 1246 x 990 turned; pages wide, tall and A4, turned in mode "5" before fitting.
TEST_F(AutoScaleTest, KeepProportionsFitsEachPageCentred)
{
    struct Box {
        int left, top, width, height;
    };
    struct Case {
        DisplayMode mode;
        int pageWidth, pageHeight;
        Box slot, page;
    };
    const Case cases[] = {
        {DisplayMode::TwoPages, 400, 200, {0, 0, 604, 988}, {0, 343, 604, 302}},
        {DisplayMode::TwoPages, 100, 400, {0, 0, 604, 988}, {178, 0, 247, 988}},
        {DisplayMode::TwoPages, 420, 594, {0, 0, 604, 988}, {0, 67, 604, 854}},
        {DisplayMode::TurnedCW, 400, 200, {0, 0, 1244, 988}, {375, 0, 494, 988}},
        {DisplayMode::TurnedCW, 100, 400, {0, 0, 1244, 988}, {0, 338, 1244, 311}},
        {DisplayMode::TurnedCW, 420, 594, {0, 0, 1244, 988}, {0, 54, 1244, 880}},
    };
    const auto inked = [](const Bitmap& b) {
        int left = b.Width(), top = b.Height(), right = -1, bottom = -1;
        for (int y = 0; y < b.Height(); ++y)
            for (int x = 0; x < b.Width(); ++x) {
                const RGBQuad c = b.PixelColor(x, y);
                if (c.Red == 255 && c.Green == 255 && c.Blue == 255)
                    continue;
                left = std::min(left, x);
                top = std::min(top, y);
                right = std::max(right, x);
                bottom = std::max(bottom, y);
            }
        return Box{left, top, right - left + 1, bottom - top + 1};
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(ModeName(c.mode)) + ", page " + std::to_string(c.pageWidth) + " x " +
                     std::to_string(c.pageHeight));
        Start("", 1280, 1024);
        Open(MakeScore("FIT", 2, c.pageWidth, c.pageHeight));
        Mode(c.mode);
        Apply(viewer->ToggleAutoScale());
        Apply(viewer->ToggleKeepProportions());   // builds the overlays on show again
        ASSERT_TRUE(viewer->Checked(Command::KeepProportions));
        std::vector<std::pair<Slot, int>> overlays{{Slot::Right, 1}};
        if (c.mode == DisplayMode::TwoPages)
            overlays = {{Slot::Left, 1}, {Slot::Right, 2}};
        for (const auto& [slot, page] : overlays) {
            const Bitmap b = Shown(slot);
            ASSERT_EQ(b.Width(), c.slot.width);
            ASSERT_EQ(b.Height(), c.slot.height);
            const Box box = inked(b);
            EXPECT_EQ(box.left, c.page.left);
            EXPECT_EQ(box.top, c.page.top);
            EXPECT_EQ(box.width, c.page.width);
            EXPECT_EQ(box.height, c.page.height);
            EXPECT_EQ(PageShown(b), page);
        }
        Apply(viewer->ToggleKeepProportions());   // off: the page fills the slot
        const Box full = inked(Shown(Slot::Right));
        EXPECT_EQ(full.width, c.slot.width);
        EXPECT_EQ(full.height, c.slot.height);
        EXPECT_TRUE(errors.empty());
    }
}

// The choice goes into the settings file once made, and page keys build fitted overlays too.
TEST_F(AutoScaleTest, KeepProportionsIsKept)
{
    OpenIn(DisplayMode::Left, 2, 100, 400);
    Stop();
    EXPECT_EQ(ReadSettings().find("KeepRatio"), std::string::npos);
    Start();
    Apply(viewer->ToggleKeepProportions());
    Stop();
    EXPECT_NE(ReadSettings().find("KeepRatio=1\n"), std::string::npos) << ReadSettings();

    Start();
    EXPECT_TRUE(viewer->Checked(Command::KeepProportions));
    Open(MakeScore("TALL", 2, 100, 400, "tall"));
    Mode(DisplayMode::Left);
    Apply(viewer->ToggleAutoScale());
    Press(PageAction::NextPage);
    const Bitmap b = Shown(Slot::Left);
    EXPECT_EQ(PageShown(b), 2);
    const RGBQuad corner = b.PixelColor(b.Width() - 1, 0);
    EXPECT_TRUE(corner.Red == 255 && corner.Green == 255 && corner.Blue == 255);
    Apply(viewer->ToggleKeepProportions());
    Stop();
    EXPECT_NE(ReadSettings().find("KeepRatio=0\n"), std::string::npos) << ReadSettings();
}

}  // namespace

// Auto-scale is remembered once the musician chose it: the next start opens its score fitted, and
// a score opened later too; switched off, the next start shows the pages as loaded. A run that
// never chose it writes no AutoScale key.
TEST_F(AutoScaleTest, RememberedOnceChosen)
{
    const std::string score = MakeScore("ETUDE", 3);
    const char* const usual = "[Folivant]\nDisplayMode=0\nMoveAlm=1\nCaptionDispSet=0\n";
    Start(score);
    EXPECT_FALSE(viewer->AutoScaleOn());
    Stop();
    EXPECT_EQ(ReadSettings(), usual);

    Start(score);
    Run(Command::AutoScale);
    Stop();
    EXPECT_EQ(ReadSettings(), "[Folivant]\nDisplayMode=0\nMoveAlm=1\nCaptionDispSet=0\nAutoScale=1\n");

    Start(score);
    EXPECT_TRUE(viewer->AutoScaleOn());
    EXPECT_TRUE(viewer->Checked(Command::AutoScale));
    EXPECT_EQ(Content(Slot::Left), SlotView::Content::Overlay);
    EXPECT_EQ(Content(Slot::Right), SlotView::Content::Overlay);
    EXPECT_EQ(Shown(Slot::Left).Width(), 390);
    EXPECT_EQ(PageShown(Shown(Slot::Right)), 2);
    Stop();

    Start();   // no score named: the one opened from the menu opens fitted
    EXPECT_FALSE(viewer->AutoScaleOn());
    Open(score);
    EXPECT_TRUE(viewer->AutoScaleOn());
    EXPECT_EQ(Content(Slot::Left), SlotView::Content::Overlay);
    Run(Command::AutoScale);
    Stop();
    EXPECT_EQ(ReadSettings(), "[Folivant]\nDisplayMode=0\nMoveAlm=1\nCaptionDispSet=0\nAutoScale=0\n");

    Start(score);
    EXPECT_FALSE(viewer->AutoScaleOn());
    EXPECT_EQ(Content(Slot::Left), SlotView::Content::Page);
    EXPECT_TRUE(errors.empty());
}

// The window takes its size on screen after the score is open: the remembered fit follows the
// client area until the musician does anything, after which a resize only stretches the overlay.
// The demo's fit comes from the options and leaves the settings file as it was.
TEST_F(AutoScaleTest, StartUpFitFollowsTheWindowUntilTheFirstCommand)
{
    const std::string score = MakeScore("ETUDE", 3);
    WriteSettings("[Folivant]\nAutoScale=1\n");
    Start(score);
    ASSERT_EQ(Shown(Slot::Left).Width(), 390);
    Apply(viewer->SetClientArea(1280, 1024, 1.0));
    EXPECT_EQ(Shown(Slot::Left).Width(), 604);
    EXPECT_EQ(Shown(Slot::Left).Height(), 988);
    EXPECT_EQ(Shown(Slot::Right).Width(), 604);
    Apply(viewer->SetClientArea(1280, 1024, 2.0));
    EXPECT_EQ(Shown(Slot::Left).Width(), 2 * 604);
    Press(PageAction::NextPage);
    Press(PageAction::FirstPage);
    Apply(viewer->SetClientArea(852, 573, 1.0));
    EXPECT_EQ(Shown(Slot::Left).Width(), 2 * 604);
    Stop();

    std::remove((Home() + "Folivant.ini").c_str());
    fitAtStart = true;
    Start(score);
    EXPECT_TRUE(viewer->AutoScaleOn());
    Stop();
    EXPECT_EQ(ReadSettings(), "[Folivant]\nDisplayMode=0\nMoveAlm=1\nCaptionDispSet=0\n");
    EXPECT_TRUE(errors.empty());
}
