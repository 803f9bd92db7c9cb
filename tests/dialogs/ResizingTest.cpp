// The image resizing tool: runs to completion and cancelled runs, the pages it saves over the
// work copies, what the main window shows afterwards, and that the score's own folder is never
// written.
#include "support/ViewerFixture.h"

#include "core/Files.h"

#include <QCloseEvent>
#include <QWidget>
#include <QCoreApplication>
#include <QMetaObject>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The main window's page image that a mode shows page 1 in.
Image* SlotImage(const std::string& mode)
{
    return mode == "0" || mode == "1" ? Form1->Image1 : Form1->Image2;
}

// Where the black 1-pixel mark of the page's top-left corner ends up after the mode's turn.
enum class Corner { TopLeft, TopRight, BottomLeft };
Corner MarkCorner(const std::string& mode)
{
    if (mode == "4") return Corner::BottomLeft;   // a quarter turn counter-clockwise
    if (mode == "5") return Corner::TopRight;     // a quarter turn clockwise
    return Corner::TopLeft;
}

// The marked corner is dark and the diagonally opposite one has the page colour, also after
// resampling (which spreads the mark over a few pixels).
void ExpectMarkAt(const Bitmap& b, Corner corner)
{
    ASSERT_GT(b.Width(), 1);
    ASSERT_GT(b.Height(), 1);
    const int r = b.Width() - 1, bottom = b.Height() - 1;
    int mx = 0, my = 0, ox = r, oy = bottom;
    if (corner == Corner::TopRight) { mx = r; my = 0; ox = 0; oy = bottom; }
    if (corner == Corner::BottomLeft) { mx = 0; my = bottom; ox = r; oy = 0; }
    const RGBQuad mark = b.PixelColor(mx, my), opposite = b.PixelColor(ox, oy);
    EXPECT_LT(mark.Green + 100, opposite.Green) << "mark corner is not dark";
}

}  // namespace

class ResizingTest : public ViewerTest {
protected:
    // The score's folder is kept as it was opened, to check that nothing writes to it.
    void OpenIn(const std::string& mode, int pages, int width = 40, int height = 30)
    {
        ViewerTest::OpenIn(mode, pages, width, height);
        scoreDir_ = ScoresDir() + "score/";
        scoreBefore_ = SnapshotTree({scoreDir_});
    }

    std::string Work(const std::string& name) const { return WorkDir() + name; }
    std::string Score(const std::string& name) const { return scoreDir_ + name; }

    // The work copies hold the score's pages exactly as the score's folder does.
    void ExpectFreshCopies(int pages)
    {
        for (int page = 1; page <= pages; ++page) {
            const std::string name = "SONATA" + (page == 1 ? "" : std::to_string(page - 1)) + ".BMP";
            EXPECT_EQ(ReadFileBytes(Work(name)), ReadFileBytes(Score(name))) << name;
        }
    }

    void ExpectScoreFolderUnchanged() { EXPECT_EQ(SnapshotTree({scoreDir_}), scoreBefore_); }

    std::string scoreDir_;
    FolderTree scoreBefore_;
};

