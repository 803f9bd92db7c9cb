// Go to page: a page by its number, and the headers' page count.
#include "viewer/ModelFixture.h"

#include "core/Files.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace {

class GoToPageTest : public ModelTest {};

// The page asked for is shown first in every mode (on the left of the two-page view), turned as
// the mode turns pages, and the keys go on from it.
TEST_F(GoToPageTest, ShowsThePageInEveryMode)
{
    for (DisplayMode mode : kAllModes)
        for (bool scaled : {false, true}) {
            SCOPED_TRACE(std::string(ModeName(mode)) + (scaled ? " scaled" : ""));
            OpenIn(mode, 6);
            if (scaled)
                Apply(viewer->ToggleAutoScale());
            const Slot first = ShowsLeftSlot(mode) ? Slot::Left : Slot::Right;
            Apply(viewer->GoToPage(4));
            EXPECT_EQ(viewer->PageIndex(), 3);
            EXPECT_EQ(Page(first), 4);
            EXPECT_EQ(FullHeader(first), "Page #4 / 6");
            if (mode == DisplayMode::TwoPages) {
                EXPECT_EQ(Page(Slot::Right), 5);
            }
            Press(PageAction::NextPage);
            EXPECT_EQ(Page(first), 5);
            Apply(viewer->GoToPage(6));
            EXPECT_EQ(Page(first), 6);
            if (mode == DisplayMode::TwoPages) {
                EXPECT_EQ(Content(Slot::Right), SlotView::Content::Nothing);
            }
            Apply(viewer->GoToPage(1));
            EXPECT_EQ(Page(first), 1);
            EXPECT_TRUE(messages.empty());
            EXPECT_TRUE(errors.empty());
        }
}

// A page the score lacks changes nothing and says which; before any score the command does
// nothing at all.
TEST_F(GoToPageTest, APageTheScoreLacks)
{
    Start();
    EXPECT_FALSE(viewer->Enabled(Command::GoToPage));
    EXPECT_TRUE(Apply(viewer->GoToPage(1)).effects.empty());
    Open(MakeScore("SONATA", 3));
    Press(PageAction::NextPage);
    WarningOn();
    for (int n : {0, 4, -1}) {
        ClearRecords();
        Apply(viewer->GoToPage(n));
        ASSERT_EQ(effects.size(), 2u) << n;
        EXPECT_EQ(effects[0].kind, Effect::Kind::Beep);
        EXPECT_EQ(effects[1].message, MessageKind::GoToPageMissing);
        EXPECT_EQ(effects[1].page, n);
        EXPECT_EQ(viewer->PageIndex(), 1);
        EXPECT_EQ(Page(Slot::Left), 2);
    }
}

// The count is the pages up to the first gap; before any score a header has no count.
TEST_F(GoToPageTest, HeadersCountThePages)
{
    const std::string score = MakeScore("GAPPED", 5);
    fs::remove(ScoresDir() + "score/GAPPED3.BMP");   // page 4 missing
    Start();
    Open(score);
    EXPECT_EQ(viewer->PageCount(), 3);
    EXPECT_EQ(FullHeader(Slot::Left), "Page #1 / 3");
    EXPECT_EQ(FullHeader(Slot::Right), "Page #2 / 3");
    Press(PageAction::NextPage);
    Press(PageAction::NextPage);
    Press(PageAction::NextPage);
    EXPECT_EQ(FullHeader(Slot::Left), "End Page");
}

}   // namespace
