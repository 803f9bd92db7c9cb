// The image resizing tool: runs to completion and cancelled runs, the pages it saves over the
// work copies, what the main window shows afterwards; the score's own folder is never written.
#include "viewer/ModelFixture.h"

#include "core/Files.h"

#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

// The marked corner of a page (its top-left black pixel, after the mode's turn) is dark and the
// opposite corner has the page colour, also after resampling.
bool MarkAt(const Bitmap& b, DisplayMode mode)
{
    if (b.Width() < 2 || b.Height() < 2)
        return false;
    const int r = b.Width() - 1, bottom = b.Height() - 1;
    int mx = 0, my = 0, ox = r, oy = bottom;
    if (mode == DisplayMode::TurnedCW) {
        mx = r;
        ox = 0;
    }
    if (mode == DisplayMode::TurnedCCW) {
        my = bottom;
        oy = 0;
    }
    return b.PixelColor(mx, my).Green + 100 < b.PixelColor(ox, oy).Green;
}

class ResizingToolTest : public ModelTest {
protected:
    void OpenIn(DisplayMode mode, int pages)
    {
        ModelTest::OpenIn(mode, pages);
        scoreBefore_ = SnapshotTree({ScoresDir()});
    }
    std::string Copy(const std::string& name) const { return ResolvePath(Work() + name); }
    void ExpectFreshCopies(int pages)
    {
        for (int page = 1; page <= pages; ++page) {
            const std::string name = "SONATA" + (page == 1 ? "" : std::to_string(page - 1)) + ".BMP";
            EXPECT_EQ(ReadFileBytes(Copy(name)), ReadFileBytes(ScoresDir() + "score/" + name)) << name;
        }
    }
    void ExpectScoreFolderUnchanged() { EXPECT_TRUE(SnapshotTree({ScoresDir()}) == scoreBefore_); }
    FolderTree scoreBefore_;
};

// A three-page score run to completion in every mode: each page saved over its work copy as a
// 24-bit bitmap 2 pixels smaller each way than the page area, turned in modes "4" and "5"; then
// page 1 as saved, the pages marked, both commands off.
TEST_F(ResizingToolTest, CompletedRunInEveryMode)
{
    for (DisplayMode mode : kAllModes) {
        SCOPED_TRACE(ModeName(mode));
        OpenIn(mode, 3);
        const Slot slot = ShowsLeftSlot(mode) ? Slot::Left : Slot::Right;
        const SlotLayout layout = viewer->Layout();
        const Rect area = PageArea(slot == Slot::Left ? layout.left : layout.right);
        const int W = area.width, H = area.height;

        Run(Command::ImageResizing);
        const ResizingToolView& tool = viewer->ResizingTool();
        ASSERT_TRUE(tool.open);
        EXPECT_TRUE(tool.startEnabled);
        EXPECT_FALSE(tool.nextEnabled);
        EXPECT_EQ(tool.resultFrameWidth, W + 30);
        EXPECT_EQ(tool.resultFrameHeight, H + 30);
        EXPECT_FALSE(viewer->Enabled(Command::ImageResizing));
        Apply(viewer->ResizingBegin());
        EXPECT_FALSE(viewer->ResizingTool().startEnabled);
        EXPECT_TRUE(viewer->ResizingTool().nextEnabled);
        EXPECT_TRUE(viewer->ResizingTool().sourceShown);
        EXPECT_EQ(PageShown(viewer->ResizingTool().source), 1);
        EXPECT_EQ(viewer->ResizingTool().result.Width(), W - 2);
        Apply(viewer->ResizingNext());
        Apply(viewer->ResizingNext());
        EXPECT_TRUE(viewer->ResizingTool().open);
        EXPECT_EQ(beeps, 0);
        Apply(viewer->ResizingNext());   // no SONATA3.BMP: the run is complete
        EXPECT_FALSE(viewer->ResizingTool().open);
        EXPECT_FALSE(viewer->ResizingTool().sourceShown);
        EXPECT_EQ(beeps, 1);
        EXPECT_FALSE(viewer->Enabled(Command::AutoScale));
        EXPECT_FALSE(viewer->Enabled(Command::ImageResizing));
        for (int page = 1; page <= 3; ++page) {
            SCOPED_TRACE(page);
            const Bitmap saved = LoadBitmap(Copy("SONATA" + (page == 1 ? "" : std::to_string(page - 1)) + ".BMP"));
            EXPECT_EQ(saved.Width(), W - 2);
            EXPECT_EQ(saved.Height(), H - 2);
            EXPECT_EQ(saved.GetPixelFormat(), PixelFormat::pf24bit);
            EXPECT_EQ(PageShown(saved), page);
            EXPECT_TRUE(MarkAt(saved, mode));
        }
        // Page 1 as saved: not turned again. The page keys show the saved pages as they are.
        EXPECT_EQ(viewer->PageIndex(), 0);
        EXPECT_EQ(Shown(slot).Width(), W - 2);
        EXPECT_TRUE(MarkAt(Shown(slot), mode));
        EXPECT_EQ(Header(slot), "Page #1");
        if (mode == DisplayMode::TwoPages) {
            EXPECT_EQ(Page(Slot::Right), 2);
            EXPECT_EQ(Header(Slot::Right), "Page #2");
        }
        Press(PageAction::NextPage);
        EXPECT_EQ(Shown(slot).Width(), W - 2);
        EXPECT_TRUE(MarkAt(Shown(slot), mode));
        EXPECT_TRUE(errors.empty());
        ExpectScoreFolderUnchanged();
        ClearRecords();
    }
}