TEST_F(ResizingTest, ToolWindowLayout)
{
    CreateForms();
    TForm4& t = *Form4;
    EXPECT_EQ(t.Caption(), "이미지 크기 조정");
    EXPECT_EQ(t.Width(), 700);
    EXPECT_EQ(t.Height(), 500);
    EXPECT_EQ(t.Position(), TPosition::poScreenCenter);
    EXPECT_EQ(t.Color(), clBlack);
    EXPECT_FALSE(t.BorderIconSystemMenu);
    EXPECT_TRUE(t.BorderIconMinimize);
    EXPECT_TRUE(t.BorderIconMaximize);
    EXPECT_FALSE(t.Visible());

    EXPECT_EQ(t.Panel3->Align(), alTop);
    EXPECT_EQ(t.Panel3->Height(), 31);
    struct ButtonCase {
        Button* b;
        int left;
        const char* caption;
        bool enabled;
    };
    for (const ButtonCase& c : {ButtonCase{t.RSImgSel, 2, "시작", true}, ButtonCase{t.NextButton, 81, "다음", false},
                                ButtonCase{t.ImgRSExit, 161, "취소", true}}) {
        SCOPED_TRACE(c.caption);
        EXPECT_EQ(c.b->Parent(), t.Panel3);
        EXPECT_EQ(c.b->Left(), c.left);
        EXPECT_EQ(c.b->Top(), 2);
        EXPECT_EQ(c.b->Width(), 75);
        EXPECT_EQ(c.b->Height(), 25);
        EXPECT_EQ(c.b->Caption(), c.caption);
        EXPECT_EQ(c.b->Enabled(), c.enabled);
        EXPECT_EQ(c.b->Font().Name, "굴림");
        EXPECT_EQ(c.b->Font().Height, 13);
    }

    EXPECT_EQ(t.Panel1->Align(), alLeft);
    EXPECT_EQ(t.Panel1->Width(), 340);
    EXPECT_EQ(t.Panel1->Top(), 31);
    EXPECT_EQ(t.Panel1->Color(), clWhite);
    EXPECT_EQ(t.Panel4->Caption(), "원본 이미지");
    EXPECT_EQ(t.Panel4->Font().Name, "굴림체");
    EXPECT_EQ(t.Panel4->Font().Height, 13);
    EXPECT_EQ(t.Panel4->Font().Color, clBlue);
    EXPECT_EQ(t.Panel4->Alignment(), taLeftJustify);
    EXPECT_EQ(t.Image1->Parent(), t.Panel1);
    EXPECT_FALSE(t.Image1->Stretch());

    EXPECT_EQ(t.Panel2->Align(), alNone);
    EXPECT_EQ(t.Panel2->Left(), 344);
    EXPECT_EQ(t.Panel2->Top(), 32);
    EXPECT_EQ(t.Panel2->Width(), 345);
    EXPECT_EQ(t.Panel2->Height(), 437);
    EXPECT_EQ(t.Panel2->BevelOuter(), bvRaised);
    EXPECT_EQ(t.Panel2->BevelWidth(), 1);
    EXPECT_EQ(t.Panel8->Caption(), "크기가 조정된 이미지");
    EXPECT_EQ(t.Panel8->Font().Name, "굴림");
    EXPECT_EQ(t.Panel8->Font().Color, clBlue);
    EXPECT_EQ(t.Panel8->Alignment(), taLeftJustify);
    for (Panel* strip : {t.Panel4, t.Panel5, t.Panel6, t.Panel7, t.Panel8, t.Panel9, t.Panel10, t.Panel11}) {
        EXPECT_EQ(strip->Color(), clWhite);
        EXPECT_EQ(strip->Align() == alTop || strip->Align() == alBottom ? strip->Height() : strip->Width(), 15);
    }
    // The result view's image area is 32 pixels narrower and lower than Panel2.
    int l, tp, w, h;
    t.Panel2->ClientRect(l, tp, w, h);
    EXPECT_EQ(w - 30, 345 - 32);
    EXPECT_EQ(h - 30, 437 - 32);
}

