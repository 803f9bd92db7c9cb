// Night mode: pages shown inverted, made ahead like any page, remembered in the settings.
#include "viewer/ModelFixture.h"

#include "viewer/PagePreparer.h"

namespace {

class NightModeTest : public ModelTest {
protected:
    // The page whose inverted colour fills the bitmap's centre (0: none).
    static int InvertedPage(const Bitmap& bitmap)
    {
        if (bitmap.Empty())
            return 0;
        const RGBQuad c = bitmap.PixelColor(bitmap.Width() / 2, bitmap.Height() / 2);
        for (int page = 1; page < 256; ++page) {
            const RGBQuad p = PageColour(page);
            if (c.Blue == 255 - p.Blue && c.Green == 255 - p.Green && c.Red == 255 - p.Red)
                return page;
        }
        return 0;
    }
    static bool IsColour(const RGBQuad& c, int r, int g, int b) { return c.Red == r && c.Green == g && c.Blue == b; }
};

// Every page a key shows is inverted (the black corner pixel white), with preparing on and off, in
// a plain and a turned mode; a prepared page is served inverted; off again, the colours come back.
TEST_F(NightModeTest, PagesAreShownInverted)
{
    for (bool preparing : {false, true})
        for (DisplayMode mode : {DisplayMode::Left, DisplayMode::TurnedCW}) {
            SCOPED_TRACE(std::string(ModeName(mode)) + (preparing ? " preparing" : ""));
            prepare = preparing;
            OpenIn(mode, 4);
            const Slot slot = ShowsLeftSlot(mode) ? Slot::Left : Slot::Right;
            Run(Command::NightMode);
            ASSERT_TRUE(viewer->Checked(Command::NightMode));
            EXPECT_EQ(InvertedPage(Shown(slot)), 1);
            size_t served = 0;
            for (int page = 2; page <= 4; ++page) {
                if (preparing) {
                    viewer->Preparer()->WaitIdle();
                    served = viewer->Preparer()->Served();
                }
                Press(PageAction::NextPage);
                const Bitmap shown = Shown(slot);
                EXPECT_EQ(InvertedPage(shown), page);
                // The page's black pixel at its top-left corner, wherever the turn put it.
                const int x = mode == DisplayMode::TurnedCW ? shown.Width() - 1 : 0;
                EXPECT_TRUE(IsColour(shown.PixelColor(x, 0), 255, 255, 255));
                if (preparing) {
                    EXPECT_EQ(viewer->Preparer()->Served(), served + 1);
                }
            }
            Run(Command::NightMode);
            EXPECT_EQ(Page(slot), 4);
            EXPECT_TRUE(errors.empty());
        }
}

// Auto-scale keeping the proportions: the page's inverted colours on black all round.
TEST_F(NightModeTest, OverlaysAreBlackAroundThePage)
{
    OpenIn(DisplayMode::TwoPages, 3, 40, 30);
    Apply(viewer->ToggleKeepProportions());
    Apply(viewer->ToggleAutoScale());
    Run(Command::NightMode);
    for (Slot slot : {Slot::Left, Slot::Right}) {
        ASSERT_EQ(Content(slot), SlotView::Content::Overlay);
        const Bitmap overlay = Shown(slot);
        EXPECT_EQ(InvertedPage(overlay), slot == Slot::Left ? 1 : 2);
        // The page is wider than tall, the slot taller: black above and below it.
        EXPECT_TRUE(IsColour(overlay.PixelColor(overlay.Width() / 2, 0), 0, 0, 0));
        EXPECT_TRUE(IsColour(overlay.PixelColor(overlay.Width() / 2, overlay.Height() - 1), 0, 0, 0));
    }
    Run(Command::NightMode);
    const Bitmap day = Shown(Slot::Left);
    EXPECT_EQ(Page(Slot::Left), 1);
    EXPECT_TRUE(IsColour(day.PixelColor(day.Width() / 2, 0), 255, 255, 255));
}

// The choice is kept in the settings file and the next run starts in it.
TEST_F(NightModeTest, Remembered)
{
    const std::string score = MakeScore("NOCTURNE", 2);
    Start();
    Run(Command::NightMode);
    Stop();
    EXPECT_NE(ReadSettings().find("NightMode=1\n"), std::string::npos) << ReadSettings();
    Start();
    EXPECT_TRUE(viewer->Checked(Command::NightMode));
    Open(score);
    EXPECT_EQ(InvertedPage(Shown(Slot::Left)), 1);
    EXPECT_EQ(InvertedPage(Shown(Slot::Right)), 2);
}

}   // namespace
