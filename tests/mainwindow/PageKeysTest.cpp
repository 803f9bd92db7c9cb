// The page-turn keys in the two-page and the three unrotated single-page modes, and the warning beep.
#include "support/PageViewTest.h"

#include <functional>
#include <string>
#include <vector>

namespace {

class PageKeysTest : public PageViewTest {};

// One key of a two-page walk and the view after it. right = 0: the right image is hidden (its
// old bitmap is not looked at).
struct TwoPageStep {
    uint16_t key;
    int pageIndex;
    int left;
    const char* leftLabel;
    int right;
    const char* rightLabel;
    size_t beeps;   // total so far
};

void ExpectTwoPageView(const TwoPageStep& s, size_t step, size_t beeps)
{
    SCOPED_TRACE("step " + std::to_string(step));
    EXPECT_EQ(Form1->PageIndex, s.pageIndex);
    EXPECT_EQ(PageViewTest::PageShown(Form1->Image1->Picture()->Bitmap()), s.left);
    EXPECT_TRUE(Form1->Image1->Visible());
    EXPECT_EQ(Form1->Panel3->Caption(), s.leftLabel);
    EXPECT_EQ(Form1->Image2->Visible(), s.right != 0);
    if (s.right != 0) {
        EXPECT_EQ(PageViewTest::PageShown(Form1->Image2->Picture()->Bitmap()), s.right);
    }
    EXPECT_EQ(Form1->Panel7->Caption(), s.rightLabel);
    EXPECT_EQ(beeps, s.beeps);
}

TEST_F(PageKeysTest, FivePageScoreInTwoPageModeSlidesOnePageAtATime)
{
    CreateForms();
    WarningOn();
    OpenScore(MakeScore("WALK", 5));
    ASSERT_TRUE(Form1->mnuDualPage->Checked());
    ASSERT_EQ(LeftPage(), 1);
    ASSERT_EQ(RightPage(), 2);
    services.beeps.clear();

    const std::vector<TwoPageStep> steps = {
        {VK_NEXT, 1, 2, "Page #2", 3, "Page #3", 0},
        {VK_NEXT, 2, 3, "Page #3", 4, "Page #4", 0},
        {VK_NEXT, 3, 4, "Page #4", 5, "Page #5", 0},
        {VK_NEXT, 4, 5, "Page #5", 0, "", 0},      // the last page alone on the left
        {VK_NEXT, 4, 5, "End Page", 0, "", 1},     // past the end: the page stays, one beep
        {VK_PRIOR, 3, 4, "Page #4", 5, "Page #5", 1},
        {VK_PRIOR, 2, 3, "Page #3", 4, "Page #4", 1},
        {VK_HOME, 0, 1, "Page #1", 2, "Page #2", 1},
        {VK_NEXT, 1, 2, "Page #2", 3, "Page #3", 1},
        {VK_PRIOR, 0, 1, "Page #1", 2, "Page #2", 1},
        {VK_PRIOR, 0, 1, "Page #1", 2, "Page #2", 2},   // the first-page guard only beeps
    };
    for (size_t i = 0; i < steps.size(); ++i) {
        Press(steps[i].key);
        ExpectTwoPageView(steps[i], i, services.beeps.size());
    }
    EXPECT_TRUE(services.errors.empty());
    EXPECT_TRUE(services.messages.empty());
}

TEST_F(PageKeysTest, HomeFromAnyPageInTwoPageMode)
{
    CreateForms();
    OpenScore(MakeScore("HOME", 4));
    for (int downs = 0; downs <= 4; ++downs) {
        SCOPED_TRACE("Page Down x" + std::to_string(downs));
        for (int i = 0; i < downs; ++i)
            Press(VK_NEXT);
        Press(VK_HOME);
        EXPECT_EQ(Form1->PageIndex, 0);
        EXPECT_EQ(LeftPage(), 1);
        EXPECT_EQ(RightPage(), 2);
        EXPECT_TRUE(Form1->Image2->Visible());
        EXPECT_EQ(LeftLabel(), "Page #1");
        EXPECT_EQ(RightLabel(), "Page #2");
    }
}

TEST_F(PageKeysTest, HomeOnAOnePageScoreHidesTheRightImage)
{
    CreateForms();
    OpenScore(MakeScore("SOLO", 1));
    Press(VK_NEXT);   // End Page
    Press(VK_HOME);
    EXPECT_EQ(LeftPage(), 1);
    EXPECT_EQ(LeftLabel(), "Page #1");
    EXPECT_FALSE(Form1->Image2->Visible());
}

// The single-page modes: the page in one slot, "End Page" in that slot's label.
struct SinglePageMode {
    const char* name;
    MenuItem* TForm1::*item;
    Image* TForm1::*image;
    Panel* TForm1::*label;
    Panel* TForm1::*otherLabel;
};

TEST_F(PageKeysTest, SinglePageModesWalkAndEndPageInTheirOwnLabel)
{
    const SinglePageMode modes[] = {
        {"left", &TForm1::mnuDispLeft, &TForm1::Image1, &TForm1::Panel3, &TForm1::Panel7},
        {"right", &TForm1::mnuDispRight, &TForm1::Image2, &TForm1::Panel7, &TForm1::Panel3},
        {"centre", &TForm1::mnuDispCenter, &TForm1::Image2, &TForm1::Panel7, &TForm1::Panel3},
    };
    struct Step {
        uint16_t key;
        int pageIndex;
        int page;
        const char* label;
        size_t beeps;
    };
    const Step steps[] = {
        {VK_NEXT, 1, 2, "Page #2", 0},
        {VK_NEXT, 2, 3, "Page #3", 0},
        {VK_NEXT, 2, 3, "End Page", 1},
        {VK_PRIOR, 1, 2, "Page #2", 1},
        {VK_PRIOR, 0, 1, "Page #1", 1},
        {VK_PRIOR, 0, 1, "Page #1", 2},
        {VK_NEXT, 1, 2, "Page #2", 2},
        {VK_NEXT, 2, 3, "Page #3", 2},
        {VK_HOME, 0, 1, "Page #1", 2},
    };
    CreateForms();
    WarningOn();
    OpenScore(MakeScore("TRIO", 3));
    for (const SinglePageMode& mode : modes) {
        SCOPED_TRACE(mode.name);
        Click(Form1->*mode.item);
        Image* image = Form1->*mode.image;
        Panel* label = Form1->*mode.label;
        const std::string otherLabel = (Form1->*mode.otherLabel)->Caption();
        ASSERT_EQ(PageShown(image->Picture()->Bitmap()), 1);
        services.beeps.clear();
        for (size_t i = 0; i < std::size(steps); ++i) {
            SCOPED_TRACE("step " + std::to_string(i));
            Press(steps[i].key);
            EXPECT_EQ(Form1->PageIndex, steps[i].pageIndex);
            EXPECT_EQ(PageShown(image->Picture()->Bitmap()), steps[i].page);
            EXPECT_EQ(label->Caption(), steps[i].label);
            EXPECT_EQ(services.beeps.size(), steps[i].beeps);
        }
        EXPECT_EQ((Form1->*mode.otherLabel)->Caption(), otherLabel);
    }
}

TEST_F(PageKeysTest, OnePageScoreInLeftModeEndsAtOnce)
{
    CreateForms();
    WarningOn();
    OpenScore(MakeScore("SOLO", 1));
    Click(Form1->mnuDispLeft);
    services.beeps.clear();
    Press(VK_NEXT);
    EXPECT_EQ(LeftPage(), 1);
    EXPECT_EQ(LeftLabel(), "End Page");
    EXPECT_EQ(Form1->PageIndex, 0);
    EXPECT_EQ(services.beeps, std::vector<unsigned>{MB_OK});
}

// A missing page in the middle of the numbering, met while going back.
TEST_F(PageKeysTest, GapDuringPageUpLeavesTheViewAndLowersTheIndex)
{
    CreateForms();
    OpenScore(MakeScore("GAP", 6));
    for (int i = 0; i < 5; ++i)
        Press(VK_NEXT);
    ASSERT_EQ(Form1->PageIndex, 5);   // page 6 alone on the left
    RemoveWorkCopy("GAP3.BMP");       // page 4

    const TwoPageStep steps[] = {
        {VK_PRIOR, 4, 5, "Page #5", 6, "Page #6", 0},
        {VK_PRIOR, 3, 5, "Page #5", 6, "Page #6", 0},   // page 4 missing: nothing changes
        {VK_PRIOR, 2, 3, "Page #3", 0, "", 0},          // its right-hand page is the gap
        {VK_PRIOR, 1, 2, "Page #2", 3, "Page #3", 0},   // the right image shows again
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        Press(steps[i].key);
        ExpectTwoPageView(steps[i], i, services.beeps.size());
    }

    // Left mode: the same gap, one slot.
    Click(Form1->mnuDispLeft);
    for (int i = 0; i < 5; ++i)
        Press(VK_NEXT);
    EXPECT_EQ(Form1->PageIndex, 2);   // Page Down stops at the gap
    EXPECT_EQ(LeftLabel(), "End Page");
}

TEST_F(PageKeysTest, GapDuringPageUpInASinglePageMode)
{
    CreateForms();
    OpenScore(MakeScore("HOLE", 6));
    Click(Form1->mnuDispRight);
    for (int i = 0; i < 5; ++i)
        Press(VK_NEXT);
    ASSERT_EQ(RightPage(), 6);
    RemoveWorkCopy("HOLE3.BMP");
    Press(VK_PRIOR);
    EXPECT_EQ(RightPage(), 5);
    Press(VK_PRIOR);
    EXPECT_EQ(Form1->PageIndex, 3);
    EXPECT_EQ(RightPage(), 5);
    EXPECT_EQ(RightLabel(), "Page #5");
    Press(VK_PRIOR);
    EXPECT_EQ(RightPage(), 3);
    EXPECT_EQ(RightLabel(), "Page #3");
}

TEST_F(PageKeysTest, FirstPageGuardTouchesNothing)
{
    CreateForms();
    OpenScore(MakeScore("GUARD", 1));
    ASSERT_FALSE(Form1->Image2->Visible());
    Form1->Image1->Hide();   // any other key would show both images again
    Press(VK_PRIOR);
    EXPECT_TRUE(services.beeps.empty());   // warning off
    EXPECT_FALSE(Form1->Image1->Visible());
    EXPECT_FALSE(Form1->Image2->Visible());
    EXPECT_EQ(LeftLabel(), "Page #1");

    WarningOn();
    Press(VK_PRIOR);
    EXPECT_EQ(services.beeps, std::vector<unsigned>{MB_OK});
    EXPECT_FALSE(Form1->Image1->Visible());
}

TEST_F(PageKeysTest, WarningOffKeepsEveryRefusalSilent)
{
    CreateForms();
    OpenScore(MakeScore("QUIET", 2));
    services.beeps.clear();
    Press(VK_PRIOR);
    Press(VK_NEXT);
    Press(VK_NEXT);   // past the end
    EXPECT_EQ(LeftLabel(), "End Page");
    Press(VK_HOME);
    Press(VK_LEFT);   // Segno 1: its second press meets the guard
    EXPECT_TRUE(services.beeps.empty());
}

TEST_F(PageKeysTest, ModifiersAreIgnoredAndOtherKeysDoNothing)
{
    CreateForms();
    WarningOn();
    OpenScore(MakeScore("KEYS", 4));
    Press(VK_NEXT, TShiftState{true, false, false});
    EXPECT_EQ(LeftPage(), 2);
    Press(VK_NEXT, TShiftState{false, true, true});
    EXPECT_EQ(LeftPage(), 3);
    Press(VK_HOME, TShiftState{true, true, true});
    EXPECT_EQ(LeftPage(), 1);

    Press(VK_NEXT);
    services.Clear();
    for (uint16_t key : {VK_END, uint16_t('A'), uint16_t(13), uint16_t(46)}) {
        Press(key);
        EXPECT_EQ(Form1->PageIndex, 1) << key;
        EXPECT_EQ(LeftPage(), 2) << key;
        EXPECT_EQ(LeftLabel(), "Page #2") << key;
        EXPECT_EQ(RightLabel(), "Page #3") << key;
    }
    EXPECT_TRUE(services.beeps.empty());
    EXPECT_TRUE(services.errors.empty());
}

TEST_F(PageKeysTest, KeysBeforeAnyScoreIsOpen)
{
    CreateForms();
    WarningOn();
    Press(VK_NEXT);   // probes a path built on the empty page base
    EXPECT_EQ(LeftLabel(), "End Page");
    EXPECT_EQ(Form1->PageIndex, 0);
    EXPECT_EQ(services.beeps.size(), 1u);
    EXPECT_TRUE(services.errors.empty());

    Press(VK_PRIOR);   // the guard
    EXPECT_EQ(services.beeps.size(), 2u);

    Press(VK_HOME);    // page 1 from the empty path: the load error is reported, the program goes on
    ASSERT_EQ(services.errors.size(), 1u);
    EXPECT_EQ(services.errors[0].rfind("Cannot open file", 0), 0u) << services.errors[0];
    EXPECT_EQ(LeftLabel(), "Page #1");   // set before the failed load
    EXPECT_EQ(Form1->PageIndex, 0);

    // A jump finds no page 1 to go to: refused like any missing page, nothing queued.
    services.Clear();
    Press(VK_LEFT);
    EXPECT_EQ(services.beeps.size(), 1u);
    ASSERT_EQ(services.messages.size(), 1u);
    EXPECT_EQ(services.messages[0].text, "파일을 찾을 수 없습니다.!");
    EXPECT_TRUE(services.errors.empty());
    EXPECT_EQ(Form1->PageIndex, 0);
    EXPECT_EQ(Application->PendingKeys(), 0u);
}

// Started from a folder of scans named 1.bmp, 2.bmp, ... with no score open: the bare page names
// built on the empty page base must not find those files.
TEST_F(PageKeysTest, NoScoreOpenFindsNoPagesInTheStartingFolder)
{
    const std::string scans = ScoresDir() + "scans/";
    std::filesystem::create_directories(scans);
    for (int page = 1; page <= 3; ++page)
        WritePage(scans + std::to_string(page) + ".bmp", page);
    const std::filesystem::path startedIn = std::filesystem::current_path();
    std::filesystem::current_path(scans);

    CreateForms();
    Press(VK_NEXT);
    EXPECT_EQ(LeftLabel(), "End Page");
    EXPECT_EQ(Form1->PageIndex, 0);
    EXPECT_EQ(LeftPage(), 0);
    EXPECT_EQ(RightPage(), 0);

    Click(Form1->mnuDispRight);
    Press(VK_NEXT);
    EXPECT_EQ(RightLabel(), "End Page");
    EXPECT_EQ(RightPage(), 0);

    OpenScore("");   // cancelled: the second-page probe finds nothing either
    EXPECT_EQ(Form1->HasSecondPage, 0);

    Form3->Edit2->SetText("2");   // the dialog finds no page 2
    EXPECT_EQ(Form3->Edit2->Text(), "1");
    EXPECT_TRUE(services.errors.empty());
    std::filesystem::current_path(startedIn);
}

TEST_F(PageKeysTest, PageThatIsNoBitmapKeepsTheNewNumberAndIndex)
{
    CreateForms();
    OpenScore(MakeScore("BROKEN", 3));
    Click(Form1->mnuDispLeft);
    CorruptWorkCopy("BROKEN1.BMP");   // page 2
    Press(VK_NEXT);
    ASSERT_EQ(services.errors.size(), 1u);
    EXPECT_EQ(services.errors[0], "Bitmap image is not valid");
    EXPECT_EQ(LeftLabel(), "Page #2");
    EXPECT_EQ(Form1->PageIndex, 1);
    EXPECT_EQ(LeftPage(), 1);   // the picture is unchanged
    Press(VK_NEXT);             // and the walk goes on
    EXPECT_EQ(LeftPage(), 3);
}

TEST_F(PageKeysTest, WarningOptionTogglesCheckMarkAndStoredForm)
{
    CreateForms();
    ASSERT_FALSE(Form1->mnuWarn->Checked());
    Click(Form1->mnuWarn);
    EXPECT_TRUE(Form1->mnuWarn->Checked());
    EXPECT_EQ(Form1->MoveAlm, "0");
    Click(Form1->mnuWarn);
    EXPECT_FALSE(Form1->mnuWarn->Checked());
    EXPECT_EQ(Form1->MoveAlm, "1");
}

// What a key may change: both slots (image, what it holds, whether it is shown or enabled,
// label), the index and the overlays.
struct SlotsSeen {
    int pageIndex, left, right;
    bool leftShown, rightShown, leftEnabled, rightEnabled;
    std::string leftLabel, rightLabel;
    int scaledL, scaledR;
    bool operator==(const SlotsSeen& o) const
    {
        return pageIndex == o.pageIndex && left == o.left && right == o.right &&
            leftShown == o.leftShown && rightShown == o.rightShown &&
            leftEnabled == o.leftEnabled && rightEnabled == o.rightEnabled &&
            leftLabel == o.leftLabel && rightLabel == o.rightLabel && scaledL == o.scaledL &&
            scaledR == o.scaledR;
    }
};

SlotsSeen Seen()
{
    return {Form1->PageIndex,
            PageViewTest::PageShown(Form1->Image1->Picture()->Bitmap()),
            PageViewTest::PageShown(Form1->Image2->Picture()->Bitmap()),
            Form1->Image1->Visible(),
            Form1->Image2->Visible(),
            Form1->Image1->Enabled(),
            Form1->Image2->Enabled(),
            Form1->Panel3->Caption(),
            Form1->Panel7->Caption(),
            Form1->ScaledL,
            Form1->ScaledR};
}

// An empty right slot whose image still holds an older page: a refused jump must not bring that
// page back into view.
TEST_F(PageKeysTest, RefusedJumpLeavesAnEmptyRightSlotEmpty)
{
    struct Case {
        const char* name;
        std::function<void()> arrange;
        uint16_t key;
        size_t errors;   // a box that holds no number reports the conversion error
    };
    const Case cases[] = {
        {"one-page score seen in the right mode, then two pages",
         [this] {
             OpenScore(MakeScore("SOLO", 1));
             Click(Form1->mnuDispRight);
             Click(Form1->mnuDualPage);
         },
         VK_LEFT, 0},
        {"one-page score opened over a two-page score",
         [this] {
             OpenScore(MakeScore("DUO", 2, 40, 30, "duo"));
             OpenScore(MakeScore("SOLO", 1, 40, 30, "solo"));
         },
         VK_RIGHT, 0},
        {"Segno box emptied, last page alone on the left",
         [this] {
             OpenScore(MakeScore("TRIO", 3));
             Press(VK_NEXT);
             Press(VK_NEXT);
             Application->Guard([] { Form3->Edit1->UserEdited(""); });
         },
         VK_LEFT, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CreateForms();
        c.arrange();
        ASSERT_FALSE(Form1->Image2->Visible());
        ASSERT_NE(RightPage(), 0);   // the stale page is there to be shown
        const SlotsSeen before = Seen();
        services.Clear();
        Press(c.key);
        EXPECT_TRUE(Seen() == before);
        EXPECT_FALSE(Form1->Image2->Visible());
        EXPECT_EQ(services.errors.size(), c.errors);
        DestroyForms();
    }
}

TEST_F(PageKeysTest, JumpFromTheLastPageAloneShowsBothPagesOfItsTarget)
{
    CreateForms();
    OpenScore(MakeScore("ARROW", 3));
    Press(VK_NEXT);
    Press(VK_NEXT);
    ASSERT_FALSE(Form1->Image2->Visible());
    Form3->Edit2->SetText("3");
    Press(VK_RIGHT);
    EXPECT_TRUE(Form1->Image1->Visible());
    EXPECT_TRUE(Form1->Image2->Visible());
    EXPECT_EQ(LeftPage(), 2);
    EXPECT_EQ(RightPage(), 3);
    EXPECT_EQ(RightLabel(), "Page #3");
}

// Keys the handler does not know change nothing in any mode. Auto-scale is on so that the page
// images under the overlays are disabled: a key that got past the first test would enable them.
TEST_F(PageKeysTest, NoOtherKeyChangesAnyView)
{
    CreateForms();
    WarningOn();
    OpenScore(MakeScore("OTHER", 4));
    for (const char* mode : {"0", "1", "2", "3", "4", "5"}) {
        SCOPED_TRACE(mode);
        Click(ModeItem(mode));
        if (!Form1->mnuScale->Checked())
            Click(Form1->mnuScale);
        Press(VK_NEXT);
        const SlotsSeen before = Seen();
        services.Clear();
        for (uint16_t key : {VK_END, VK_INSERT, uint16_t('A'), uint16_t(13), uint16_t(46), VK_F1})
            Press(key);
        EXPECT_TRUE(Seen() == before);
        EXPECT_TRUE(services.beeps.empty());
        EXPECT_TRUE(services.messages.empty());
        EXPECT_EQ(Application->PendingKeys(), 0u);
    }
}

TEST_F(PageKeysTest, WithAutoScaleTheRightOverlayHidesAtTheLastPageAndReturnsOnPageUp)
{
    CreateForms();
    OpenScore(MakeScore("FIT", 3));
    Click(Form1->mnuScale);
    ASSERT_TRUE(Form1->mnuScale->Checked());
    Press(VK_NEXT);
    Press(VK_NEXT);   // page 3 alone on the left
    EXPECT_FALSE(Form1->Image1->Visible());
    EXPECT_FALSE(Form1->Image2->Visible());
    ASSERT_EQ(Form1->ScaledL, 1);
    EXPECT_EQ(PageShown(Form1->ScaleImageL->Picture()->Bitmap()), 3);
    ASSERT_EQ(Form1->ScaledR, 1);   // hidden, not discarded
    EXPECT_FALSE(Form1->ScaleImageR->Visible());
    EXPECT_EQ(RightLabel(), "");

    Press(VK_PRIOR);
    ASSERT_EQ(Form1->ScaledR, 1);
    EXPECT_TRUE(Form1->ScaleImageR->Visible());
    EXPECT_EQ(PageShown(Form1->ScaleImageL->Picture()->Bitmap()), 2);
    EXPECT_EQ(PageShown(Form1->ScaleImageR->Picture()->Bitmap()), 3);
    EXPECT_FALSE(Form1->Image2->Visible());   // the overlays show the pages

    Press(VK_HOME);   // Home shows the right image whatever the auto-scale state
    EXPECT_TRUE(Form1->Image2->Visible());
    EXPECT_EQ(PageShown(Form1->ScaleImageR->Picture()->Bitmap()), 2);
}

}   // namespace