// A three-page score run to completion in every mode: each page saved over its work copy as a
// 24-bit bitmap of (W - 2) x (H - 2), turned in modes "4" and "5"; then page 1 in the main
// window as saved, WorkChanged 1, both commands disabled, the score's folder untouched.
TEST_F(ResizingTest, CompletedRunInEveryMode)
{
    for (const std::string mode : {"0", "1", "2", "3", "4", "5"}) {
        SCOPED_TRACE("mode " + mode);
        OpenIn(mode, 3);
        const int W = SlotImage(mode)->Width(), H = SlotImage(mode)->Height();
        ASSERT_GT(W, 40);
        ASSERT_GT(H, 40);

        Click(Form1->mnuImgResizing);
        ASSERT_TRUE(Form4->Visible());
        EXPECT_TRUE(Form4->RSImgSel->Enabled());
        EXPECT_FALSE(Form4->NextButton->Enabled());
        EXPECT_FALSE(Form1->mnuImgResizing->Enabled());
        EXPECT_FALSE(Form1->mnuScale->Enabled());

        Push(Form4->RSImgSel);
        EXPECT_FALSE(Form4->RSImgSel->Enabled());
        EXPECT_TRUE(Form4->NextButton->Enabled());
        EXPECT_EQ(Form4->ResizeRunning, 1);
        Push(Form4->NextButton);
        Push(Form4->NextButton);
        EXPECT_EQ(Form4->ResizeCount, 2);
        EXPECT_TRUE(Form4->Visible());
        EXPECT_TRUE(services.beeps.empty());

        Push(Form4->NextButton);   // no SONATA3.BMP: the run is complete
        EXPECT_FALSE(Form4->Visible());
        EXPECT_EQ(services.beeps, std::vector<unsigned>{0u});
        EXPECT_EQ(Form4->ResizeCancelled, 0);
        EXPECT_EQ(Form4->ResizeRunning, 0);
        EXPECT_FALSE(Form4->Image1->Visible());
        EXPECT_EQ(Form1->WorkChanged, 1);
        EXPECT_EQ(Form1->PageIndex, 0);
        EXPECT_FALSE(Form1->mnuScale->Enabled());
        EXPECT_FALSE(Form1->mnuScale->Checked());
        EXPECT_FALSE(Form1->mnuImgResizing->Enabled());

        for (int page = 1; page <= 3; ++page) {
            SCOPED_TRACE("page " + std::to_string(page));
            const Bitmap saved = LoadBitmap(Work("SONATA" + (page == 1 ? "" : std::to_string(page - 1)) + ".BMP"));
            EXPECT_EQ(saved.Width(), W - 2);
            EXPECT_EQ(saved.Height(), H - 2);
            EXPECT_EQ(saved.GetPixelFormat(), PixelFormat::pf24bit);
            EXPECT_EQ(PageShown(saved), page);
            ExpectMarkAt(saved, MarkCorner(mode));
        }

        // Page 1 shown as saved: the rotated modes do not turn it again.
        const Bitmap& shown = SlotImage(mode)->Picture()->Bitmap();
        EXPECT_EQ(shown.Width(), W - 2);
        EXPECT_EQ(shown.Height(), H - 2);
        ExpectMarkAt(shown, MarkCorner(mode));
        EXPECT_EQ(PageShown(shown), 1);
        EXPECT_EQ((mode == "0" || mode == "1" ? Form1->Panel3 : Form1->Panel7)->Caption(), "Page #1");
        if (mode == "0") {
            EXPECT_TRUE(Form1->Image2->Visible());
            EXPECT_EQ(PageShown(Form1->Image2->Picture()->Bitmap()), 2);
            EXPECT_EQ(Form1->Panel7->Caption(), "Page #2");
        }
        EXPECT_TRUE(services.errors.empty());
        ExpectScoreFolderUnchanged();
        services.Clear();
        DestroyForms();
    }
}

// A one-page score in the two-page mode: "시작" resizes page 1, the first "다음" finds no page 2,
// beeps and closes; the main window shows the resized page 1 alone.
TEST_F(ResizingTest, OnePageScoreCompletesOnTheFirstNext)
{
    OpenIn("0", 1);
    const int W = Form1->Image1->Width(), H = Form1->Image1->Height();
    Click(Form1->mnuImgResizing);
    Push(Form4->RSImgSel);
    Push(Form4->NextButton);
    EXPECT_FALSE(Form4->Visible());
    EXPECT_EQ(services.beeps, std::vector<unsigned>{0u});
    EXPECT_EQ(Form1->WorkChanged, 1);
    EXPECT_EQ(Form1->Image1->Picture()->Bitmap().Width(), W - 2);
    EXPECT_EQ(Form1->Image1->Picture()->Bitmap().Height(), H - 2);
    EXPECT_EQ(Form1->Panel3->Caption(), "Page #1");
    EXPECT_FALSE(Form1->Image2->Visible());
    EXPECT_FALSE(Form1->mnuScale->Enabled());
    EXPECT_FALSE(Form1->mnuImgResizing->Enabled());
    EXPECT_TRUE(services.errors.empty());
    ExpectScoreFolderUnchanged();
}

