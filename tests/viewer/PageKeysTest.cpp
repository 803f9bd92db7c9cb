// The page keys in all six modes, with auto-scale off and on, with pages made ahead and without:
// one walk through a five-page score, the view after every key.
#include "viewer/ModelFixture.h"

#include "core/Files.h"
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

namespace {

class PageKeysTest : public ModelTest {
protected:
    std::string WorkCopy(const std::string& name) const { return ResolvePath(Work() + name); }
    void Corrupt(const std::string& name) const
    {
        WriteFileBytes(WorkCopy(name), {'n', 'o', 't', ' ', 'a', ' ', 'b', 'm', 'p'});
    }
};

// A missing page in the middle of the numbering, met while going back: nothing shown changes and
// the index stays one lower; Page Down stops at the gap.
TEST_F(PageKeysTest, GapInTheNumbering)
{
    OpenIn(DisplayMode::TwoPages, 6);
    for (int i = 0; i < 5; ++i)
        Press(A::NextPage);
    ASSERT_EQ(viewer->PageIndex(), 5);   // page 6 alone on the left
    fs::remove(WorkCopy("SONATA3.BMP"));   // page 4
    const Step steps[] = {
        {A::PreviousPage, 4, 5, "Page #5", 6, "Page #6", 0},
        {A::PreviousPage, 3, 5, "Page #5", 6, "Page #6", 0},   // page 4 missing: nothing changes
        {A::PreviousPage, 2, 3, "Page #3", 0, "", 0},          // its right-hand page is the gap
        {A::PreviousPage, 1, 2, "Page #2", 3, "Page #3", 0},   // the right page shows again
    };
    for (const Step& s : steps) {
        Press(s.key);
        EXPECT_EQ(viewer->PageIndex(), s.pageIndex);
        EXPECT_EQ(Page(Slot::Left), s.first);
        EXPECT_EQ(Header(Slot::Left), s.firstHeader);
        EXPECT_EQ(Page(Slot::Right), s.second);
        EXPECT_EQ(Header(Slot::Right), s.secondHeader);
    }
    for (DisplayMode mode : {DisplayMode::Left, DisplayMode::Right}) {
        SCOPED_TRACE(ModeName(mode));
        Mode(mode);
        const Slot slot = mode == DisplayMode::Left ? Slot::Left : Slot::Right;
        for (int i = 0; i < 5; ++i)
            Press(A::NextPage);
        EXPECT_EQ(viewer->PageIndex(), 2);   // Page Down stops before the gap
        EXPECT_EQ(Header(slot), "End Page");
        EXPECT_EQ(Page(slot), 3);
    }
    EXPECT_TRUE(errors.empty());
}

// A page that exists but is no bitmap: the error is reported, the header already shows the new
// number and the index has moved, the picture stays; the next key goes on from there.
TEST_F(PageKeysTest, PageThatIsNoBitmapKeepsTheNewNumberAndIndex)
{
    OpenIn(DisplayMode::Left, 3);
    Corrupt("SONATA1.BMP");   // page 2
    Press(A::NextPage);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "Bitmap image is not valid");
    EXPECT_EQ(Header(Slot::Left), "Page #2");
    EXPECT_EQ(viewer->PageIndex(), 1);
    EXPECT_EQ(Page(Slot::Left), 1);
    Press(A::NextPage);
    EXPECT_EQ(Page(Slot::Left), 3);
}

// Keys before any score: Page Down probes paths on the empty page base and ends; Home reports the
// load of the empty first page; a jump finds no page 1 and is refused. Scans named 1.BMP, 2.BMP
// in the folder the program was started from are not pages of any score.
TEST_F(PageKeysTest, KeysBeforeAnyScoreIsOpen)
{
    const std::string scans = ScoresDir() + "scans/";
    fs::create_directories(scans);
    for (int page = 1; page <= 3; ++page)
        WritePage(scans + std::to_string(page) + ".BMP", page);
    const fs::path startedIn = fs::current_path();
    fs::current_path(scans);
    Start();
    WarningOn();
    Press(A::NextPage);
    EXPECT_EQ(Header(Slot::Left), "End Page");
    EXPECT_EQ(viewer->PageIndex(), 0);
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(Page(Slot::Left), 0);
    Press(A::PreviousPage);   // the guard
    EXPECT_EQ(beeps, 2);
    EXPECT_TRUE(errors.empty());

    Press(A::FirstPage);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].rfind("Cannot open file", 0), 0u) << errors[0];
    EXPECT_EQ(Header(Slot::Left), "Page #1");   // set before the failed load

    Apply(viewer->SetJumpText(JumpMark::Segno, "1"));
    ClearRecords();
    Press(A::SegnoJump);
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(messages, std::vector<MessageKind>{MessageKind::JumpPageMissing});
    EXPECT_EQ(viewer->PageIndex(), 0);

    Mode(DisplayMode::Right);
    Press(A::NextPage);
    EXPECT_EQ(Header(Slot::Right), "End Page");
    EXPECT_EQ(Page(Slot::Right), 0);
    ClearRecords();
    Apply(viewer->SetJumpText(JumpMark::Coda, "2"));   // the dialog finds no page 2
    EXPECT_EQ(viewer->JumpText(JumpMark::Coda), "1");
    EXPECT_EQ(messages, std::vector<MessageKind>{MessageKind::MarkPageMissing});
    fs::current_path(startedIn);
}

