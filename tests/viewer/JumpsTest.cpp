// The Segno and Coda jumps: the page number from its box, then two Page Up steps, in every mode.
#include "viewer/ModelFixture.h"

#include "core/Files.h"

#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

class JumpsTest : public ModelTest {
protected:
    // A five-page score shown from its third page, the warning on.
    void FivePagesFromPageThree(DisplayMode mode, bool scaled = false)
    {
        OpenIn(mode, 5);
        WarningOn();
        if (scaled)
            Apply(viewer->ToggleAutoScale());
        Press(PageAction::NextPage);
        Press(PageAction::NextPage);
        ASSERT_EQ(viewer->PageIndex(), 2);
        ClearRecords();
    }
    Slot FirstSlot() const { return ShowsLeftSlot(viewer->Mode()) ? Slot::Left : Slot::Right; }
};

struct JumpCase {
    int n;
    // The two-page view: after both steps the target is on the right.
    int pageIndex;
    int first;       // the left slot
    int second;      // the right slot
    int beeps;       // the second step meets the first-page guard for n = 1
};
// n = 5 is the last page. The single-page and turned modes show page n itself after one step.
const JumpCase kJumps[] = {{1, 0, 1, 2, 1}, {2, 0, 1, 2, 0}, {3, 1, 2, 3, 0}, {5, 3, 4, 5, 0}};

using JumpParam = std::tuple<DisplayMode, bool>;   // mode, auto-scale
class JumpModeTest : public JumpsTest, public ::testing::WithParamInterface<JumpParam> {};

TEST_P(JumpModeTest, EveryJumpShowsItsTarget)
{
    const auto [mode, scaled] = GetParam();
    for (JumpMark mark : {JumpMark::Segno, JumpMark::Coda})
        for (const JumpCase& c : kJumps) {
            SCOPED_TRACE(std::string(mark == JumpMark::Segno ? "Segno " : "Coda ") + std::to_string(c.n));
            FivePagesFromPageThree(mode, scaled);
            Jump(mark, c.n);
            const bool twoPages = mode == DisplayMode::TwoPages;
            const int first = twoPages ? c.first : c.n;
            EXPECT_EQ(viewer->PageIndex(), twoPages ? c.pageIndex : c.n - 1);
            EXPECT_EQ(Page(FirstSlot()), first);
            EXPECT_EQ(Header(FirstSlot()), "Page #" + std::to_string(first));
            if (twoPages) {
                EXPECT_EQ(Page(Slot::Right), c.second);
                EXPECT_EQ(Header(Slot::Right), "Page #" + std::to_string(c.second));
            }
            // Turned like any page of the mode.
            const Bitmap shown = Shown(FirstSlot());
            if (!scaled) {
                EXPECT_EQ(shown.Width(), ModeTurns(mode) ? 30 : 40);
            }
            EXPECT_EQ(beeps, twoPages ? c.beeps : 0);
            EXPECT_TRUE(messages.empty());
            EXPECT_TRUE(errors.empty());
        }
}

INSTANTIATE_TEST_SUITE_P(AllModes, JumpModeTest, ::testing::Combine(::testing::ValuesIn(kAllModes), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<JumpParam>& test) {
                             return "Mode" + DisplayModeCode(std::get<0>(test.param)) +
                                 (std::get<1>(test.param) ? "Scaled" : "Unscaled");
                         });

// Arrow keys run the jumps: Left and Down Segno, Right and Up Coda.
TEST_F(JumpsTest, ArrowKeys)
{
    const std::pair<int, JumpMark> keys[] = {
        {key::Left, JumpMark::Segno}, {key::Down, JumpMark::Segno}, {key::Right, JumpMark::Coda}, {key::Up, JumpMark::Coda}};
    for (const auto& [k, mark] : keys) {
        FivePagesFromPageThree(DisplayMode::TwoPages);
        Apply(viewer->SetJumpText(mark, "4"));
        Key(k);
        EXPECT_EQ(Page(Slot::Left), 3) << k;
        EXPECT_EQ(Page(Slot::Right), 4) << k;
    }
}