// "취소" after some pages: the work copies are the score's pages again, page 1 is shown unresized
// (turned in the rotated modes), both commands are available again.
TEST_F(ResizingTest, CancelAfterSomePagesRestoresTheCopies)
{
    for (const std::string mode : {"0", "4", "5"}) {
        SCOPED_TRACE("mode " + mode);
        OpenIn(mode, 3);
        Click(Form1->mnuImgResizing);
        Push(Form4->RSImgSel);
        Push(Form4->NextButton);
        ASSERT_NE(ReadFileBytes(Work("SONATA1.BMP")), ReadFileBytes(Score("SONATA1.BMP")));

        Push(Form4->ImgRSExit);
        EXPECT_FALSE(Form4->Visible());
        EXPECT_EQ(Form4->ResizeCancelled, 1);
        EXPECT_EQ(Form4->ResizedImage, nullptr);
        EXPECT_FALSE(Form4->Image1->Visible());
        ExpectFreshCopies(3);
        EXPECT_EQ(Form1->WorkChanged, 0);
        EXPECT_EQ(Form1->PageIndex, 0);
        EXPECT_TRUE(Form1->mnuScale->Enabled());
        EXPECT_FALSE(Form1->mnuScale->Checked());
        EXPECT_TRUE(Form1->mnuImgResizing->Enabled());

        const Bitmap& shown = SlotImage(mode)->Picture()->Bitmap();
        const bool turned = mode == "4" || mode == "5";
        EXPECT_EQ(shown.Width(), turned ? 30 : 40);
        EXPECT_EQ(shown.Height(), turned ? 40 : 30);
        ExpectMarkAt(shown, MarkCorner(mode));
        EXPECT_EQ((mode == "0" ? Form1->Panel3 : Form1->Panel7)->Caption(), "Page #1");
        if (mode == "0") {
            EXPECT_EQ(Form1->Panel7->Caption(), "Page #2");
        }

        // The page keys go on from page 1 with the fresh copies (turning them in "4" and "5").
        Press(VK_NEXT);
        const Bitmap& next = SlotImage(mode)->Picture()->Bitmap();
        EXPECT_EQ(PageShown(next), 2);
        EXPECT_EQ(next.Width(), turned ? 30 : 40);
        EXPECT_TRUE(services.errors.empty());
        ExpectScoreFolderUnchanged();
        DestroyForms();
    }
}

// "취소" before "시작" re-copies the score all the same: a work copy that went missing is back.
TEST_F(ResizingTest, CancelBeforeStartRecopiesAllTheSame)
{
    OpenIn("2", 2);
    fs::remove(Work("SONATA1.BMP"));
    Click(Form1->mnuImgResizing);
    Push(Form4->ImgRSExit);
    EXPECT_FALSE(Form4->Visible());
    ExpectFreshCopies(2);
    EXPECT_EQ(PageShown(Form1->Image2->Picture()->Bitmap()), 1);
    EXPECT_EQ(Form1->Panel7->Caption(), "Page #1");
    EXPECT_TRUE(Form1->mnuImgResizing->Enabled());
    EXPECT_TRUE(services.errors.empty());
    ExpectScoreFolderUnchanged();
}

