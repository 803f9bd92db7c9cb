// The Segno and Coda jumps: the page number from the dialog, two injected Page Up presses.
#include "support/PageViewTest.h"

#include <string>
#include <vector>

namespace {

class JumpsTest : public PageViewTest {
protected:
    // A five-page score, opened afresh (fresh work copies, both boxes back to "1") and moved
    // off page 1 so that every jump visibly changes the view.
    void OpenFivePages(MenuItem* TForm1::*mode)
    {
        if (score_.empty()) {
            CreateForms();
            WarningOn();
            score_ = MakeScore("JUMP", 5);
        }
        OpenScore(score_);
        Click(Form1->*mode);
        Press(VK_NEXT);
        Press(VK_NEXT);
        ASSERT_EQ(Form1->PageIndex, 2);
        services.Clear();
    }
    std::string score_;
    static const char* const kNotFound;
};

const char* const JumpsTest::kNotFound = "파일을 찾을 수 없습니다.!";

struct JumpCase {
    int n;
    int pageIndex;   // after both presses
    int first;       // page in the first slot
    int second;      // two-page mode: page in the right slot
    size_t beeps;    // the second press meets the first-page guard for n = 1
};

// n = 5 is the last page: the Segno jump used to be refused there.
const JumpCase kJumps[] = {
    {1, 0, 1, 2, 1},
    {2, 0, 1, 2, 0},
    {3, 1, 2, 3, 0},
    {5, 3, 4, 5, 0},
};

// Left and Down are the Segno jump, Right and Up the Coda jump.
struct JumpKey {
    const char* name;
    uint16_t key;
    Edit* TForm3::*box;
};
const JumpKey kJumpKeys[] = {
    {"Segno by Left", VK_LEFT, &TForm3::Edit1},
    {"Segno by Down", VK_DOWN, &TForm3::Edit1},
    {"Coda by Right", VK_RIGHT, &TForm3::Edit2},
    {"Coda by Up", VK_UP, &TForm3::Edit2},
};

// Where a mode shows a jump's pages: the first slot shows the page before the target (the
// target itself for n = 1); the two-page mode also shows the page after it in the right slot.
struct JumpMode {
    const char* name;
    MenuItem* TForm1::*item;
    Image* TForm1::*firstImage;
    Panel* TForm1::*firstLabel;
    Image* TForm1::*secondImage;   // nullptr: a single-page mode
    Panel* TForm1::*secondLabel;
};
void PrintTo(const JumpMode& m, std::ostream* os) { *os << m.name; }

class JumpModeTest : public JumpsTest, public ::testing::WithParamInterface<JumpMode> {};

INSTANTIATE_TEST_SUITE_P(
    Modes, JumpModeTest,
    ::testing::Values(JumpMode{"TwoPages", &TForm1::mnuDualPage, &TForm1::Image1, &TForm1::Panel3, &TForm1::Image2,
                               &TForm1::Panel7},
                      JumpMode{"SinglePageRight", &TForm1::mnuDispRight, &TForm1::Image2, &TForm1::Panel7, nullptr,
                               nullptr}),
    [](const ::testing::TestParamInfo<JumpMode>& test) { return std::string(test.param.name); });

TEST_P(JumpModeTest, EveryJumpKeyShowsItsTarget)
{
    const JumpMode& mode = GetParam();
    for (const JumpKey& jk : kJumpKeys) {
        for (const JumpCase& c : kJumps) {
            SCOPED_TRACE(std::string(jk.name) + " to " + std::to_string(c.n));
            OpenFivePages(mode.item);
            (Form3->*jk.box)->SetText(std::to_string(c.n));
            ASSERT_EQ((Form3->*jk.box)->Text(), std::to_string(c.n));
            Press(jk.key);
            EXPECT_EQ(Application->PendingKeys(), 0u);
            EXPECT_EQ(Form1->JumpTarget, c.n);
            EXPECT_EQ(Form1->PageIndex, c.pageIndex);
            EXPECT_EQ(PageShown((Form1->*mode.firstImage)->Picture()->Bitmap()), c.first);
            EXPECT_EQ((Form1->*mode.firstLabel)->Caption(), "Page #" + std::to_string(c.first));
            if (mode.secondImage) {
                EXPECT_TRUE((Form1->*mode.secondImage)->Visible());
                EXPECT_EQ(PageShown((Form1->*mode.secondImage)->Picture()->Bitmap()), c.second);
                EXPECT_EQ((Form1->*mode.secondLabel)->Caption(), "Page #" + std::to_string(c.second));
            }
            EXPECT_EQ(services.beeps.size(), c.beeps);
            EXPECT_TRUE(services.messages.empty());
        }
    }
}

// Mended: the Segno jump tested the page after its target, so the last page was refused.
TEST_F(JumpsTest, SegnoJumpToTheLastPageShowsIt)
{
    OpenFivePages(&TForm1::mnuDualPage);
    Form3->Edit1->SetText("5");
    ASSERT_TRUE(services.messages.empty());   // the dialog accepts it
    Press(VK_LEFT);
    EXPECT_TRUE(services.messages.empty());
    EXPECT_TRUE(services.beeps.empty());
    EXPECT_EQ(LeftPage(), 4);
    EXPECT_EQ(RightPage(), 5);
}

// Mended: the Coda jump to page 1 tested page 2, so a one-page score refused it.
TEST_F(JumpsTest, CodaJumpToPageOneOfAOnePageScore)
{
    CreateForms();
    WarningOn();
    OpenScore(MakeScore("ONE", 1));
    for (MenuItem* TForm1::*mode : {&TForm1::mnuDualPage, &TForm1::mnuDispCenter}) {
        Click(Form1->*mode);
        services.Clear();
        ASSERT_EQ(Form3->Edit2->Text(), "1");
        Press(VK_RIGHT);
        EXPECT_TRUE(services.messages.empty());
        EXPECT_EQ(services.beeps.size(), 1u);   // the second press meets the first-page guard
        EXPECT_EQ(Form1->PageIndex, 0);
        Image* image = Form1->mnuDualPage->Checked() ? Form1->Image1 : Form1->Image2;
        Panel* label = Form1->mnuDualPage->Checked() ? Form1->Panel3 : Form1->Panel7;
        EXPECT_EQ(PageShown(image->Picture()->Bitmap()), 1);
        EXPECT_EQ(label->Caption(), "Page #1");
    }
}

TEST_F(JumpsTest, MissingTargetPageLeavesTheViewUnchanged)
{
    for (MenuItem* TForm1::*mode : {&TForm1::mnuDualPage, &TForm1::mnuDispLeft}) {
        for (const JumpKey& jk : kJumpKeys) {
            SCOPED_TRACE(jk.name);
            OpenFivePages(mode);
            (Form3->*jk.box)->SetText("4");
            RemoveWorkCopy("JUMP3.BMP");   // page 4, gone after the dialog accepted it
            const int left = LeftPage(), right = RightPage();
            const std::string leftLabel = LeftLabel(), rightLabel = RightLabel();
            Press(jk.key);
            EXPECT_EQ(services.beeps, std::vector<unsigned>{MB_OK});
            ASSERT_EQ(services.messages.size(), 1u);
            EXPECT_EQ(services.messages[0].text, kNotFound);
            EXPECT_EQ(Form1->PageIndex, 2);
            EXPECT_EQ(Application->PendingKeys(), 0u);   // the box took the queued press
            Application->ProcessMessages();
            EXPECT_EQ(Form1->PageIndex, 2);
            EXPECT_EQ(LeftPage(), left);
            EXPECT_EQ(RightPage(), right);
            EXPECT_EQ(LeftLabel(), leftLabel);
            EXPECT_EQ(RightLabel(), rightLabel);
            EXPECT_TRUE(services.errors.empty());
        }
    }
}

TEST_F(JumpsTest, FailedJumpWithTheWarningOffMakesNoSound)
{
    OpenFivePages(&TForm1::mnuDualPage);
    Click(Form1->mnuWarn);
    Form3->Edit2->SetText("5");
    RemoveWorkCopy("JUMP4.BMP");
    Press(VK_UP);
    EXPECT_TRUE(services.beeps.empty());
    EXPECT_EQ(services.messages.size(), 1u);
    EXPECT_EQ(Form1->PageIndex, 2);
}

TEST_F(JumpsTest, BoxWithoutAnIntegerReportsTheConversionErrorAtEveryJump)
{
    OpenFivePages(&TForm1::mnuDispLeft);
    Form3->Edit1->UserEdited("x3");
    ASSERT_EQ(services.errors.size(), 1u);
    EXPECT_EQ(services.errors[0], "'x3' is not a valid integer value");
    EXPECT_EQ(Form3->Edit1->Text(), "x3");
    for (uint16_t key : {VK_LEFT, VK_DOWN}) {
        Press(key);
        EXPECT_EQ(services.errors.back(), "'x3' is not a valid integer value");
        EXPECT_EQ(Form1->PageIndex, 2);
        EXPECT_EQ(Application->PendingKeys(), 0u);
        EXPECT_EQ(LeftPage(), 3);
    }
    EXPECT_EQ(services.errors.size(), 3u);
    EXPECT_TRUE(services.messages.empty());
    Press(VK_RIGHT);   // the Coda box is not affected
    EXPECT_EQ(LeftPage(), 1);
}

TEST_F(JumpsTest, DialogStaysOpenWhilePagesTurnAndEditsCountAtOnce)
{
    OpenFivePages(&TForm1::mnuDualPage);
    Click(Form1->mnuCoda);
    EXPECT_TRUE(Form3->Visible());
    Form3->Edit2->UserEdited("4");
    Press(VK_RIGHT);
    EXPECT_EQ(LeftPage(), 3);
    EXPECT_EQ(RightPage(), 4);
    Form3->Edit2->UserEdited("5");
    Press(VK_RIGHT);
    EXPECT_EQ(RightPage(), 5);
    EXPECT_TRUE(Form3->Visible());
    EXPECT_TRUE(services.messages.empty());
}

// With auto-scale on, building the first press's overlay lets the second press run inside it;
// the outer press then finishes with the index the inner one left.
TEST_F(JumpsTest, WithAutoScaleTheSecondPressRunsNestedAndTheViewStillEndsOnTheTarget)
{
    OpenFivePages(&TForm1::mnuDualPage);
    Click(Form1->mnuScale);
    ASSERT_TRUE(Form1->mnuScale->Checked());
    Form3->Edit1->SetText("4");
    Press(VK_LEFT);
    EXPECT_EQ(Form1->PageIndex, 2);
    EXPECT_EQ(LeftPage(), 3);
    EXPECT_EQ(RightPage(), 4);
    EXPECT_EQ(LeftLabel(), "Page #3");
    EXPECT_EQ(RightLabel(), "Page #4");
    ASSERT_EQ(Form1->ScaledL, 1);
    ASSERT_EQ(Form1->ScaledR, 1);
    EXPECT_EQ(PageShown(Form1->ScaleImageL->Picture()->Bitmap()), 3);
    EXPECT_EQ(PageShown(Form1->ScaleImageR->Picture()->Bitmap()), 4);
    EXPECT_TRUE(Form1->ScaleImageR->Visible());
    EXPECT_EQ(Application->PendingKeys(), 0u);

    OpenFivePages(&TForm1::mnuDispCCW);   // opening leaves auto-scale on
    ASSERT_TRUE(Form1->mnuScale->Checked());
    Form3->Edit2->SetText("5");
    Press(VK_UP);
    EXPECT_EQ(Form1->PageIndex, 3);
    EXPECT_EQ(RightPage(), 4);
    EXPECT_EQ(Form1->Image2->Picture()->Bitmap().Width(), 30);   // turned
    EXPECT_EQ(RightLabel(), "Page #4");
    ASSERT_EQ(Form1->ScaledR, 1);
    EXPECT_EQ(PageShown(Form1->ScaleImageR->Picture()->Bitmap()), 4);
    EXPECT_FALSE(Form1->Image2->Visible());
}

}   // namespace
