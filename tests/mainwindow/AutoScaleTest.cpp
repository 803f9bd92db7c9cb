// Auto-scale: the overlays laid over the page images, the command that switches them, and what
// the rest of the program does to them (open dialog, resizing command, page keys, jumps).
#include "support/ViewerFixture.h"

#include "core/Files.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

int CountImagesIn(const Panel* panel)
{
    return static_cast<int>(std::count_if(panel->Controls().begin(), panel->Controls().end(),
                                          [](Control* c) { return dynamic_cast<Image*>(c) != nullptr; }));
}

bool IsAllWhite(const Bitmap& bitmap)
{
    for (int y = 0; y < bitmap.Height(); ++y)
        for (int x = 0; x < bitmap.Width(); ++x) {
            const RGBQuad c = bitmap.PixelColor(x, y);
            if (c.Blue != 255 || c.Green != 255 || c.Red != 255)
                return false;
        }
    return true;
}

}  // namespace

class AutoScaleTest : public ViewerTest {
protected:
    // An overlay as auto-scale draws it: over its slot's page image, stretched, its bitmap resampled
    // for exactly the control's size from the page that image holds.
    void ExpectOverlayOver(Image* overlay, Panel* slot, Image* pageImage)
    {
        ASSERT_NE(overlay, nullptr);
        EXPECT_EQ(overlay->Parent(), slot);
        EXPECT_EQ(overlay->Owner(), slot);
        EXPECT_EQ(overlay->Align(), alClient);
        EXPECT_TRUE(overlay->Stretch());
        EXPECT_EQ(overlay->Left(), pageImage->Left());
        EXPECT_EQ(overlay->Top(), pageImage->Top());
        EXPECT_EQ(overlay->Width(), pageImage->Width());
        EXPECT_EQ(overlay->Height(), pageImage->Height());
        EXPECT_EQ(overlay->Picture()->Bitmap().Width(), overlay->Width());
        EXPECT_EQ(overlay->Picture()->Bitmap().Height(), overlay->Height());
        EXPECT_EQ(overlay->Picture()->Bitmap().GetPixelFormat(), PixelFormat::pf24bit);
        // The overlay is drawn above the page image: it was added to the panel later.
        const auto& kids = slot->Controls();
        EXPECT_GT(std::find(kids.begin(), kids.end(), overlay), std::find(kids.begin(), kids.end(), pageImage));
        EXPECT_FALSE(pageImage->Enabled());
        EXPECT_EQ(PageShown(overlay->Picture()->Bitmap()), PageShown(pageImage->Picture()->Bitmap()));
    }

    void ExpectNoOverlays()
    {
        EXPECT_EQ(Form1->ScaledL, 0);
        EXPECT_EQ(Form1->ScaledR, 0);
        EXPECT_EQ(Form1->ScaleImageL, nullptr);
        EXPECT_EQ(Form1->ScaleImageR, nullptr);
        EXPECT_EQ(CountImagesIn(Form1->Panel1), 1);
        EXPECT_EQ(CountImagesIn(Form1->Panel2), 1);
    }
};