// With resized copies in place (WorkChanged 1) the command asks first. Cancel: the tool stays
// closed, auto-scale and the command stay off, the copies stay resized. (After a completed run the
// menu item is disabled; the handler is what is under test here.)
TEST_F(ResizingTest, DeclinedConfirmationKeepsTheToolClosed)
{
    OpenIn("0", 2);
    Click(Form1->mnuImgResizing);
    Push(Form4->RSImgSel);
    Push(Form4->NextButton);
    Push(Form4->NextButton);
    ASSERT_EQ(Form1->WorkChanged, 1);
    const auto resizedPage1 = ReadFileBytes(Work("SONATA.BMP"));

    services.messageAnswers.push_back(IDCANCEL);
    Application->Guard([] { Form1->mnuImgResizingClick(Form1->mnuImgResizing); });
    ASSERT_EQ(services.messages.size(), 1u);
    EXPECT_EQ(services.messages[0].text, "Deleting changed image and re-copy the image.");
    EXPECT_EQ(services.messages[0].flags & MB_OKCANCEL, MB_OKCANCEL);
    EXPECT_FALSE(Form4->Visible());
    EXPECT_EQ(Form1->WorkChanged, 1);
    EXPECT_FALSE(Form1->mnuScale->Checked());
    EXPECT_FALSE(Form1->mnuScale->Enabled());
    EXPECT_FALSE(Form1->mnuImgResizing->Enabled());
    EXPECT_EQ(Form1->ScaledL + Form1->ScaledR, 0);
    EXPECT_EQ(ReadFileBytes(Work("SONATA.BMP")), resizedPage1);
    ExpectScoreFolderUnchanged();
}

// OK re-copies the score before the tool opens; "취소" in mode "4" then shows page 1 turned and
// the page keys turn the following pages.
TEST_F(ResizingTest, ConfirmedRecopyThenCancelInModeFour)
{
    OpenIn("4", 2);
    Click(Form1->mnuImgResizing);
    Push(Form4->RSImgSel);
    Push(Form4->NextButton);
    Push(Form4->NextButton);
    ASSERT_EQ(Form1->WorkChanged, 1);

    services.messageAnswers.push_back(IDOK);
    Application->Guard([] { Form1->mnuImgResizingClick(Form1->mnuImgResizing); });
    ASSERT_EQ(services.messages.size(), 1u);
    EXPECT_TRUE(Form4->Visible());
    EXPECT_TRUE(Form4->RSImgSel->Enabled());
    EXPECT_FALSE(Form4->NextButton->Enabled());
    EXPECT_EQ(Form1->WorkChanged, 0);
    ExpectFreshCopies(2);

    Push(Form4->ImgRSExit);
    EXPECT_EQ(Form1->WorkChanged, 0);
    const Bitmap& shown = Form1->Image2->Picture()->Bitmap();
    EXPECT_EQ(shown.Width(), 30);
    EXPECT_EQ(shown.Height(), 40);
    ExpectMarkAt(shown, Corner::BottomLeft);
    Press(VK_NEXT);
    EXPECT_EQ(Form1->Image2->Picture()->Bitmap().Width(), 30);
    EXPECT_EQ(PageShown(Form1->Image2->Picture()->Bitmap()), 2);
    EXPECT_TRUE(services.errors.empty());
    ExpectScoreFolderUnchanged();
}

// A page that fails to load mid-run: the error box, "다음" stays disabled, "취소" still works and
// restores every copy. The same for page 1 under "시작".
TEST_F(ResizingTest, PageThatFailsToLoadLeavesCancelWorking)
{
    for (const std::string broken : {"SONATA1.BMP", "SONATA.BMP"}) {
        SCOPED_TRACE(broken);
        OpenIn("0", 3);
        WriteFileBytes(Work(broken), {'B', 'M', 'n', 'o', 't', ' ', 'a', ' ', 'p', 'a', 'g', 'e'});
        Click(Form1->mnuImgResizing);
        Push(Form4->RSImgSel);
        if (broken != "SONATA.BMP")
            Push(Form4->NextButton);
        ASSERT_EQ(services.errors.size(), 1u);
        EXPECT_EQ(services.errors[0], "Bitmap image is not valid");
        EXPECT_FALSE(Form4->NextButton->Enabled());
        EXPECT_FALSE(Form4->RSImgSel->Enabled());
        EXPECT_TRUE(Form4->ImgRSExit->Enabled());
        EXPECT_TRUE(Form4->Visible());

        Push(Form4->ImgRSExit);
        EXPECT_FALSE(Form4->Visible());
        EXPECT_EQ(Form4->ResizedImage, nullptr);
        ExpectFreshCopies(3);
        EXPECT_EQ(PageShown(Form1->Image1->Picture()->Bitmap()), 1);
        EXPECT_EQ(PageShown(Form1->Image2->Picture()->Bitmap()), 2);
        EXPECT_EQ(services.errors.size(), 1u);
        ExpectScoreFolderUnchanged();
        services.Clear();
        DestroyForms();
    }
}

