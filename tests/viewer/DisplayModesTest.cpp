// The six display modes: the slots' geometry, the mode commands, and the mode kept for the
// settings file.
#include "viewer/ModelFixture.h"

#include "core/Files.h"

#include <string>

namespace {

struct Widths {
    int clientWidth, half, wide, narrow, centreLeft, centreWidth;
};
const Widths kWidths[] = {
    {1024, 512, 573, 451, 225, 573},
    {1023, 512, 573, 450, 225, 573},   // 511.5 goes to the even 512: the halves overlap by a pixel
    {1025, 512, 574, 451, 226, 574},   // 512.5 goes to 512 (a pixel's gap); 225.5 goes to 226
    {1000, 500, 560, 440, 220, 560},
    {852, 426, 477, 375, 187, 477},
};

TEST(SlotLayout, EachModeFromTheClientWidth)
{
    for (const Widths& w : kWidths) {
        SCOPED_TRACE(w.clientWidth);
        const int W = w.clientWidth, H = 700;
        const SlotLayout two = LayOutSlots(DisplayMode::TwoPages, W, H);
        EXPECT_TRUE(two.leftShown && two.rightShown);
        EXPECT_EQ(two.left, (Rect{0, 0, w.half, H}));
        EXPECT_EQ(two.right, (Rect{W - w.half, 0, w.half, H}));
        const SlotLayout left = LayOutSlots(DisplayMode::Left, W, H);
        EXPECT_TRUE(left.leftShown && !left.rightShown);
        EXPECT_EQ(left.left, (Rect{0, 0, w.wide, H}));
        const SlotLayout right = LayOutSlots(DisplayMode::Right, W, H);
        EXPECT_TRUE(!right.leftShown && right.rightShown);
        EXPECT_EQ(right.right, (Rect{W - w.wide, 0, w.wide, H}));
        EXPECT_EQ(right.left.width, w.narrow);   // the start-up width of the hidden frame
        const SlotLayout centre = LayOutSlots(DisplayMode::Centre, W, H);
        EXPECT_EQ(centre.right, (Rect{w.centreLeft, 0, w.centreWidth, H}));
        for (DisplayMode turned : {DisplayMode::TurnedCCW, DisplayMode::TurnedCW}) {
            const SlotLayout t = LayOutSlots(turned, W, H);
            EXPECT_TRUE(!t.leftShown && t.rightShown);
            EXPECT_EQ(t.right, (Rect{0, 0, W, H}));
        }
    }
}

TEST(SlotLayout, ProportionalSizesRoundHalfToEven)
{
    const int cases[][3] = {{1023, 50, 512}, {1025, 50, 512}, {1021, 50, 510}, {1024, 56, 573},
                            {1024, 44, 451}, {852, 56, 477},  {852, 44, 375},  {0, 56, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(ProportionalSize(c[0], c[1]), c[2]) << c[0] << " x " << c[1];
    const int centre[][3] = {{852, 22, 187}, {1000, 22, 220}, {1024, 56, 573},
                             {25, 22, 6},   // 5.5 goes to the even 6
                             {75, 22, 16}};  // 16.5 goes to the even 16
    for (const auto& c : centre)
        EXPECT_EQ(CentreModeSize(c[0], c[1]), c[2]) << c[0] << " x " << c[1];
}

// Inside a frame: 3 pixels of line, bevel and border, the 15-pixel header, 15-pixel margins.
TEST(SlotLayout, PageAreaAndHeaderInsideAFrame)
{
    EXPECT_EQ(PageArea(Rect{0, 0, 426, 573}), (Rect{18, 18, 390, 537}));
    EXPECT_EQ(HeaderArea(Rect{0, 0, 426, 573}), (Rect{3, 3, 420, 15}));
    EXPECT_EQ(PageArea(Rect{0, 0, 20, 20}), (Rect{18, 18, 0, 0}));
    const int devices[][3] = {{392, 100, 392}, {392, 200, 784}, {101, 150, 152}, {3, 125, 4}};
    for (const auto& d : devices)
        EXPECT_EQ(DevicePixels(d[0], d[1] / 100.0), d[2]) << d[0] << " at " << d[1] << "%";
}

class DisplayModesTest : public ModelTest {};

TEST_F(DisplayModesTest, WithoutAScoreOnlyTheModeChanges)
{
    Start();
    for (DisplayMode mode : kAllModes) {
        SCOPED_TRACE(ModeName(mode));
        const Update u = Apply(viewer->SetMode(mode));
        EXPECT_EQ(viewer->Mode(), mode);
        EXPECT_EQ(u.layoutChanged, mode != DisplayMode::TwoPages);
        for (DisplayMode other : kAllModes)
            EXPECT_EQ(viewer->Checked(ModeCommand(other)), other == mode);
        EXPECT_EQ(viewer->Shows(Slot::Left).shown, ShowsLeftSlot(mode));
        EXPECT_EQ(viewer->Shows(Slot::Right).shown, ShowsRightSlot(mode));
        EXPECT_EQ(Content(Slot::Left), SlotView::Content::Nothing);
        EXPECT_EQ(Content(Slot::Right), SlotView::Content::Nothing);
        EXPECT_EQ(Header(Slot::Left), "");
        EXPECT_EQ(viewer->Settings().displayMode, DisplayMode::TwoPages);
    }
    EXPECT_TRUE(effects.empty());
    Stop();
    EXPECT_NE(ReadSettings().find("DisplayMode=0\n"), std::string::npos);
}

TEST_F(DisplayModesTest, EachModeShowsPageOneAndIsKept)
{
    OpenIn(DisplayMode::TwoPages, 3);
    for (DisplayMode mode : kAllModes) {
        SCOPED_TRACE(ModeName(mode));
        Press(PageAction::NextPage);
        ASSERT_EQ(viewer->PageIndex(), 1);
        Mode(mode);   // the mode shown is chosen again too: back to page 1
        const Slot slot = ShowsLeftSlot(mode) ? Slot::Left : Slot::Right;
        EXPECT_EQ(viewer->PageIndex(), 0);
        EXPECT_EQ(Page(slot), 1);
        EXPECT_EQ(Header(slot), "Page #1");
        EXPECT_EQ(Shown(slot).Width(), ModeTurns(mode) ? 30 : 40);
        EXPECT_EQ(viewer->Settings().displayMode, mode);
        if (mode == DisplayMode::TwoPages) {
            EXPECT_EQ(Page(Slot::Right), 2);
            EXPECT_EQ(Header(Slot::Right), "Page #2");
        }
    }
    EXPECT_TRUE(errors.empty());
}

// A window resize lays the slots out again and loads nothing.
TEST_F(DisplayModesTest, ResizeMovesTheSlotsOnly)
{
    OpenIn(DisplayMode::Centre, 2);
    Press(PageAction::NextPage);
    const Update u = Apply(viewer->SetClientArea(1000, 650, 1.0));
    EXPECT_EQ(viewer->Layout().right, (Rect{220, 0, 560, 650}));
    EXPECT_FALSE(u.slots[0] || u.slots[1]);
    EXPECT_EQ(viewer->PageIndex(), 1);
    EXPECT_EQ(Header(Slot::Right), "Page #2");
}

TEST_F(DisplayModesTest, TwoPagesOnAOnePageScoreBeepsWhateverTheWarningOption)
{
    OpenIn(DisplayMode::Right, 1);
    ASSERT_FALSE(viewer->Checked(Command::WarningBeep));
    ClearRecords();
    Mode(DisplayMode::TwoPages);
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(Header(Slot::Right), "");
    EXPECT_EQ(Content(Slot::Right), SlotView::Content::Nothing);
    EXPECT_TRUE(viewer->Shows(Slot::Right).shown);
    EXPECT_EQ(Page(Slot::Left), 1);
    EXPECT_EQ(Header(Slot::Left), "Page #1");
    EXPECT_EQ(viewer->Settings().displayMode, DisplayMode::TwoPages);
}

// After the resizing tool wrote over the work copies, every mode command copies the score again.
TEST_F(DisplayModesTest, AfterTheResizingToolTheModeCommandCopiesTheScoreAgain)
{
    OpenIn(DisplayMode::TwoPages, 2);
    for (DisplayMode mode : kAllModes) {
        SCOPED_TRACE(ModeName(mode));
        Apply(viewer->StartResizing());
        Apply(viewer->ResizingBegin());
        Apply(viewer->ResizingNext());
        Apply(viewer->ResizingNext());   // complete: the pages are resized and marked
        ASSERT_FALSE(viewer->ResizingTool().open);
        ASSERT_NE(LoadBitmap(ResolvePath(Work() + "SONATA.BMP")).Width(), 40);
        Mode(mode);
        EXPECT_EQ(LoadBitmap(ResolvePath(Work() + "SONATA.BMP")).Width(), 40);
        const Slot slot = ShowsLeftSlot(mode) ? Slot::Left : Slot::Right;
        EXPECT_EQ(Page(slot), 1);
        EXPECT_EQ(Shown(slot).Width(), ModeTurns(mode) ? 30 : 40);
        EXPECT_TRUE(viewer->Enabled(Command::ImageResizing));
        EXPECT_TRUE(viewer->Enabled(Command::AutoScale));
    }
    EXPECT_TRUE(errors.empty());
}

// A page 1 that cannot be loaded: reported, the new mode on show, the old header, and the mode
// kept for the settings file is still the old one.
TEST_F(DisplayModesTest, PageOneThatCannotBeLoaded)
{
    OpenIn(DisplayMode::TwoPages, 2);
    WriteFileBytes(ResolvePath(Work() + "SONATA.BMP"), {'n', 'o'});
    Mode(DisplayMode::Right);
    ASSERT_EQ(errors, std::vector<std::string>{"Bitmap image is not valid"});
    EXPECT_EQ(viewer->Mode(), DisplayMode::Right);
    EXPECT_EQ(viewer->Settings().displayMode, DisplayMode::TwoPages);
    EXPECT_EQ(Header(Slot::Right), "Page #2");   // the header step did not run
}

}  // namespace

namespace {

// A mode chosen before any score is the mode the score opens in, and every command after works by
// it: auto-scale builds the right slot's overlay only, and the exit keeps the mode.
TEST_F(DisplayModesTest, AModeChosenBeforeTheScoreIsTheOneEveryCommandUses)
{
    Start();
    Mode(DisplayMode::Right);
    Open(MakeScore("ETUDE", 2));
    EXPECT_EQ(Page(Slot::Right), 1);
    Apply(viewer->ToggleAutoScale());
    EXPECT_EQ(Content(Slot::Right), SlotView::Content::Overlay);
    EXPECT_EQ(Content(Slot::Left), SlotView::Content::Nothing);
    EXPECT_FALSE(viewer->Shows(Slot::Left).shown);
    Apply(viewer->StartResizing());
    EXPECT_EQ(viewer->ResizingTool().resultFrameWidth, PageArea(viewer->Layout().right).width + 30);
    EXPECT_TRUE(errors.empty());
    Stop();
    EXPECT_NE(ReadSettings().find("DisplayMode=2\n"), std::string::npos);
}

}  // namespace