// Keys through the pedal's table: the modifiers do not matter unless a row names them, other keys
// are not page keys and change nothing, a held key turns no page unless the option asks for repeat.
TEST_F(PageKeysTest, KeysThroughTheTable)
{
    OpenIn(DisplayMode::TwoPages, 6);
    WarningOn();
    Key(key::PageDown, key::ShiftModifier);
    EXPECT_EQ(Page(Slot::Left), 2);
    Key(key::PageDown, key::ControlModifier | key::AltModifier | key::KeypadModifier);
    EXPECT_EQ(Page(Slot::Left), 3);
    Key(key::Home, key::ShiftModifier | key::ControlModifier);
    EXPECT_EQ(Page(Slot::Left), 1);
    ClearRecords();
    for (int k : {key::End, key::Insert, int('A'), key::Return, key::Delete, key::F1}) {
        KeyPress press;
        press.key = k;
        EXPECT_FALSE(viewer->HandleKey(press).handled) << k;
    }
    EXPECT_EQ(viewer->PageIndex(), 0);
    EXPECT_TRUE(effects.empty());

    // A held pedal is ignored unless the musician asks for repeat.
    ASSERT_TRUE(viewer->Pedal().ignoreHeldPedal);
    Key(key::PageDown, 0, true);
    Key(key::PageDown, 0, true);
    Key(key::Right, 0, true);   // a held jump key fires no jump either
    EXPECT_EQ(Page(Slot::Left), 1);
    Key(key::PageDown);
    EXPECT_EQ(Page(Slot::Left), 2);
    PedalSettings pedal = viewer->Pedal();
    pedal.ignoreHeldPedal = false;
    Apply(viewer->ApplyPedalSettings(pedal));
    for (int i = 0; i < 3; ++i)
        Key(key::PageDown, 0, true);   // held
    EXPECT_EQ(Page(Slot::Left), 5);
}

// Auto-scale in the two-page mode: at the last page the right overlay is hidden (not discarded),
// Page Up shows a new one; a cancelled open dialog leaves the overlays and the page as they were.
TEST_F(PageKeysTest, TheRightOverlayAtTheEndOfTheScore)
{
    OpenIn(DisplayMode::TwoPages, 3);
    Apply(viewer->ToggleAutoScale());
    Press(A::NextPage);
    Press(A::NextPage);   // page 3 alone on the left
    EXPECT_EQ(Content(Slot::Left), SlotView::Content::Overlay);
    EXPECT_EQ(Page(Slot::Left), 3);
    EXPECT_EQ(Content(Slot::Right), SlotView::Content::Nothing);
    EXPECT_EQ(Header(Slot::Right), "");
    Press(A::PreviousPage);
    EXPECT_EQ(Content(Slot::Right), SlotView::Content::Overlay);
    EXPECT_EQ(Page(Slot::Left), 2);
    EXPECT_EQ(Page(Slot::Right), 3);

    Open(std::nullopt);
    EXPECT_TRUE(viewer->AutoScaleOn());
    EXPECT_EQ(Content(Slot::Left), SlotView::Content::Overlay);
    EXPECT_EQ(Content(Slot::Right), SlotView::Content::Overlay);
    Press(A::NextPage);   // on from the page on show
    EXPECT_EQ(Content(Slot::Left), SlotView::Content::Overlay);
    EXPECT_EQ(Page(Slot::Left), 3);
    EXPECT_EQ(Content(Slot::Right), SlotView::Content::Nothing);
}

// A page of a turned mode that cannot be turned stays unturned under its new number.
TEST_F(PageKeysTest, PageThatCannotBeTurnedStaysUnturned)
{
    OpenIn(DisplayMode::TurnedCCW, 2);
    // A 16-bit page whose bit masks are no standard layout: a custom pixel format.
    std::vector<uint8_t> b;
    auto u16 = [&b](uint32_t v) {
        b.push_back(uint8_t(v));
        b.push_back(uint8_t(v >> 8));
    };
    auto u32 = [&](uint32_t v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    };
    const uint32_t stride = 80, offset = 14 + 40 + 12, size = offset + stride * 30;
    b = {'B', 'M'};
    for (uint32_t v : {size, 0u, offset, 40u, 40u, 30u})
        u32(v);
    u16(1);
    u16(16);
    for (uint32_t v : {3u, stride * 30, 2835u, 2835u, 0u, 0u, 0xF000u, 0x0F00u, 0x00F0u})
        u32(v);
    b.resize(size, 0x80);
    WriteFileBytes(WorkCopy("SONATA1.BMP"), b);
    Press(A::NextPage);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "Bitmap pixelformat is unknown.");
    EXPECT_EQ(Header(Slot::Right), "Page #2");
    EXPECT_EQ(Shown(Slot::Right).Width(), 40);
    EXPECT_EQ(Shown(Slot::Right).GetPixelFormat(), PixelFormat::pfCustom);
    Press(A::FirstPage);
    EXPECT_EQ(Shown(Slot::Right).Width(), 30);
}

// Home then three Page Downs at once: each key is handled to its end before the next, so the view
// ends on pages 4 and 5, each slot with its own page.
TEST_F(PageKeysTest, BurstOfKeysShowsTheRightPages)
{
    for (bool scaled : {false, true}) {
        prepare = true;
        OpenIn(DisplayMode::TwoPages, 6);
        if (scaled)
            Apply(viewer->ToggleAutoScale());
        Press(A::NextPage);
        Press(A::NextPage);
        for (PageAction a : {A::FirstPage, A::NextPage, A::NextPage, A::NextPage})
            Press(a);
        EXPECT_EQ(Page(Slot::Left), 4);
        EXPECT_EQ(Page(Slot::Right), 5);
        EXPECT_EQ(Header(Slot::Left), "Page #4");
        EXPECT_EQ(Header(Slot::Right), "Page #5");
        viewer.reset();
    }
}

}  // namespace