// "취소" after some pages, before "시작", or of a tool whose page fails to load: fresh copies, page
// 1 unresized (turned in the turned modes), both commands available again, the page keys going on.
TEST_F(ResizingToolTest, CancelRestoresTheCopies)
{
    struct Case {
        DisplayMode mode;
        int nexts;              // -1: cancelled before "시작"
        const char* broken;     // a work copy that is no bitmap
    };
    const Case cases[] = {
        {DisplayMode::TwoPages, 1, nullptr}, {DisplayMode::TurnedCCW, 1, nullptr}, {DisplayMode::TurnedCW, 1, nullptr},
        {DisplayMode::Right, -1, nullptr},   {DisplayMode::TwoPages, 1, "SONATA1.BMP"},
        {DisplayMode::TwoPages, 0, "SONATA.BMP"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(ModeName(c.mode)) + " after " + std::to_string(c.nexts) + (c.broken ? " broken" : ""));
        OpenIn(c.mode, 3);
        if (c.broken)
            WriteFileBytes(Copy(c.broken), {'B', 'M', 'n', 'o'});
        if (c.nexts < 0)
            fs::remove(Copy("SONATA1.BMP"));
        Run(Command::ImageResizing);
        if (c.nexts >= 0)
            Apply(viewer->ResizingBegin());
        for (int i = 0; i < c.nexts; ++i)
            Apply(viewer->ResizingNext());
        if (c.broken) {
            EXPECT_EQ(errors, std::vector<std::string>{"Bitmap image is not valid"});
            EXPECT_FALSE(viewer->ResizingTool().nextEnabled);
            EXPECT_FALSE(viewer->ResizingTool().startEnabled);
            EXPECT_TRUE(viewer->ResizingTool().open);
        }
        Apply(viewer->ResizingCancel());
        EXPECT_FALSE(viewer->ResizingTool().open);
        EXPECT_FALSE(viewer->ResizingTool().resultShown);
        ExpectFreshCopies(3);
        EXPECT_TRUE(viewer->Enabled(Command::AutoScale));
        EXPECT_TRUE(viewer->Enabled(Command::ImageResizing));
        const Slot slot = ShowsLeftSlot(c.mode) ? Slot::Left : Slot::Right;
        EXPECT_EQ(Page(slot), 1);
        EXPECT_EQ(Shown(slot).Width(), ModeTurns(c.mode) ? 30 : 40);
        EXPECT_TRUE(MarkAt(Shown(slot), c.mode));
        EXPECT_EQ(Header(slot), "Page #1");
        Press(PageAction::NextPage);
        EXPECT_EQ(Page(slot), 2);
        EXPECT_EQ(Shown(slot).Width(), ModeTurns(c.mode) ? 30 : 40);
        EXPECT_EQ(errors.size(), c.broken ? 1u : 0u);
        ExpectScoreFolderUnchanged();
        ClearRecords();
    }
}

// With resized pages in place the command asks first: declined, the tool stays closed and
// everything stays off; accepted, fresh copies and the tool opens.
TEST_F(ResizingToolTest, ReCopyQuestion)
{
    OpenIn(DisplayMode::TurnedCCW, 2);
    Run(Command::ImageResizing);
    Apply(viewer->ResizingBegin());
    Apply(viewer->ResizingNext());
    Apply(viewer->ResizingNext());
    const auto resized = ReadFileBytes(Copy("SONATA.BMP"));
    // After a completed run the command is off until an open command (cancelled here) turns it on.
    Open(std::nullopt);
    ASSERT_TRUE(viewer->Enabled(Command::ImageResizing));
    ClearRecords();
    Run(Command::ImageResizing);
    ASSERT_EQ(effects.size(), 1u);
    EXPECT_EQ(effects[0].kind, Effect::Kind::AskReCopy);
    EXPECT_FALSE(viewer->ResizingTool().open);
    Apply(viewer->AnswerReCopy(false));
    EXPECT_FALSE(viewer->ResizingTool().open);
    EXPECT_FALSE(viewer->Enabled(Command::AutoScale));
    EXPECT_FALSE(viewer->Enabled(Command::ImageResizing));
    EXPECT_EQ(ReadFileBytes(Copy("SONATA.BMP")), resized);

    Open(std::nullopt);
    Run(Command::ImageResizing);
    Apply(viewer->AnswerReCopy(true));
    EXPECT_TRUE(viewer->ResizingTool().open);
    EXPECT_TRUE(viewer->ResizingTool().startEnabled);
    EXPECT_FALSE(viewer->ResizingTool().nextEnabled);
    ExpectFreshCopies(2);
    Apply(viewer->ResizingCancel());
    EXPECT_EQ(Shown(Slot::Right).Width(), 30);   // fresh and turned
    Press(PageAction::NextPage);
    EXPECT_EQ(Page(Slot::Right), 2);
    EXPECT_EQ(Shown(Slot::Right).Width(), 30);
    ExpectScoreFolderUnchanged();
}