// "취소" clicked while a step lets messages through (after the resample, before the save): the
// fresh copies that "취소" puts in place are not overwritten by the interrupted step.
TEST_F(ResizingTest, CancelDuringAStepKeepsTheFreshCopies)
{
    OpenIn("0", 3);
    Click(Form1->mnuImgResizing);
    Push(Form4->RSImgSel);
    for (int step = 0; step < 2; ++step) {
        SCOPED_TRACE(step == 0 ? "during 다음" : "during 시작");
        if (step == 1)
            Click(Form1->mnuImgResizing);
        // The user's click on "취소" waits in the window system's queue while the step runs.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [] { Application->Guard([] { Form4->ImgRSExit->Click(); }); },
            Qt::QueuedConnection);
        Push(step == 0 ? Form4->NextButton : Form4->RSImgSel);
        EXPECT_FALSE(Form4->Visible());
        EXPECT_EQ(Form4->ResizeRunning, 0);
        EXPECT_EQ(Form4->ResizedImage, nullptr);
        EXPECT_FALSE(Form4->NextButton->Enabled());
        ExpectFreshCopies(3);
        EXPECT_EQ(PageShown(Form1->Image1->Picture()->Bitmap()), 1);
        EXPECT_EQ(Form1->Image1->Picture()->Bitmap().Width(), 40);
        const auto& kids = Form4->Panel2->Controls();
        EXPECT_EQ(std::count_if(kids.begin(), kids.end(), [](Control* c) { return dynamic_cast<Image*>(c); }), 0);
    }
    EXPECT_TRUE(services.errors.empty());
    ExpectScoreFolderUnchanged();
}

// Main-window page images of 3 pixels or less: the result view is 1 or 0 pixels in a dimension;
// the run saves such pages and completes without a crash or an error.
TEST_F(ResizingTest, TinyPageImagesGiveTinyOrEmptyPages)
{
    for (int side : {3, 2, 1}) {
        SCOPED_TRACE("side " + std::to_string(side));
        OpenIn("3", 2);
        Panel* p2 = Form1->Panel2;
        p2->SetWidth(p2->Width() + side - Form1->Image2->Width());
        p2->SetHeight(p2->Height() + side - Form1->Image2->Height());
        ASSERT_EQ(Form1->Image2->Width(), side);
        ASSERT_EQ(Form1->Image2->Height(), side);

        Click(Form1->mnuImgResizing);
        Push(Form4->RSImgSel);
        Push(Form4->NextButton);
        Push(Form4->NextButton);
        EXPECT_FALSE(Form4->Visible());
        EXPECT_EQ(Form1->WorkChanged, 1);
        const int expected = std::max(side - 2, 0);
        for (const char* name : {"SONATA.BMP", "SONATA1.BMP"}) {
            const Bitmap saved = LoadBitmap(Work(name));
            EXPECT_EQ(saved.Width(), expected) << name;
            EXPECT_EQ(saved.Height(), expected) << name;
        }
        EXPECT_EQ(Form1->Image2->Picture()->Bitmap().Width(), expected);
        EXPECT_TRUE(services.errors.empty()) << services.errors.front();
        ExpectScoreFolderUnchanged();
        services.Clear();
        DestroyForms();
    }
}

