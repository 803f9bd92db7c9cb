// The turned display modes: every page shown a quarter turn, and pages the resizing tool saved
// (already turned) shown as they are.
#include "support/PageViewTest.h"

#include "imaging/ImgFlip.h"

#include <string>
#include <vector>

namespace {

class RotatedTest : public PageViewTest {};

// Fixture pages are 40 x 30 with a black mark at the top-left corner.
constexpr int kW = 40, kH = 30;

struct TurnedMode {
    const char* name;
    MenuItem* TForm1::*item;
    const char* code;
    int markX, markY;   // where the mark lands on the 30 x 40 turned page
};
const TurnedMode kTurnedModes[] = {
    // One quarter turn counter-clockwise: the old top-left corner becomes the bottom-left one.
    {"mode 4 (CCW)", &TForm1::mnuDispCW, "4", 0, kW - 1},
    // Clockwise: the old top-left corner becomes the top-right one.
    {"mode 5 (CW)", &TForm1::mnuDispCCW, "5", kH - 1, 0},
};

// Image2 shows the given page turned the mode's way.
void ExpectTurned(const TurnedMode& mode, int page)
{
    const Bitmap& shown = Form1->Image2->Picture()->Bitmap();
    ASSERT_EQ(shown.Width(), kH);
    ASSERT_EQ(shown.Height(), kW);
    EXPECT_EQ(PageViewTest::PageShown(shown), page);
    EXPECT_TRUE(PageViewTest::IsBlack(shown, mode.markX, mode.markY));
    EXPECT_FALSE(PageViewTest::IsBlack(shown, 0, 0));   // the mark has moved off the corner
}

TEST_F(RotatedTest, EveryPageIsShownTurned)
{
    CreateForms();
    WarningOn();
    OpenScore(MakeScore("TURN", 3, kW, kH));
    for (const TurnedMode& mode : kTurnedModes) {
        SCOPED_TRACE(mode.name);
        Click(Form1->*mode.item);
        EXPECT_EQ(Form1->DisplayMode, mode.code);
        EXPECT_EQ(RightLabel(), "Page #1");
        ExpectTurned(mode, 1);
        services.beeps.clear();

        struct Step {
            uint16_t key;
            int page;
            const char* label;
            size_t beeps;
        };
        const Step steps[] = {
            {VK_NEXT, 2, "Page #2", 0},
            {VK_NEXT, 3, "Page #3", 0},
            {VK_NEXT, 3, "End Page", 1},   // the page on show is not turned again
            {VK_PRIOR, 2, "Page #2", 1},
            {VK_PRIOR, 1, "Page #1", 1},
            {VK_PRIOR, 1, "Page #1", 2},   // first-page guard
            {VK_NEXT, 2, "Page #2", 2},
            {VK_HOME, 1, "Page #1", 2},
        };
        for (size_t i = 0; i < std::size(steps); ++i) {
            SCOPED_TRACE("step " + std::to_string(i));
            Press(steps[i].key);
            ExpectTurned(mode, steps[i].page);
            EXPECT_EQ(RightLabel(), steps[i].label);
            EXPECT_EQ(services.beeps.size(), steps[i].beeps);
        }

        // A jump's presses come back through the turned branch.
        Form3->Edit2->SetText("3");
        Press(VK_RIGHT);
        ExpectTurned(mode, 2);
        EXPECT_EQ(RightLabel(), "Page #2");
    }
    EXPECT_TRUE(services.errors.empty());
}

TEST_F(RotatedTest, OpeningInATurnedModeTurnsPageOne)
{
    CreateForms();
    const std::string score = MakeScore("OPEN", 2, kW, kH);
    for (const TurnedMode& mode : kTurnedModes) {
        SCOPED_TRACE(mode.name);
        Click(Form1->*mode.item);
        OpenScore(score);
        ExpectTurned(mode, 1);
        EXPECT_EQ(RightLabel(), "Page #1");
    }
}

// What the resizing tool leaves in a turned mode: every work copy resized and already turned,
// and WorkChanged set. Saved here as 20 x 50 pages with the mark at the top-left corner.
void SaveAsTheResizingToolDoes(const std::string& workCopy, int page)
{
    MakeBitmap24(20, 50, [page](int x, int y) {
        return x == 0 && y == 0 ? RGBQuad{} : PageViewTest::PageColour(page);
    }).SaveToFile(workCopy);
}

TEST_F(RotatedTest, PagesTheResizingToolSavedAreShownAsSaved)
{
    CreateForms();
    OpenScore(MakeScore("SAVED", 3, kW, kH));
    for (const TurnedMode& mode : kTurnedModes) {
        SCOPED_TRACE(mode.name);
        Click(Form1->*mode.item);
        SaveAsTheResizingToolDoes(WorkCopy("SAVED.BMP"), 1);
        SaveAsTheResizingToolDoes(WorkCopy("SAVED1.BMP"), 2);
        SaveAsTheResizingToolDoes(WorkCopy("SAVED2.BMP"), 3);
        Form1->WorkChanged = 1;

        for (uint16_t key : {VK_NEXT, VK_NEXT, VK_PRIOR, VK_HOME}) {
            Press(key);
            const Bitmap& shown = Form1->Image2->Picture()->Bitmap();
            EXPECT_EQ(shown.Width(), 20);
            EXPECT_EQ(shown.Height(), 50);
            EXPECT_TRUE(IsBlack(shown, 0, 0));
        }
        EXPECT_EQ(PageShown(Form1->Image2->Picture()->Bitmap()), 1);

        // Choosing the mode again puts fresh copies in place and turns page 1.
        Click(Form1->*mode.item);
        EXPECT_EQ(Form1->WorkChanged, 0);
        ExpectTurned(mode, 1);
        Press(VK_NEXT);
        ExpectTurned(mode, 2);
    }
}

// A 16-bit BMP whose bit masks are none of the two standard layouts: a custom pixel format.
std::vector<uint8_t> CustomFormatBmp(int width, int height)
{
    std::vector<uint8_t> b;
    auto u16 = [&b](uint32_t v) { b.push_back(uint8_t(v)); b.push_back(uint8_t(v >> 8)); };
    auto u32 = [&](uint32_t v) { u16(v & 0xFFFF); u16(v >> 16); };
    const uint32_t stride = (uint32_t(width) * 2 + 3) & ~3u;
    const uint32_t offset = 14 + 40 + 12;
    b.push_back('B');
    b.push_back('M');
    u32(offset + stride * uint32_t(height));
    u32(0);
    u32(offset);
    u32(40);
    u32(uint32_t(width));
    u32(uint32_t(height));
    u16(1);
    u16(16);
    u32(3);   // bit fields
    u32(stride * uint32_t(height));
    u32(2835);
    u32(2835);
    u32(0);
    u32(0);
    u32(0xF000);   // red
    u32(0x0F00);   // green
    u32(0x00F0);   // blue
    b.resize(offset + stride * uint32_t(height), 0x80);
    return b;
}

TEST_F(RotatedTest, PageThatCannotBeTurnedStaysUnturnedUnderItsNewNumber)
{
    CreateForms();
    OpenScore(MakeScore("ODD", 2, kW, kH));
    Click(Form1->mnuDispCW);
    WriteFileBytes(WorkCopy("ODD1.BMP"), CustomFormatBmp(kW, kH));
    Press(VK_NEXT);
    ASSERT_EQ(services.errors.size(), 1u);
    EXPECT_EQ(services.errors[0], "Bitmap pixelformat is unknown.");
    EXPECT_EQ(RightLabel(), "Page #2");
    EXPECT_EQ(Form1->PageIndex, 1);
    const Bitmap& shown = Form1->Image2->Picture()->Bitmap();
    EXPECT_EQ(shown.GetPixelFormat(), PixelFormat::pfCustom);
    EXPECT_EQ(shown.Width(), kW);
    EXPECT_EQ(shown.Height(), kH);

    Press(VK_HOME);   // the next page turns again
    ExpectTurned(kTurnedModes[0], 1);
}

}   // namespace
