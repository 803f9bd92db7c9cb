// Half-page turns in the single-page modes: key walks through a score, the two halves and the line
// between them, with preparing on and off.
#include "viewer/ModelFixture.h"

#include "viewer/PagePreparer.h"

namespace {

class HalfPageTest : public ModelTest {
protected:
    // The page whose colour a pixel has (0: none).
    static int PageAt(const Bitmap& b, int x, int y)
    {
        const RGBQuad c = b.PixelColor(x, y);
        for (int page = 1; page < 256; ++page) {
            const RGBQuad p = PageColour(page);
            if (c.Blue == p.Blue && c.Green == p.Green && c.Red == p.Red)
                return page;
        }
        return 0;
    }
    // The pages in the top and bottom quarters of what a slot shows.
    std::pair<int, int> Halves(Slot slot) const
    {
        const Bitmap b = Shown(slot);
        if (b.Empty())
            return {0, 0};
        return {PageAt(b, b.Width() / 2, b.Height() / 4), PageAt(b, b.Width() / 2, b.Height() * 3 / 4)};
    }
};

struct HalfStep {
    PageAction key;
    int top, bottom;      // pages in the top and bottom halves
    const char* header;
    int beeps;            // beeps so far (the warning on)
};
using A = PageAction;
// A three-page score from page 1: down to the end and back, half a page at a time.
const HalfStep kWalk[] = {
    {A::NextPage, 2, 1, "Page #1-2 / 3", 0},
    {A::NextPage, 2, 2, "Page #2 / 3", 0},
    {A::NextPage, 3, 2, "Page #2-3 / 3", 0},
    {A::NextPage, 3, 3, "Page #3 / 3", 0},
    {A::NextPage, 3, 3, "End Page", 1},
    {A::PreviousPage, 3, 2, "Page #2-3 / 3", 1},
    {A::PreviousPage, 2, 2, "Page #2 / 3", 1},
    {A::PreviousPage, 2, 1, "Page #1-2 / 3", 1},
    {A::PreviousPage, 1, 1, "Page #1 / 3", 1},
    {A::PreviousPage, 1, 1, "Page #1 / 3", 2},   // the first-page guard
    {A::NextPage, 2, 1, "Page #1-2 / 3", 2},
    {A::FirstPage, 1, 1, "Page #1 / 3", 2},
};

TEST_F(HalfPageTest, KeyWalks)
{
    for (DisplayMode mode : {DisplayMode::Left, DisplayMode::Centre})
        for (bool scaled : {false, true})
            for (bool preparing : {false, true}) {
                SCOPED_TRACE(std::string(ModeName(mode)) + (scaled ? " scaled" : "") + (preparing ? " preparing" : ""));
                prepare = preparing;
                OpenIn(mode, 3);
                Run(Command::HalfPageTurns);
                ASSERT_TRUE(viewer->Checked(Command::HalfPageTurns));
                if (scaled)
                    Apply(viewer->ToggleAutoScale());
                WarningOn();
                ClearRecords();
                const Slot slot = mode == DisplayMode::Left ? Slot::Left : Slot::Right;
                int step = 0;
                for (const HalfStep& s : kWalk) {
                    SCOPED_TRACE("step " + std::to_string(++step));
                    if (preparing)
                        viewer->Preparer()->WaitIdle();
                    Press(s.key);
                    EXPECT_EQ(Halves(slot), std::make_pair(s.top, s.bottom));
                    EXPECT_EQ(FullHeader(slot), s.header);
                    EXPECT_EQ(beeps, s.beeps);
                    EXPECT_EQ(Content(slot), scaled ? SlotView::Content::Overlay : SlotView::Content::Page);
                }
                EXPECT_TRUE(errors.empty());
                if (preparing) {
                    // Every page the walk showed came ready.
                    EXPECT_GE(viewer->Preparer()->Served(), 9u);
                }
            }
}

// Jumps and go to page show their page whole from a half-turned view, and half turns go on from
// there.
TEST_F(HalfPageTest, JumpsShowWholePages)
{
    OpenIn(DisplayMode::Left, 5);
    Run(Command::HalfPageTurns);
    Press(PageAction::NextPage);
    ASSERT_EQ(Halves(Slot::Left), std::make_pair(2, 1));
    Apply(viewer->GoToPage(4));
    EXPECT_EQ(Halves(Slot::Left), std::make_pair(4, 4));
    EXPECT_EQ(FullHeader(Slot::Left), "Page #4 / 5");
    Press(PageAction::NextPage);
    Jump(JumpMark::Segno, 2);
    EXPECT_EQ(Halves(Slot::Left), std::make_pair(2, 2));
    Press(PageAction::NextPage);
    EXPECT_EQ(Halves(Slot::Left), std::make_pair(3, 2));
    EXPECT_TRUE(messages.empty());
}

// The line between the halves; pages of different sizes each keep their own place; the two-page
// and turned modes turn whole pages; turning the option off shows the lower page whole.
TEST_F(HalfPageTest, TheHalvesAndWhereTheyApply)
{
    Start();
    const std::string score = MakeScore("MIXED", 2, 40, 30);
    WritePage(ScoresDir() + "score/MIXED1.BMP", 2, 20, 50);   // page 2 narrower and taller
    Open(score);
    Mode(DisplayMode::Right);
    Run(Command::HalfPageTurns);
    Press(PageAction::NextPage);
    const Bitmap joined = Shown(Slot::Right);
    ASSERT_EQ(joined.Width(), 40);
    ASSERT_EQ(joined.Height(), 50);
    const RGBQuad line = joined.PixelColor(5, 25);
    EXPECT_EQ(line.Red, 220);
    EXPECT_EQ(line.Green, 0);
    EXPECT_EQ(PageAt(joined, 20, 5), 2);
    EXPECT_EQ(PageAt(joined, 5, 5), 0);     // beside the narrow page: paper
    EXPECT_EQ(PageAt(joined, 5, 35), 1);    // page 1 centred: rows 10..39
    EXPECT_EQ(PageAt(joined, 20, 45), 0);   // below page 1: paper
    Run(Command::HalfPageTurns);
    EXPECT_EQ(Page(Slot::Right), 1);
    EXPECT_EQ(Header(Slot::Right), "Page #1");

    Run(Command::HalfPageTurns);
    for (DisplayMode mode : {DisplayMode::TwoPages, DisplayMode::TurnedCW}) {
        Mode(mode);
        Press(PageAction::NextPage);
        EXPECT_EQ(viewer->PageIndex(), 1) << ModeName(mode);
        EXPECT_EQ(Page(ShowsLeftSlot(mode) ? Slot::Left : Slot::Right), 2) << ModeName(mode);
    }
    Stop();
    EXPECT_NE(ReadSettings().find("HalfPageTurns=1\n"), std::string::npos) << ReadSettings();
}

}   // namespace
