// The page keys in all six modes, with auto-scale off and on, with pages made ahead and without:
// one walk through a five-page score, the view after every key.
#include "viewer/ModelFixture.h"

#include "viewer/PagePreparer.h"

#include <filesystem>
#include <string>
#include <tuple>

namespace fs = std::filesystem;

namespace {

using A = PageAction;

// One key and the view after it. The first slot is the left one in modes "0" and "1", else the
// right one; `second` is the two-page mode's right slot (0: empty, shows nothing).
struct Step {
    PageAction key;
    int pageIndex;
    int first;
    const char* firstHeader;
    int second;
    const char* secondHeader;
    int beeps;   // total so far
};

const Step kTwoPageWalk[] = {
    {A::NextPage, 1, 2, "Page #2", 3, "Page #3", 0},
    {A::NextPage, 2, 3, "Page #3", 4, "Page #4", 0},
    {A::NextPage, 3, 4, "Page #4", 5, "Page #5", 0},
    {A::NextPage, 4, 5, "Page #5", 0, "", 0},       // the last page alone on the left
    {A::NextPage, 4, 5, "End Page", 0, "", 1},      // past the end: the page stays, one beep
    {A::PreviousPage, 3, 4, "Page #4", 5, "Page #5", 1},
    {A::PreviousPage, 2, 3, "Page #3", 4, "Page #4", 1},
    {A::FirstPage, 0, 1, "Page #1", 2, "Page #2", 1},
    {A::NextPage, 1, 2, "Page #2", 3, "Page #3", 1},
    {A::PreviousPage, 0, 1, "Page #1", 2, "Page #2", 1},
    {A::PreviousPage, 0, 1, "Page #1", 2, "Page #2", 2},   // the first-page guard only beeps
};

const Step kSinglePageWalk[] = {
    {A::NextPage, 1, 2, "Page #2", 0, "", 0},
    {A::NextPage, 2, 3, "Page #3", 0, "", 0},
    {A::NextPage, 3, 4, "Page #4", 0, "", 0},
    {A::NextPage, 4, 5, "Page #5", 0, "", 0},
    {A::NextPage, 4, 5, "End Page", 0, "", 1},
    {A::PreviousPage, 3, 4, "Page #4", 0, "", 1},
    {A::PreviousPage, 2, 3, "Page #3", 0, "", 1},
    {A::FirstPage, 0, 1, "Page #1", 0, "", 1},
    {A::NextPage, 1, 2, "Page #2", 0, "", 1},
    {A::PreviousPage, 0, 1, "Page #1", 0, "", 1},
    {A::PreviousPage, 0, 1, "Page #1", 0, "", 2},
};

// Where the black mark of a page's top-left corner lands, on a 40 x 30 page as shown.
bool MarkWhereTheModePutsIt(const Bitmap& b, DisplayMode mode)
{
    const int r = b.Width() - 1, bottom = b.Height() - 1;
    int x = 0, y = 0, ox = r, oy = bottom;
    if (mode == DisplayMode::TurnedCCW) {   // the top-left corner goes to the bottom-left
        y = bottom;
        oy = 0;
    } else if (mode == DisplayMode::TurnedCW) {   // to the top-right
        x = r;
        ox = 0;
    }
    return b.PixelColor(x, y).Green + 100 < b.PixelColor(ox, oy).Green;
}

using WalkParam = std::tuple<DisplayMode, bool, bool>;   // mode, auto-scale, preparing

class PageWalkTest : public ModelTest, public ::testing::WithParamInterface<WalkParam> {};

TEST_P(PageWalkTest, FivePageScore)
{
    const auto [mode, scaled, prepared] = GetParam();
    prepare = prepared;
    OpenIn(mode, 5);
    WarningOn();
    if (scaled)
        Apply(viewer->ToggleAutoScale());
    ASSERT_EQ(viewer->AutoScaleOn(), scaled);
    ClearRecords();

    const bool twoPages = mode == DisplayMode::TwoPages;
    const Slot first = ShowsLeftSlot(mode) ? Slot::Left : Slot::Right;
    const auto& walk = twoPages ? kTwoPageWalk : kSinglePageWalk;
    for (size_t i = 0; i < std::size(walk); ++i) {
        const Step& s = walk[i];
        SCOPED_TRACE("step " + std::to_string(i));
        if (prepared)
            viewer->Preparer()->WaitIdle();
        Press(s.key);
        EXPECT_EQ(viewer->PageIndex(), s.pageIndex);
        EXPECT_EQ(Page(first), s.first);
        EXPECT_EQ(Header(first), s.firstHeader);
        EXPECT_EQ(Content(first), scaled ? SlotView::Content::Overlay : SlotView::Content::Page);
        if (twoPages) {
            EXPECT_EQ(Page(Slot::Right), s.second);
            EXPECT_EQ(Header(Slot::Right), s.secondHeader);
        } else {
            EXPECT_FALSE(viewer->Shows(ShowsLeftSlot(mode) ? Slot::Right : Slot::Left).shown);
        }
        const Bitmap shown = Shown(first);
        if (!scaled) {
            const bool turned = ModeTurns(mode) != 0;
            EXPECT_EQ(shown.Width(), turned ? 30 : 40);
            EXPECT_EQ(shown.Height(), turned ? 40 : 30);
        }
        EXPECT_TRUE(MarkWhereTheModePutsIt(shown, mode));
        EXPECT_EQ(beeps, s.beeps);
    }
    EXPECT_TRUE(errors.empty());
    EXPECT_TRUE(messages.empty());
    // Most pages came ready, so the walk with preparing on means something.
    if (prepared) {
        EXPECT_GE(viewer->Preparer()->Served(), 8u);
    }
}

INSTANTIATE_TEST_SUITE_P(AllModes, PageWalkTest,
                         ::testing::Combine(::testing::ValuesIn(kAllModes), ::testing::Bool(), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<WalkParam>& test) {
                             std::string name = "Mode" + DisplayModeCode(std::get<0>(test.param));
                             name += std::get<1>(test.param) ? "Scaled" : "Unscaled";
                             name += std::get<2>(test.param) ? "Prepared" : "Loaded";
                             return name;
                         });

}  // namespace
