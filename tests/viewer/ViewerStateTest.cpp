// The viewer state's own rules: the display-mode codes and the page paths of a score.
#include "viewer/ViewerState.h"

#include <gtest/gtest.h>

#include <string>

// Checks the rules that turn a display mode's text code into a mode, its rotation and its visible
// slots, and those that build the file path of each page. It calls plain functions and a bare
// ViewerState, with no window and no files on disk.
TEST(DisplayModeTest, EachCodeNamesItsModeWithItsTurnsAndSlots)
{
    // Turns are quarter turns counter-clockwise, so one clockwise turn is written as 3.
    const struct {
        const char* code;
        DisplayModeKind mode;
        int turns;
        bool left, right;
    } cases[] = {
        {"0", DisplayModeKind::TwoPages, 0, true, true},  {"1", DisplayModeKind::Left, 0, true, false},
        {"2", DisplayModeKind::Right, 0, false, true},    {"3", DisplayModeKind::Centre, 0, false, true},
        {"4", DisplayModeKind::TurnedCCW, 1, false, true}, {"5", DisplayModeKind::TurnedCW, 3, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(ParseDisplayMode(c.code), c.mode);
        EXPECT_EQ(DisplayModeCode(c.mode), c.code);
        EXPECT_EQ(ModeTurns(c.mode), c.turns);
        EXPECT_EQ(ShowsLeftSlot(c.mode), c.left);
        EXPECT_EQ(ShowsRightSlot(c.mode), c.right);
    }
}

TEST(DisplayModeTest, AnyOtherTextNamesNoMode)
{
    // The text must be exactly one digit, without blanks. "/" and "6" are the characters just
    // before "0" and just after "5", the two ends of the range.
    for (const char* text : {"", "ERROR", "6", "/", "00", "0 ", " 1", "4\n"}) {
        SCOPED_TRACE('"' + std::string(text) + '"');
        EXPECT_EQ(ParseDisplayMode(text), DisplayModeKind::None);
    }
    EXPECT_EQ(DisplayModeCode(DisplayModeKind::None), "");
    EXPECT_EQ(ModeTurns(DisplayModeKind::None), 0);
    EXPECT_FALSE(ShowsLeftSlot(DisplayModeKind::None));
    EXPECT_FALSE(ShowsRightSlot(DisplayModeKind::None));

    ViewerState state;
    state.DisplayMode = "ERROR";
    EXPECT_EQ(state.Mode(), DisplayModeKind::None);
    // The mode is derived from the text when asked, so changing the text is enough.
    state.DisplayMode = "5";
    EXPECT_EQ(state.Mode(), DisplayModeKind::TurnedCW);
}

TEST(PagePathTest, PageOneIsTheFirstFileAndLaterPagesAreNumberedFromOne)
{
    ViewerState state;
    state.WorkBase = "/work/SONATA";
    state.FirstPageFile = state.FirstPageOfWorkBase();
    // Drops the four characters of ".BMP", leaving the base to which numbers are added.
    state.PageBase = CutLastFour(state.FirstPageFile);
    EXPECT_EQ(state.FirstPageFile, "/work/SONATA.BMP");
    EXPECT_EQ(state.PagePath(0), "/work/SONATA.BMP");
    EXPECT_EQ(state.PagePath(1), "/work/SONATA1.BMP");
    EXPECT_EQ(state.PagePath(10), "/work/SONATA10.BMP");
    EXPECT_EQ(NumberedPagePath("/work/ETUDE", 2), "/work/ETUDE2.BMP");
}
