// The six display-mode commands, their layout, and the resize rule.
#include "support/PageViewTest.h"

#include <string>
#include <vector>

namespace {

// Adds no members; it only puts these tests in a suite of their own on top of PageViewTest's
// helpers.
class DisplayModesTest : public PageViewTest {};

// Describes what one mode command must leave behind. The form's members are held as pointers to
// members, so the table can be built before any form exists and is resolved through Form1 in each
// test.
struct ModeRow {
    const char* name;
    MenuItem* TForm1::*item;
    const char* code;
    bool image1, image2, panel1, panel2;
    bool panel2Aligned;   // false: the command leaves Panel2's alignment alone
    TAlign panel2Align;
    // Where page 1 appears in this mode. The two-page mode's right-hand side has no field here, so
    // its page 2 is checked separately.
    Image* TForm1::*pageImage;
    Panel* TForm1::*label;
};

// The checked item is listed first so that choosing it again is covered too.
const ModeRow kModes[] = {
    {"two pages", &TForm1::mnuDualPage, "0", true, true, true, true, true, alRight, &TForm1::Image1, &TForm1::Panel3},
    {"left", &TForm1::mnuDispLeft, "1", true, false, true, false, false, alNone, &TForm1::Image1, &TForm1::Panel3},
    {"right", &TForm1::mnuDispRight, "2", false, true, false, true, true, alRight, &TForm1::Image2, &TForm1::Panel7},
    {"centre", &TForm1::mnuDispCenter, "3", false, true, false, true, true, alNone, &TForm1::Image2, &TForm1::Panel7},
    {"turned (CCW)", &TForm1::mnuDispCW, "4", false, true, false, true, true, alClient, &TForm1::Image2, &TForm1::Panel7},
    {"turned (CW)", &TForm1::mnuDispCCW, "5", false, true, false, true, true, alClient, &TForm1::Image2, &TForm1::Panel7},
};

// Call this straight after a mode command: it expects PageIndex 0, so it would fail once a page
// has been turned.
void ExpectLayout(const ModeRow& row)
{
    const std::vector<MenuItem*> items = {Form1->mnuDualPage, Form1->mnuDispLeft, Form1->mnuDispRight,
                                          Form1->mnuDispCenter, Form1->mnuDispCW, Form1->mnuDispCCW};
    // Comparing every item with the row's own proves both that the chosen one is checked and that
    // the other five are not.
    for (MenuItem* item : items)
        EXPECT_EQ(item->Checked(), item == Form1->*row.item) << item->Caption();
    EXPECT_EQ(Form1->Image1->Visible(), row.image1);
    EXPECT_EQ(Form1->Image2->Visible(), row.image2);
    EXPECT_EQ(Form1->Panel1->Visible(), row.panel1);
    EXPECT_EQ(Form1->Panel2->Visible(), row.panel2);
    EXPECT_EQ(Form1->Panel1->Align(), alLeft);
    // The left mode keeps whatever alignment the previous mode set, so its alNone in the table is
    // a filler that is never compared.
    if (row.panel2Aligned) {
        EXPECT_EQ(Form1->Panel2->Align(), row.panel2Align);
    }
    EXPECT_EQ(Form1->PageIndex, 0);
}

// The rows run on one form, so each command starts from the layout the row before it left.
// DisplayMode must stay "0" throughout, although the check marks move.
TEST_F(DisplayModesTest, WithoutAScoreOnlyLayoutAndCheckMarksChange)
{
    CreateForms();
    ASSERT_EQ(Form1->DisplayMode, "0");
    for (const ModeRow& row : kModes) {
        SCOPED_TRACE(row.name);
        Click(Form1->*row.item);
        ExpectLayout(row);
        EXPECT_EQ(Form1->DisplayMode, "0");
        EXPECT_TRUE(Form1->Image1->Picture()->Bitmap().Empty());
        EXPECT_TRUE(Form1->Image2->Picture()->Bitmap().Empty());
        EXPECT_EQ(LeftLabel(), "");
        EXPECT_EQ(RightLabel(), "");
    }
    EXPECT_TRUE(services.beeps.empty());
    EXPECT_TRUE(services.errors.empty());
}

TEST_F(DisplayModesTest, EachModeShowsPageOneAndRecordsItsCode)
{
    CreateForms();
    OpenScore(MakeScore("MODES", 3));
    for (const ModeRow& row : kModes) {
        SCOPED_TRACE(row.name);
        Press(VK_NEXT);   // a mode switch always returns to page 1
        ASSERT_EQ(Form1->PageIndex, 1);
        Click(Form1->*row.item);
        ExpectLayout(row);
        EXPECT_EQ(PageShown((Form1->*row.pageImage)->Picture()->Bitmap()), 1);
        EXPECT_EQ((Form1->*row.label)->Caption(), "Page #1");
        EXPECT_EQ(Form1->DisplayMode, row.code);
        // Only the two-page mode fills both sides, so with page 1 on the left the right side must
        // hold page 2.
        if (Form1->*row.item == Form1->mnuDualPage) {
            EXPECT_EQ(RightPage(), 2);
            EXPECT_EQ(RightLabel(), "Page #2");
        }
    }
    EXPECT_TRUE(services.errors.empty());
}

// Proportional sizes for one client width: halves, 0.56 and the centred mode's hundredths.
struct Widths {
    // Expected pixels, written out rather than computed so that rounding is tested too. At 1024,
    // 0.56 gives 573.44, hence 573, and centreLeft fits 0.22 of the width: 225.28, hence 225.
    int clientWidth, half, wide, centreLeft, centreWidth;
};
const Widths kWidths[] = {
    {1024, 512, 573, 225, 573},
    {1023, 512, 573, 225, 573},   // 511.5 goes to the even 512: the halves overlap by a pixel
    {1025, 512, 574, 226, 574},   // 512.5 goes to 512 (a pixel's gap); 225.5 goes to 226
    {1000, 500, 560, 220, 560},
};

// The branch is chosen from the form's check marks, not from a table row, so the mode must already
// have been clicked.
void ExpectGeometry(const Widths& w, int clientHeight)
{
    const int W = w.clientWidth;
    if (Form1->mnuDualPage->Checked()) {
        EXPECT_EQ(Form1->Panel1->Left(), 0);
        EXPECT_EQ(Form1->Panel1->Width(), w.half);
        EXPECT_EQ(Form1->Panel2->Width(), w.half);
        // The right panel is placed from the right edge. At 1023 it starts at 511 while the left
        // one ends after pixel 511, so they share it; at 1025 it starts at 513 and pixel 512 stays
        // uncovered.
        EXPECT_EQ(Form1->Panel2->Left(), W - w.half);
    } else if (Form1->mnuDispLeft->Checked()) {
        EXPECT_EQ(Form1->Panel1->Left(), 0);
        EXPECT_EQ(Form1->Panel1->Width(), w.wide);
    } else if (Form1->mnuDispRight->Checked()) {
        EXPECT_EQ(Form1->Panel2->Width(), w.wide);
        EXPECT_EQ(Form1->Panel2->Left(), W - w.wide);
        EXPECT_EQ(Form1->Panel2->Height(), clientHeight);
    } else if (Form1->mnuDispCenter->Checked()) {
        EXPECT_EQ(Form1->Panel2->Left(), w.centreLeft);
        EXPECT_EQ(Form1->Panel2->Width(), w.centreWidth);
        EXPECT_EQ(Form1->Panel2->Top(), 0);
        EXPECT_EQ(Form1->Panel2->Height(), clientHeight);
    } else {
        EXPECT_EQ(Form1->Panel2->Left(), 0);
        EXPECT_EQ(Form1->Panel2->Top(), 0);
        EXPECT_EQ(Form1->Panel2->Width(), W);
        EXPECT_EQ(Form1->Panel2->Height(), clientHeight);
    }
}

// Here the width is set first and the mode chosen afterwards; ResizeKeepsEachModesProportions
// covers the opposite order.
TEST_F(DisplayModesTest, ModeCommandsSizeThePanelsFromTheClientWidth)
{
    CreateForms();
    for (const Widths& w : kWidths) {
        SetClientSize(w.clientWidth, 700);
        for (const ModeRow& row : kModes) {
            SCOPED_TRACE(std::string(row.name) + " at " + std::to_string(w.clientWidth));
            Click(Form1->*row.item);
            ExpectGeometry(w, 700);
        }
    }
}

TEST_F(DisplayModesTest, ResizeKeepsEachModesProportions)
{
    CreateForms();
    OpenScore(MakeScore("SIZES", 2));
    for (const ModeRow& row : kModes) {
        SetClientSize(800, 600);
        Click(Form1->*row.item);
        for (const Widths& w : kWidths) {
            SCOPED_TRACE(std::string(row.name) + " resized to " + std::to_string(w.clientWidth));
            // Leaves page 1 so that a reload during the resize would show up as PageIndex 0. From
            // the second width on, the two-page score is already at index 1 and must stay there.
            Press(VK_NEXT);
            const std::string label = (Form1->*row.label)->Caption();
            SetClientSize(w.clientWidth, 650);
            ExpectGeometry(w, 650);
            EXPECT_EQ(Form1->PageIndex, 1);   // nothing is reloaded
            EXPECT_EQ((Form1->*row.label)->Caption(), label);
        }
        Press(VK_HOME);
    }
}

TEST_F(DisplayModesTest, TwoPagesOnAOnePageScoreBeepsWhateverTheWarningOption)
{
    CreateForms();
    OpenScore(MakeScore("SINGLE", 1));
    // Moves the recorded code away from "0", so the final DisplayMode check shows that the
    // two-page command stored it again.
    Click(Form1->mnuDispRight);
    ASSERT_FALSE(Form1->mnuWarn->Checked());
    // Drops beeps from the opening steps, so that exactly one beep must come from the two-page
    // command.
    services.beeps.clear();
    Click(Form1->mnuDualPage);
    EXPECT_EQ(services.beeps, std::vector<unsigned>{MB_OK});
    EXPECT_EQ(RightLabel(), "");
    // This differs from the two-page row of kModes, which expects Image2 to be visible, so
    // ExpectLayout cannot be used here. The panel stays while its picture is hidden.
    EXPECT_FALSE(Form1->Image2->Visible());
    EXPECT_TRUE(Form1->Panel2->Visible());
    EXPECT_EQ(LeftPage(), 1);
    EXPECT_EQ(LeftLabel(), "Page #1");
    EXPECT_EQ(Form1->DisplayMode, "0");
}

TEST_F(DisplayModesTest, AfterTheResizingToolTheModeCommandCopiesTheScoreAgain)
{
    CreateForms();
    OpenScore(MakeScore("FRESH", 2));
    for (const ModeRow& row : kModes) {
        SCOPED_TRACE(row.name);
        // What the resizing tool leaves: page 1's work copy overwritten, WorkChanged set.
        MakeBitmap24(25, 25, [](int, int) { return RGBQuad{1, 2, 3, 0}; }).SaveToFile(WorkCopy("FRESH.BMP"));
        // The command resets the flag and restores the file, so both have to be spoiled again for
        // every row.
        Form1->WorkChanged = 1;
        Click(Form1->*row.item);
        EXPECT_EQ(Form1->WorkChanged, 0);
        EXPECT_EQ(PageShown((Form1->*row.pageImage)->Picture()->Bitmap()), 1);
        EXPECT_EQ(PageShown(LoadBitmap(WorkCopy("FRESH.BMP"))), 1);
    }
}

// Both turned modes set Panel2 to alClient. The left mode merely hides the panel and keeps that
// alignment, while the right mode must set alRight and shrink it to 0.56 of the width, 560 of
// 1000.
TEST_F(DisplayModesTest, LeavingATurnedMode)
{
    CreateForms();
    SetClientSize(1000);
    Click(Form1->mnuDispCW);
    Click(Form1->mnuDispLeft);
    EXPECT_EQ(Form1->Panel2->Align(), alClient);
    EXPECT_FALSE(Form1->Panel2->Visible());
    Click(Form1->mnuDispCCW);
    Click(Form1->mnuDispRight);
    EXPECT_EQ(Form1->Panel2->Align(), alRight);
    EXPECT_EQ(Form1->Panel2->Width(), 560);
}

// Pins the order of a mode command: layout and check mark first, then loading the page, then the
// label and the code. A failed load stops it midway, so the first two are new and the last two
// old.
TEST_F(DisplayModesTest, PageOneThatCannotBeLoadedLeavesTheNewLayoutAndTheOldCode)
{
    CreateForms();
    OpenScore(MakeScore("BAD", 2));
    // Done after opening, so that the score opens normally and only the reload by the mode command
    // fails.
    CorruptWorkCopy("BAD.BMP");
    Click(Form1->mnuDispRight);
    // Must be an ASSERT, since the next line indexes the first error and an empty list would be
    // read out of bounds.
    ASSERT_EQ(services.errors.size(), 1u);
    EXPECT_EQ(services.errors[0], "Bitmap image is not valid");
    EXPECT_TRUE(Form1->mnuDispRight->Checked());
    EXPECT_TRUE(Form1->Panel2->Visible());
    EXPECT_FALSE(Form1->Panel1->Visible());
    EXPECT_EQ(Form1->DisplayMode, "0");
    EXPECT_EQ(RightLabel(), "Page #2");   // the label step did not run
}

}   // namespace