// On and off in every mode: which overlays exist, over which page, and which page images hide.
TEST_F(AutoScaleTest, OnAndOffInEveryMode)
{
    struct Case {
        std::string mode;
        bool left, right;
        int leftPage, rightPage;
    };
    const std::vector<Case> cases = {
        {"0", true, true, 1, 2},  {"1", true, false, 1, 0}, {"2", false, true, 0, 1},
        {"3", false, true, 0, 1}, {"4", false, true, 0, 1}, {"5", false, true, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("mode " + c.mode);
        OpenIn(c.mode, 3);

        Click(Form1->mnuScale);
        EXPECT_TRUE(Form1->mnuScale->Checked());
        EXPECT_FALSE(Form1->Image1->Visible());
        EXPECT_FALSE(Form1->Image2->Visible());
        EXPECT_EQ(Form1->ScaledL, c.left ? 1 : 0);
        EXPECT_EQ(Form1->ScaledR, c.right ? 1 : 0);
        if (c.left) {
            ExpectOverlayOver(Form1->ScaleImageL, Form1->Panel1, Form1->Image1);
            EXPECT_EQ(PageShown(Form1->ScaleImageL->Picture()->Bitmap()), c.leftPage);
        } else {
            EXPECT_EQ(Form1->ScaleImageL, nullptr);
        }
        if (c.right) {
            ExpectOverlayOver(Form1->ScaleImageR, Form1->Panel2, Form1->Image2);
            EXPECT_EQ(PageShown(Form1->ScaleImageR->Picture()->Bitmap()), c.rightPage);
            EXPECT_TRUE(Form1->ScaleImageR->Visible());
        } else {
            EXPECT_EQ(Form1->ScaleImageR, nullptr);
        }

        Click(Form1->mnuScale);
        EXPECT_FALSE(Form1->mnuScale->Checked());
        EXPECT_TRUE(Form1->Image1->Visible());
        EXPECT_TRUE(Form1->Image2->Visible());
        ExpectNoOverlays();
        EXPECT_TRUE(services.errors.empty());
        DestroyForms();
    }
}

// The rotated modes scale the turned page: the overlay of a landscape page is built from the
// portrait bitmap in Image2, so its dark corner mark lands where the turn put it.
TEST_F(AutoScaleTest, RotatedModesScaleTheTurnedPage)
{
    for (const std::string mode : {"4", "5"}) {
        SCOPED_TRACE("mode " + mode);
        OpenIn(mode, 1, 40, 30);
        ASSERT_EQ(Form1->Image2->Picture()->Bitmap().Width(), 30);
        Click(Form1->mnuScale);
        const Bitmap& overlay = Form1->ScaleImageR->Picture()->Bitmap();
        const int w = overlay.Width(), h = overlay.Height();
        ASSERT_GT(w, 2);
        ASSERT_GT(h, 2);
        // Mode "4" turns counter-clockwise: the top-left mark goes to the bottom-left corner;
        // mode "5" turns clockwise: it goes to the top-right corner.
        const int markX = mode == "4" ? 0 : w - 1, markY = mode == "4" ? h - 1 : 0;
        const RGBQuad mark = overlay.PixelColor(markX, markY);
        const RGBQuad plain = overlay.PixelColor(mode == "4" ? w - 1 : 0, mode == "4" ? 0 : h - 1);
        EXPECT_LT(mark.Green + 100, plain.Green);
        DestroyForms();
    }
}

// A 1000 x 1400 page in a 600 x 500 image area: the overlay bitmap is exactly 600 x 500, and the
// page image keeps the unscaled page (left at 24 bits by the resampler).
TEST_F(AutoScaleTest, OverlayBitmapHasTheImageAreaSizeWhateverThePageSize)
{
    OpenIn("3", 1, 1000, 1400);
    Panel* p2 = Form1->Panel2;
    p2->SetWidth(p2->Width() + 600 - Form1->Image2->Width());
    p2->SetHeight(p2->Height() + 500 - Form1->Image2->Height());
    ASSERT_EQ(Form1->Image2->Width(), 600);
    ASSERT_EQ(Form1->Image2->Height(), 500);

    Click(Form1->mnuScale);
    ASSERT_EQ(Form1->ScaledR, 1);
    const Bitmap& overlay = Form1->ScaleImageR->Picture()->Bitmap();
    EXPECT_EQ(overlay.Width(), 600);
    EXPECT_EQ(overlay.Height(), 500);
    // Shrinking weights are not normalised, so a flat page may come out a unit or two off.
    const RGBQuad centre = overlay.PixelColor(300, 250), colour = PageColour(1);
    EXPECT_NEAR(centre.Blue, colour.Blue, 2);
    EXPECT_NEAR(centre.Green, colour.Green, 2);
    EXPECT_NEAR(centre.Red, colour.Red, 2);
    const Bitmap& page = Form1->Image2->Picture()->Bitmap();
    EXPECT_EQ(page.Width(), 1000);
    EXPECT_EQ(page.Height(), 1400);
    EXPECT_EQ(page.GetPixelFormat(), PixelFormat::pf24bit);
}

// A window resize moves the overlay with its panel but does not resample: the bitmap keeps the
// size it was built for until the next page is shown.
TEST_F(AutoScaleTest, ResizeStretchesTheOverlayWithoutResampling)
{
    OpenIn("3", 3);
    Click(Form1->mnuScale);
    const int builtWidth = Form1->ScaleImageR->Picture()->Bitmap().Width();
    Form1->Panel2->SetWidth(Form1->Panel2->Width() - 40);
    EXPECT_EQ(Form1->ScaleImageR->Width(), builtWidth - 40);
    EXPECT_EQ(Form1->ScaleImageR->Picture()->Bitmap().Width(), builtWidth);

    Press(VK_NEXT);
    EXPECT_EQ(Form1->ScaleImageR->Picture()->Bitmap().Width(), builtWidth - 40);
    EXPECT_EQ(PageShown(Form1->ScaleImageR->Picture()->Bitmap()), 2);
    EXPECT_EQ(CountImagesIn(Form1->Panel2), 2);   // the old overlay went, one took its place
}

// Two pages on a one-page score: an empty white right overlay, shown; switching off again keeps
// Image2 hidden, as the two-page view of a one-page score does.
TEST_F(AutoScaleTest, TwoPagesOnAOnePageScoreGetAnEmptyRightOverlay)
{
    OpenIn("0", 1);
    ASSERT_EQ(Form1->HasSecondPage, 0);
    Click(Form1->mnuScale);
    ExpectOverlayOver(Form1->ScaleImageL, Form1->Panel1, Form1->Image1);
    ASSERT_EQ(Form1->ScaledR, 1);
    const Bitmap& right = Form1->ScaleImageR->Picture()->Bitmap();
    EXPECT_EQ(right.Width(), Form1->ScaleImageR->Width());
    EXPECT_EQ(right.Height(), Form1->ScaleImageR->Height());
    EXPECT_TRUE(IsAllWhite(right));
    EXPECT_TRUE(Form1->ScaleImageR->Visible());
    EXPECT_FALSE(Form1->Image2->Enabled());

    Click(Form1->mnuScale);
    EXPECT_TRUE(Form1->Image1->Visible());
    EXPECT_FALSE(Form1->Image2->Visible());
    ExpectNoOverlays();
}

// The last spread of a longer score (page 3 alone on the left): switching on gives an empty,
// hidden right overlay; switching off shows both page images.
TEST_F(AutoScaleTest, LastSpreadOfALongerScoreHidesTheEmptyRightOverlay)
{
    OpenIn("0", 3);
    Press(VK_NEXT);
    Press(VK_NEXT);
    ASSERT_EQ(Form1->PageIndex, 2);
    ASSERT_EQ(Form1->Panel7->Caption(), "");

    Click(Form1->mnuScale);
    EXPECT_EQ(PageShown(Form1->ScaleImageL->Picture()->Bitmap()), 3);
    ASSERT_EQ(Form1->ScaledR, 1);
    EXPECT_TRUE(IsAllWhite(Form1->ScaleImageR->Picture()->Bitmap()));
    EXPECT_FALSE(Form1->ScaleImageR->Visible());

    // Switched off again, the right slot stays empty: its image still holds page 3 from the
    // spread before, which would show the last page twice.
    Click(Form1->mnuScale);
    EXPECT_TRUE(Form1->Image1->Visible());
    EXPECT_FALSE(Form1->Image2->Visible());
    ExpectNoOverlays();
}

// With auto-scale on, Page Down to the last page hides the right overlay; Page Up then builds a
// new, visible one over the page that returns to the right slot.
TEST_F(AutoScaleTest, PageDownToTheLastPageHidesTheRightOverlayAndPageUpRebuildsIt)
{
    OpenIn("0", 3);
    Click(Form1->mnuScale);
    Press(VK_NEXT);
    EXPECT_EQ(PageShown(Form1->ScaleImageL->Picture()->Bitmap()), 2);
    EXPECT_EQ(PageShown(Form1->ScaleImageR->Picture()->Bitmap()), 3);
    EXPECT_TRUE(Form1->ScaleImageR->Visible());

    Press(VK_NEXT);
    EXPECT_EQ(PageShown(Form1->ScaleImageL->Picture()->Bitmap()), 3);
    ASSERT_EQ(Form1->ScaledR, 1);
    EXPECT_FALSE(Form1->ScaleImageR->Visible());

    Press(VK_PRIOR);
    EXPECT_EQ(PageShown(Form1->ScaleImageL->Picture()->Bitmap()), 2);
    ASSERT_EQ(Form1->ScaledR, 1);
    EXPECT_TRUE(Form1->ScaleImageR->Visible());
    EXPECT_EQ(PageShown(Form1->ScaleImageR->Picture()->Bitmap()), 3);
    EXPECT_FALSE(Form1->Image1->Visible());
    EXPECT_FALSE(Form1->Image2->Visible());
    EXPECT_EQ(CountImagesIn(Form1->Panel1), 2);
    EXPECT_EQ(CountImagesIn(Form1->Panel2), 2);
}

// Cancelling the open dialog with auto-scale on takes the overlays away while mnuScale stays
// checked; the next page key builds them again.
TEST_F(AutoScaleTest, CancelledOpenDialogDropsTheOverlaysUntilTheNextKey)
{
    OpenIn("0", 3);
    Click(Form1->mnuScale);
    OpenScore("");
    EXPECT_TRUE(Form1->mnuScale->Checked());
    ExpectNoOverlays();
    EXPECT_TRUE(Form1->Image1->Enabled());
    EXPECT_TRUE(Form1->Image2->Enabled());

    Press(VK_NEXT);   // PageIndex was reset to 0 by the open command
    ExpectOverlayOver(Form1->ScaleImageL, Form1->Panel1, Form1->Image1);
    ExpectOverlayOver(Form1->ScaleImageR, Form1->Panel2, Form1->Image2);
    EXPECT_EQ(PageShown(Form1->ScaleImageL->Picture()->Bitmap()), 2);
    EXPECT_EQ(PageShown(Form1->ScaleImageR->Picture()->Bitmap()), 3);
}

// The resizing command with auto-scale on: overlays released, both page images shown, mnuScale
// unchecked and disabled, before the tool opens.
TEST_F(AutoScaleTest, ResizingCommandSwitchesAutoScaleOffAndDisablesIt)
{
    for (const std::string mode : {"0", "1", "4"}) {
        SCOPED_TRACE("mode " + mode);
        OpenIn(mode, 3);
        Click(Form1->mnuScale);
        Click(Form1->mnuImgResizing);
        ExpectNoOverlays();
        EXPECT_FALSE(Form1->mnuScale->Checked());
        EXPECT_FALSE(Form1->mnuScale->Enabled());
        EXPECT_FALSE(Form1->mnuImgResizing->Enabled());
        EXPECT_TRUE(Form1->Image1->Visible());
        EXPECT_TRUE(Form1->Image2->Visible());
        EXPECT_TRUE(Form4->Visible());
        // Clicking the disabled item changes nothing.
        Click(Form1->mnuScale);
        EXPECT_FALSE(Form1->mnuScale->Checked());
        EXPECT_EQ(Form1->ScaledL + Form1->ScaledR, 0);
        DestroyForms();
    }
}

// A cancelled open dialog has already discarded the overlays while mnuScale stays checked; the
// resizing command then has none to release and must not touch the discarded controls.
TEST_F(AutoScaleTest, ResizingCommandAfterACancelledOpenDialog)
{
    OpenIn("0", 3);
    Click(Form1->mnuScale);
    OpenScore("");
    ASSERT_TRUE(Form1->mnuScale->Checked());
    Click(Form1->mnuImgResizing);
    ExpectNoOverlays();
    EXPECT_FALSE(Form1->mnuScale->Checked());
    EXPECT_TRUE(Form4->Visible());
    EXPECT_TRUE(services.errors.empty());
}

// A Segno jump with auto-scale on: the second injected Page Up runs inside the first one's overlay
// step, and the view still ends on pages n - 1 and n, each overlay over its own page.
TEST_F(AutoScaleTest, JumpWithAutoScaleEndsOnTheJumpView)
{
    OpenIn("0", 5);
    Click(Form1->mnuScale);
    Form3->Edit1->SetText("3");
    Press(VK_LEFT);
    EXPECT_EQ(Application->PendingKeys(), 0u);
    EXPECT_EQ(Form1->PageIndex, 1);
    EXPECT_EQ(Form1->Panel3->Caption(), "Page #2");
    EXPECT_EQ(Form1->Panel7->Caption(), "Page #3");
    EXPECT_EQ(PageShown(Form1->Image1->Picture()->Bitmap()), 2);
    EXPECT_EQ(PageShown(Form1->Image2->Picture()->Bitmap()), 3);
    ASSERT_EQ(Form1->ScaledL, 1);
    ASSERT_EQ(Form1->ScaledR, 1);
    EXPECT_EQ(PageShown(Form1->ScaleImageL->Picture()->Bitmap()), 2);
    EXPECT_EQ(PageShown(Form1->ScaleImageR->Picture()->Bitmap()), 3);
    EXPECT_TRUE(Form1->ScaleImageR->Visible());
    // Every discarded overlay is gone; one per slot remains.
    EXPECT_EQ(CountImagesIn(Form1->Panel1), 2);
    EXPECT_EQ(CountImagesIn(Form1->Panel2), 2);

    // A Coda jump in the right mode ends on page n - 1.
    Click(Form1->mnuDispRight);
    Form3->Edit2->SetText("5");
    Press(VK_RIGHT);
    EXPECT_EQ(Form1->PageIndex, 3);
    EXPECT_EQ(Form1->Panel7->Caption(), "Page #4");
    EXPECT_EQ(PageShown(Form1->ScaleImageR->Picture()->Bitmap()), 4);
    EXPECT_EQ(CountImagesIn(Form1->Panel2), 2);
    EXPECT_TRUE(services.errors.empty());
}

// The overlay step itself lets a waiting key press run: by the time it returns, the press has
// been handled by FormKeyDown (nested), and the caller sees the state the nested run left.
TEST_F(AutoScaleTest, OverlayStepRunsAWaitingKeyPressNested)
{
    OpenIn("1", 5);
    Press(VK_NEXT);
    Press(VK_NEXT);
    Click(Form1->mnuScale);
    ASSERT_EQ(Form1->PageIndex, 2);

    int indexAfterStep = -1;
    size_t pendingAfterStep = 99;
    Application->Guard([&] {
        Application->PostKeyDown(VK_PRIOR);
        Form1->OverlayStepL();
        indexAfterStep = Form1->PageIndex;
        pendingAfterStep = Application->PendingKeys();
    });
    EXPECT_EQ(pendingAfterStep, 0u);
    EXPECT_EQ(indexAfterStep, 1);
    EXPECT_EQ(Form1->Panel3->Caption(), "Page #2");
    // The nested key rebuilt the overlay over page 2, discarding the one the step had built.
    EXPECT_EQ(PageShown(Form1->ScaleImageL->Picture()->Bitmap()), 2);
    EXPECT_EQ(CountImagesIn(Form1->Panel1), 2);
}

// A page key that waits while auto-scale is switched on runs inside the left overlay's building
// and builds a right overlay of its own; the command's right overlay must replace it, or a stale
// page would stay over the slot after auto-scale is switched off again.
TEST_F(AutoScaleTest, KeyRunningInsideTheSwitchLeavesNoStrayOverlay)
{
    OpenIn("0", 4);
    Application->Guard([] {
        Application->PostKeyDown(VK_NEXT);
        Form1->mnuScale->Click();
    });
    EXPECT_EQ(Form1->PageIndex, 1);
    EXPECT_EQ(PageShown(Form1->ScaleImageL->Picture()->Bitmap()), 2);
    EXPECT_EQ(PageShown(Form1->ScaleImageR->Picture()->Bitmap()), 3);
    EXPECT_EQ(CountImagesIn(Form1->Panel1), 2);
    EXPECT_EQ(CountImagesIn(Form1->Panel2), 2);

    Click(Form1->mnuScale);
    ExpectNoOverlays();
    EXPECT_TRUE(Form1->Image2->Visible());
}

// Page images of two pixels or less in a dimension: overlays of 0, 1 or 2 pixels are built
// without a crash or an error, each exactly the control's size.
TEST_F(AutoScaleTest, TinyImageAreasBuildTinyOverlays)
{
    OpenIn("3", 2);
    for (int side : {2, 1, 0}) {
        SCOPED_TRACE("side " + std::to_string(side));
        Panel* p2 = Form1->Panel2;
        p2->SetWidth(p2->Width() + side - Form1->Image2->Width());
        p2->SetHeight(p2->Height() + side - Form1->Image2->Height());
        ASSERT_EQ(Form1->Image2->Width(), side);
        ASSERT_EQ(Form1->Image2->Height(), side);
        Click(Form1->mnuScale);
        ASSERT_EQ(Form1->ScaledR, 1);
        EXPECT_EQ(Form1->ScaleImageR->Picture()->Bitmap().Width(), side);
        EXPECT_EQ(Form1->ScaleImageR->Picture()->Bitmap().Height(), side);
        Press(VK_NEXT);
        Press(VK_PRIOR);
        EXPECT_EQ(Form1->ScaleImageR->Picture()->Bitmap().Width(), side);
        Click(Form1->mnuScale);
        EXPECT_EQ(Form1->ScaledR, 0);
    }
    // A 1-pixel-wide but tall area as well: one dimension shrinks to a single column.
    Panel* p2 = Form1->Panel2;
    p2->SetWidth(p2->Width() + 1 - Form1->Image2->Width());
    p2->SetHeight(p2->Height() + 50 - Form1->Image2->Height());
    Click(Form1->mnuScale);
    EXPECT_EQ(Form1->ScaleImageR->Picture()->Bitmap().Width(), 1);
    EXPECT_EQ(Form1->ScaleImageR->Picture()->Bitmap().Height(), 50);
    EXPECT_EQ(PageShown(Form1->ScaleImageR->Picture()->Bitmap()), 1);
    EXPECT_TRUE(services.errors.empty()) << services.errors.front();
}

// "비율 유지": each overlay holds its page at the largest size with the page's own proportions,
// centred on white. Slots of a 1280 x 1024 client area: 604 x 988 in the two-page mode,
// 1244 x 988 turned; pages wide, tall and A4, turned in mode "5" before they are fitted.
TEST_F(AutoScaleTest, KeepRatioFitsEachPageCentredInItsSlot)
{
    struct Box {
        int left, top, width, height;
    };
    struct Case {
        const char* mode;
        int pageWidth, pageHeight;
        Box slot, page;
    };
    const Case cases[] = {
        {"0", 400, 200, {0, 0, 604, 988}, {0, 343, 604, 302}},
        {"0", 100, 400, {0, 0, 604, 988}, {178, 0, 247, 988}},
        {"0", 420, 594, {0, 0, 604, 988}, {0, 67, 604, 854}},
        {"5", 400, 200, {0, 0, 1244, 988}, {375, 0, 494, 988}},
        {"5", 100, 400, {0, 0, 1244, 988}, {0, 338, 1244, 311}},
        {"5", 420, 594, {0, 0, 1244, 988}, {0, 54, 1244, 880}},
    };
    // The box of the pixels that are not white.
    auto inked = [](const Bitmap& b) {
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
        SCOPED_TRACE(std::string("mode ") + c.mode + ", page " + std::to_string(c.pageWidth) + " x " +
                     std::to_string(c.pageHeight));
        CreateForms();
        Form1->SetWindowState(TWindowState::wsNormal);
        Form1->SetClientSize(1280, 1024);
        OpenScore(MakeScore("FIT", 2, c.pageWidth, c.pageHeight));
        Click(ModeItem(c.mode));
        Click(Form1->mnuScale);
        Click(Form1->mnuKeepRatio);   // rebuilds the overlays on show
        ASSERT_TRUE(Form1->mnuKeepRatio->Checked());

        std::vector<std::pair<Image*, int>> overlays{{Form1->ScaleImageR, 1}};
        if (std::string(c.mode) == "0")
            overlays = {{Form1->ScaleImageL, 1}, {Form1->ScaleImageR, 2}};
        for (const auto& [overlay, page] : overlays) {
            ASSERT_NE(overlay, nullptr);
            const Bitmap& b = overlay->Picture()->Bitmap();
            ASSERT_EQ(b.Width(), c.slot.width);
            ASSERT_EQ(b.Height(), c.slot.height);
            const Box box = inked(b);
            EXPECT_EQ(box.left, c.page.left);
            EXPECT_EQ(box.top, c.page.top);
            EXPECT_EQ(box.width, c.page.width);
            EXPECT_EQ(box.height, c.page.height);
            EXPECT_EQ(PageShown(b), page);
        }

        // Off again: the page fills the slot.
        Click(Form1->mnuKeepRatio);
        const Box full = inked(Form1->ScaleImageR->Picture()->Bitmap());
        EXPECT_EQ(full.width, c.slot.width);
        EXPECT_EQ(full.height, c.slot.height);
        EXPECT_TRUE(services.errors.empty());
        DestroyForms();
    }
}

// The option is kept in the settings file once set, and a page key builds fitted overlays too.
TEST_F(AutoScaleTest, KeepRatioIsKeptInTheSettingsFile)
{
    OpenIn("1", 2, 100, 400);
    EXPECT_FALSE(Form1->mnuKeepRatio->Checked());
    Click(Form1->mnuKeepRatio);
    DestroyForms();
    EXPECT_NE(ReadSettings().find("KeepRatio=1\n"), std::string::npos) << ReadSettings();

    CreateForms();
    EXPECT_TRUE(Form1->mnuKeepRatio->Checked());
    OpenScore(MakeScore("TALL", 2, 100, 400, "tall"));
    Click(ModeItem("1"));
    Click(Form1->mnuScale);
    Press(VK_NEXT);
    const Bitmap& b = Form1->ScaleImageL->Picture()->Bitmap();
    ASSERT_GT(b.Width(), 8);
    EXPECT_EQ(PageShown(b), 2);
    const RGBQuad corner = b.PixelColor(b.Width() - 1, 0);
    EXPECT_TRUE(corner.Red == 255 && corner.Green == 255 && corner.Blue == 255);
    Click(Form1->mnuKeepRatio);
    DestroyForms();
    EXPECT_NE(ReadSettings().find("KeepRatio=0\n"), std::string::npos) << ReadSettings();
}