// After a completed run in mode "5" a cancelled open dialog keeps the resized pages marked: the
// next page is shown as saved, and the next mode command copies the score again.
TEST_F(ResizingToolTest, CancelledOpenDialogKeepsTheResizedPagesMarked)
{
    OpenIn(DisplayMode::TurnedCW, 2);
    const int W = PageArea(viewer->Layout().right).width;
    Run(Command::ImageResizing);
    Apply(viewer->ResizingBegin());
    Apply(viewer->ResizingNext());
    Apply(viewer->ResizingNext());
    Open(std::nullopt);
    Press(PageAction::NextPage);
    EXPECT_EQ(Page(Slot::Right), 2);
    EXPECT_EQ(Shown(Slot::Right).Width(), W - 2);
    Mode(DisplayMode::TurnedCW);
    ExpectFreshCopies(2);
    EXPECT_EQ(Shown(Slot::Right).Width(), 30);
}

// Page areas of 3 pixels or less: pages of 1 or 0 pixels are saved, no error.
TEST_F(ResizingToolTest, TinyPageAreas)
{
    for (int side : {3, 2, 1}) {
        SCOPED_TRACE(side);
        OpenIn(DisplayMode::TurnedCCW, 2);
        Apply(viewer->SetClientArea(side + 36, side + 36, 1.0));
        Run(Command::ImageResizing);
        Apply(viewer->ResizingBegin());
        Apply(viewer->ResizingNext());
        Apply(viewer->ResizingNext());
        EXPECT_FALSE(viewer->ResizingTool().open);
        const int expected = std::max(side - 2, 0);
        for (const char* name : {"SONATA.BMP", "SONATA1.BMP"}) {
            const Bitmap saved = LoadBitmap(Copy(name));
            EXPECT_EQ(saved.Width(), expected) << name;
            EXPECT_EQ(saved.Height(), expected) << name;
        }
        EXPECT_TRUE(errors.empty()) << errors.front();
        ExpectScoreFolderUnchanged();
        ClearRecords();
    }
}

// Pages named in lower case are saved over their own copies; no second file in capitals appears.
TEST_F(ResizingToolTest, LowerCasePagesAreSavedOverTheirOwnCopies)
{
    Start();
    const std::string dir = ScoresDir() + "lower/";
    fs::create_directories(dir);
    WritePage(dir + "waltz.bmp", 1);
    WritePage(dir + "waltz1.bmp", 2);
    Open(dir + "waltz.bmp");
    Run(Command::ImageResizing);
    Apply(viewer->ResizingBegin());
    Apply(viewer->ResizingNext());
    Apply(viewer->ResizingNext());
    EXPECT_EQ(EntryNames(Work()), (std::set<std::string>{"waltz.bmp", "waltz1.bmp"}));
    EXPECT_EQ(LoadBitmap(Work() + "waltz1.bmp").Width(), PageArea(viewer->Layout().left).width - 2);
    EXPECT_TRUE(errors.empty());
}

// The work folder holds links and stale copies: opening, resizing every page and the exit leave
// every file outside the viewer's own folder as it was.
TEST_F(ResizingToolTest, NothingOutsideTheWorkFolderChanges)
{
    const std::string outside = ScoresDir() + "outside/Private.BMP";
    fs::create_directories(ScoresDir() + "outside");
    WritePage(outside, 8);
    ::chmod(outside.c_str(), 0444);
    const std::string page1 = MakeScore("Song", 3);
    Start();
    Open(MakeScore("Prelude", 1, 40, 30, "prelude"));
    fs::create_symlink(ScoresDir() + "score/Song.BMP", Work() + "SONG.BMP");
    fs::create_hard_link(ScoresDir() + "score/Song1.BMP", Work() + "SONG1.BMP");
    fs::create_symlink(outside, Work() + "SONG3.BMP");
    WritePage(Work() + "song2.bmp", 9);
    const std::string own = Work().substr(0, Work().size() - 1);
    const FolderTree before = SnapshotTree({ScoresDir(), Home() + "Work/"}, own);
    Open(page1);
    EXPECT_EQ(Page(Slot::Left), 1);
    EXPECT_EQ(Page(Slot::Right), 2);
    Run(Command::ImageResizing);
    Apply(viewer->ResizingBegin());
    for (int i = 0; i < 5 && viewer->ResizingTool().open; ++i)
        Apply(viewer->ResizingNext());
    EXPECT_FALSE(viewer->ResizingTool().open);
    Stop();
    EXPECT_TRUE(SnapshotTree({ScoresDir(), Home() + "Work/"}, own) == before);
}

}  // namespace