// After a completed run in mode "5" the work copies are saved turned. A cancelled open dialog
// opens nothing, so they are still the resized ones: the next page is shown as saved, not turned
// a second time, and the next mode command re-copies the score.
TEST_F(ResizingTest, CancelledOpenDialogKeepsTheResizedPagesMarked)
{
    OpenIn("5", 2);
    const int W = Form1->Image2->Width(), H = Form1->Image2->Height();
    Click(Form1->mnuImgResizing);
    Push(Form4->RSImgSel);
    Push(Form4->NextButton);
    Push(Form4->NextButton);
    ASSERT_EQ(Form1->WorkChanged, 1);

    OpenScore("");   // the dialog cancelled
    EXPECT_EQ(Form1->WorkChanged, 1);
    Press(VK_NEXT);
    const Bitmap& page2 = Form1->Image2->Picture()->Bitmap();
    EXPECT_EQ(PageShown(page2), 2);
    EXPECT_EQ(page2.Width(), W - 2);
    EXPECT_EQ(page2.Height(), H - 2);
    ExpectMarkAt(page2, Corner::TopRight);

    Click(Form1->mnuDispCCW);
    EXPECT_EQ(Form1->WorkChanged, 0);
    ExpectFreshCopies(2);
    EXPECT_EQ(Form1->Image2->Picture()->Bitmap().Width(), 30);
    EXPECT_TRUE(services.errors.empty());
}

// The window manager closes the tool part-way (the window has no close button, but a window
// manager can close it all the same): the same as "취소", never half the pages resized.
TEST_F(ResizingTest, WindowManagerCloseActsAsCancel)
{
    OpenIn("0", 3);
    Click(Form1->mnuImgResizing);
    Push(Form4->RSImgSel);
    Push(Form4->NextButton);
    ASSERT_NE(ReadFileBytes(Work("SONATA1.BMP")), ReadFileBytes(Score("SONATA1.BMP")));

    QCloseEvent close;
    QCoreApplication::sendEvent(Form4->Widget(), &close);
    EXPECT_FALSE(Form4->Visible());
    EXPECT_EQ(Form4->ResizeCancelled, 1);
    EXPECT_EQ(Form4->ResizeRunning, 0);
    ExpectFreshCopies(3);
    EXPECT_EQ(Form1->WorkChanged, 0);
    EXPECT_TRUE(Form1->mnuScale->Enabled());
    EXPECT_TRUE(Form1->mnuImgResizing->Enabled());
    EXPECT_EQ(PageShown(Form1->Image1->Picture()->Bitmap()), 1);
    EXPECT_EQ(Form1->Image1->Picture()->Bitmap().Width(), 40);
    EXPECT_TRUE(services.errors.empty());
    ExpectScoreFolderUnchanged();
}

// Page files named in lower case: each resized page replaces its own work copy, and no second
// file in capitals appears beside it.
TEST_F(ResizingTest, LowerCasePagesAreSavedOverTheirOwnCopies)
{
    CreateForms();
    const std::string dir = ScoresDir() + "lower/";
    fs::create_directories(dir);
    WritePage(dir + "waltz.bmp", 1);
    WritePage(dir + "waltz1.bmp", 2);
    OpenScore(dir + "waltz.bmp");
    ASSERT_EQ(Form1->FirstPageFile, WorkDir() + "WALTZ.BMP");
    const int W = Form1->Image1->Width(), H = Form1->Image1->Height();

    Click(Form1->mnuImgResizing);
    Push(Form4->RSImgSel);
    Push(Form4->NextButton);
    Push(Form4->NextButton);
    ASSERT_FALSE(Form4->Visible());

    EXPECT_EQ(EntryNames(WorkDir()), (std::set<std::string>{"waltz.bmp", "waltz1.bmp"}));
    for (const char* name : {"waltz.bmp", "waltz1.bmp"}) {
        const Bitmap saved = LoadBitmap(Work(name));
        EXPECT_EQ(saved.Width(), W - 2) << name;
        EXPECT_EQ(saved.Height(), H - 2) << name;
    }
    EXPECT_EQ(Form1->Image1->Picture()->Bitmap().Width(), W - 2);
    EXPECT_TRUE(services.errors.empty());
}