// A jump whose box was never set for this score goes nowhere: the first press says so, later
// presses only give the warning beep; each box tells once, and every opening tells again.
TEST_F(JumpsTest, NothingSetSaysSoOnce)
{
    for (DisplayMode mode : {DisplayMode::TwoPages, DisplayMode::TurnedCW}) {
        SCOPED_TRACE(ModeName(mode));
        FivePagesFromPageThree(mode);
        const SlotView before = viewer->Shows(FirstSlot());
        Press(PageAction::SegnoJump);
        Press(PageAction::SegnoJump);
        Key(key::Right);
        Key(key::Up);
        EXPECT_EQ(messages, (std::vector<MessageKind>{MessageKind::SegnoNotSet, MessageKind::CodaNotSet}));
        EXPECT_EQ(beeps, 2);
        EXPECT_EQ(viewer->PageIndex(), 2);
        EXPECT_TRUE(viewer->Shows(FirstSlot()) == before);
        // A refused number leaves the box unset.
        Apply(viewer->SetJumpText(JumpMark::Coda, "9"));
        ClearRecords();
        Press(PageAction::CodaJump);
        EXPECT_TRUE(messages.empty());
        EXPECT_EQ(viewer->PageIndex(), 2);
        Apply(viewer->SetJumpText(JumpMark::Segno, "4"));
        Press(PageAction::SegnoJump);
        EXPECT_EQ(Page(FirstSlot()), mode == DisplayMode::TwoPages ? 3 : 4);
        // A cancelled open dialog keeps the numbers set for the score on show.
        Press(PageAction::FirstPage);
        Open(std::nullopt);
        ClearRecords();
        Press(PageAction::SegnoJump);
        EXPECT_TRUE(messages.empty());
        EXPECT_EQ(Page(FirstSlot()), mode == DisplayMode::TwoPages ? 3 : 4);
    }
}

// A target whose page went missing after the box accepted it: the warning beep and the message,
// and the view and the index as they were.
TEST_F(JumpsTest, MissingTargetPageLeavesTheViewUnchanged)
{
    for (DisplayMode mode : {DisplayMode::TwoPages, DisplayMode::Left, DisplayMode::TurnedCW})
        for (JumpMark mark : {JumpMark::Segno, JumpMark::Coda}) {
            SCOPED_TRACE(ModeName(mode));
            FivePagesFromPageThree(mode);
            Apply(viewer->SetJumpText(mark, "4"));
            fs::remove(ResolvePath(Work() + "SONATA3.BMP"));
            const SlotView left = viewer->Shows(Slot::Left), right = viewer->Shows(Slot::Right);
            Press(mark == JumpMark::Segno ? PageAction::SegnoJump : PageAction::CodaJump);
            EXPECT_EQ(beeps, 1);
            EXPECT_EQ(messages, std::vector<MessageKind>{MessageKind::JumpPageMissing});
            EXPECT_EQ(viewer->PageIndex(), 2);
            EXPECT_TRUE(viewer->Shows(Slot::Left) == left);
            EXPECT_TRUE(viewer->Shows(Slot::Right) == right);
            Apply(viewer->ToggleWarningBeep());
            Press(mark == JumpMark::Segno ? PageAction::SegnoJump : PageAction::CodaJump);
            EXPECT_EQ(beeps, 1);   // the warning off: no sound
        }
}

// A box without an integer reports the conversion error at every jump through it and changes
// nothing; the other box is not affected.
TEST_F(JumpsTest, BoxWithoutAnIntegerReportsAtEveryJump)
{
    FivePagesFromPageThree(DisplayMode::Left);
    Apply(viewer->SetJumpText(JumpMark::Segno, "x3"));
    ASSERT_EQ(errors, std::vector<std::string>{"'x3' is not a valid integer value"});
    EXPECT_EQ(viewer->JumpText(JumpMark::Segno), "x3");
    Press(PageAction::SegnoJump);
    EXPECT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors.back(), "'x3' is not a valid integer value");
    EXPECT_EQ(viewer->PageIndex(), 2);
    EXPECT_EQ(Page(Slot::Left), 3);
    Apply(viewer->SetJumpText(JumpMark::Coda, "1"));
    Press(PageAction::CodaJump);
    EXPECT_EQ(Page(Slot::Left), 1);
}

// An empty right slot whose page image still holds an older page: a refused jump must not bring
// that page back into view.
TEST_F(JumpsTest, RefusedJumpLeavesAnEmptyRightSlotEmpty)
{
    struct Case {
        const char* name;
        int pages;
        bool emptyBox;
    };
    for (const Case& c : {Case{"one-page score", 1, false}, Case{"Segno box emptied at the end", 3, true}}) {
        SCOPED_TRACE(c.name);
        OpenIn(DisplayMode::Right, c.pages);
        Mode(DisplayMode::TwoPages);
        for (int i = 1; i < c.pages; ++i)
            Press(PageAction::NextPage);
        if (c.emptyBox)
            Apply(viewer->SetJumpText(JumpMark::Segno, ""));
        if (c.pages == 1)
            Apply(viewer->SetJumpText(JumpMark::Coda, "1"));
        ASSERT_EQ(Content(Slot::Right), SlotView::Content::Nothing);
        const SlotView before = viewer->Shows(Slot::Right);
        ClearRecords();
        Press(c.emptyBox ? PageAction::SegnoJump : PageAction::CodaJump);
        if (!c.emptyBox) {
            // Coda 1 of a one-page score: page 1 is there, the two steps show it alone.
            EXPECT_TRUE(messages.empty());
        }
        EXPECT_EQ(Content(Slot::Right), SlotView::Content::Nothing);
        EXPECT_EQ(viewer->Shows(Slot::Right).header, before.header);
        EXPECT_EQ(errors.size(), c.emptyBox ? 1u : 0u);
    }
}

// From the last page standing alone on the left, a jump shows both pages of its target.
TEST_F(JumpsTest, JumpFromTheLastPageAloneShowsBothPages)
{
    OpenIn(DisplayMode::TwoPages, 3);
    Press(PageAction::NextPage);
    Press(PageAction::NextPage);
    ASSERT_EQ(Content(Slot::Right), SlotView::Content::Nothing);
    Jump(JumpMark::Coda, 3);
    EXPECT_EQ(Page(Slot::Left), 2);
    EXPECT_EQ(Page(Slot::Right), 3);
    EXPECT_EQ(Header(Slot::Right), "Page #3");
}

// The boxes: accepted numbers stay, numbers below 1 and pages the score lacks are refused with
// their messages and set back to "1", a text that is no integer is reported and kept.
TEST_F(JumpsTest, BoxValidation)
{
    OpenIn(DisplayMode::TwoPages, 5);
    struct Typed {
        const char* text;
        std::optional<MessageKind> segnoMessage, codaMessage;
        const char* error;
        const char* after;
    };
    const std::optional<MessageKind> none;
    const Typed cases[] = {
        {"3", none, none, "", "3"},
        {"5", none, none, "", "5"},   // the last page is accepted
        {"1", none, none, "", "1"},
        {"0", MessageKind::SegnoBelowOne, MessageKind::CodaBelowOne, "", "1"},
        {"-2", MessageKind::SegnoBelowOne, MessageKind::CodaBelowOne, "", "1"},
        {"6", MessageKind::MarkPageMissing, MessageKind::MarkPageMissing, "", "1"},
        {"12", MessageKind::MarkPageMissing, MessageKind::MarkPageMissing, "", "1"},
        {"", none, none, "'' is not a valid integer value", ""},
        {"2a", none, none, "'2a' is not a valid integer value", "2a"},
        {" 4", none, none, "' 4' is not a valid integer value", " 4"},
    };
    for (JumpMark mark : {JumpMark::Segno, JumpMark::Coda})
        for (const Typed& t : cases) {
            SCOPED_TRACE(std::string(mark == JumpMark::Segno ? "Segno '" : "Coda '") + t.text + "'");
            Apply(viewer->SetJumpText(mark, "2"));
            ClearRecords();
            Apply(viewer->SetJumpText(mark, t.text));
            EXPECT_EQ(viewer->JumpText(mark), t.after);
            const std::optional<MessageKind> message = mark == JumpMark::Segno ? t.segnoMessage : t.codaMessage;
            EXPECT_EQ(messages, message ? std::vector<MessageKind>{*message} : std::vector<MessageKind>{});
            EXPECT_EQ(errors, *t.error ? std::vector<std::string>{t.error} : std::vector<std::string>{});
        }
    // A cancelled open dialog leaves both boxes as they were.
    Apply(viewer->SetJumpText(JumpMark::Segno, "3"));
    Apply(viewer->SetJumpText(JumpMark::Coda, "4"));
    Open(std::nullopt);
    EXPECT_EQ(viewer->JumpText(JumpMark::Segno), "3");
    EXPECT_EQ(viewer->JumpText(JumpMark::Coda), "4");
}

}  // namespace
