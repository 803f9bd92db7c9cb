// Opening a score through the open command and from the command line, the work folder, imports
// through the importer, and shut-down.
#include "viewer/ModelFixture.h"

#include "core/Files.h"
#include "core/WorkFolders.h"

#include <filesystem>
#include <set>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

bool Writable(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && (st.st_mode & S_IWUSR) != 0;
}

void MakeReadOnly(const std::string& path) { ::chmod(path.c_str(), 0444); }

class OpeningTest : public ModelTest {};

// Each viewer has a work folder of its own under the install folder's Work/.
TEST_F(OpeningTest, TheWorkFolderIsTheViewersOwn)
{
    Start();
    const std::string work = Work();
    EXPECT_EQ(work.rfind(Home() + "Work/window-", 0), 0u) << work;
    EXPECT_EQ(work.back(), '/');
    EXPECT_TRUE(fs::is_directory(work));
    // A second viewer on the same install folder has a folder of its own.
    ViewerOptions options;
    options.installDir = Home();
    options.prepare = false;
    Viewer second(options);
    EXPECT_NE(second.WorkFolder(), work);
    EXPECT_EQ(second.WorkFolder().rfind(Home() + "Work/window-", 0), 0u);
}

TEST_F(OpeningTest, FirstOpeningEmptiesTheWorkFolderAndShowsTwoPages)
{
    const std::string page1 = MakeScore("Etude", 3);
    Start();
    WriteFileBytes(Work() + "OLD.BMP", {1});
    WriteFileBytes(Work() + "notes.txt", {2});
    const Update ask = Apply(viewer->OpenScore());
    ASSERT_EQ(ask.effects.size(), 1u);
    EXPECT_EQ(ask.effects[0].kind, Effect::Kind::AskForScoreFile);
    Apply(viewer->ScoreFileChosen(page1));

    EXPECT_EQ(EntryNames(Work()), (std::set<std::string>{"Etude.BMP", "Etude1.BMP", "Etude2.BMP"}));
    EXPECT_EQ(Page(Slot::Left), 1);
    EXPECT_EQ(Page(Slot::Right), 2);
    EXPECT_EQ(Header(Slot::Left), "Page #1");
    EXPECT_EQ(Header(Slot::Right), "Page #2");
    EXPECT_EQ(viewer->Title(), "폴리반(Folivant)...ETUDE");
    EXPECT_EQ(viewer->PagePath(0), Work() + "ETUDE.BMP");
    EXPECT_EQ(viewer->PagePath(2), Work() + "ETUDE2.BMP");
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(progressWindows, (std::vector<std::pair<ProgressJob, bool>>{{ProgressJob::CopyingScore, false}}));
}

// The names: every NAME*.bmp is copied; pages are found by upper-case paths in any letter case;
// a later page opened is page 1 of a score of its own; an .afn file selects the bitmaps of its name.
TEST_F(OpeningTest, WhatTheChosenNameSelects)
{
    const std::string dir = ScoresDir() + "Scores/";
    fs::create_directories(dir);
    WritePage(dir + "Sonata.bmp", 1);
    WritePage(dir + "Sonata1.bmp", 2);
    WritePage(dir + "Sonata2.bmp", 3);
    WritePage(dir + "SonataX.bmp", 9);
    WritePage(dir + "Other.bmp", 8);
    WriteFileBytes(dir + "Sonata.txt", {1});
    WriteFileBytes(dir + "Sonata.afn", {'n', 'o', 't', ' ', 'r', 'e', 'a', 'd'});
    Start();
    Open(dir + "Sonata.bmp");
    EXPECT_EQ(EntryNames(Work()), (std::set<std::string>{"Sonata.bmp", "Sonata1.bmp", "Sonata2.bmp", "SonataX.bmp"}));
    EXPECT_EQ(viewer->Title(), "폴리반(Folivant)...SONATA");
    Press(PageAction::NextPage);
    EXPECT_EQ(Page(Slot::Right), 3);
    Press(PageAction::NextPage);   // SONATA3.BMP is not there: the score ends at page 3
    EXPECT_EQ(Content(Slot::Right), SlotView::Content::Nothing);

    Open(dir + "Sonata2.bmp");
    EXPECT_EQ(viewer->Title(), "폴리반(Folivant)...SONATA2");
    EXPECT_EQ(EntryNames(Work()), (std::set<std::string>{"Sonata2.bmp"}));
    EXPECT_EQ(Page(Slot::Left), 3);
    EXPECT_EQ(viewer->PagePath(1), Work() + "SONATA21.BMP");
    EXPECT_EQ(Header(Slot::Right), "");
    EXPECT_EQ(Content(Slot::Right), SlotView::Content::Nothing);

    Open(dir + "Sonata.afn");
    EXPECT_EQ(Page(Slot::Left), 1);
    EXPECT_EQ(Page(Slot::Right), 2);
    EXPECT_TRUE(errors.empty());
}

TEST_F(OpeningTest, AnotherScoreReplacesTheCopiesAndReopeningCopiesAfresh)
{
    const std::string first = MakeScore("Alpha", 2, 40, 30, "a");
    const std::string second = MakeScore("Beta", 2, 40, 30, "b");
    Start();
    Open(first);
    Open(second);
    EXPECT_EQ(EntryNames(Work()), (std::set<std::string>{"Beta.BMP", "Beta1.BMP"}));
    WritePage(Work() + "Beta.BMP", 7);
    WriteFileBytes(Work() + "BETA9.BMP", {1});
    WriteFileBytes(Work() + "Gamma.BMP", {1});
    Open(second);
    EXPECT_EQ(EntryNames(Work()), (std::set<std::string>{"Beta.BMP", "Beta1.BMP", "Gamma.BMP"}));
    EXPECT_EQ(Page(Slot::Left), 1);
}

// Cancelling the dialog with a score open: the title keeps the score's name, the index goes to 0
// while the pages on show stay, the boxes read 1, the attribute walk runs again; before any score,
// only the resizing command becomes available.
TEST_F(OpeningTest, CancelledDialog)
{
    const std::string page1 = MakeScore("Etude", 3);
    Start();
    WriteFileBytes(Work() + "LEFT.BMP", {1});
    Open(std::nullopt);
    EXPECT_TRUE(viewer->Enabled(Command::ImageResizing));
    for (Command c : {Command::DisplayModes, Command::AutoScale, Command::SegnoCoda, Command::Music,
                      Command::WindowNormal, Command::WindowMaximised, Command::WindowMinimised})
        EXPECT_FALSE(viewer->Enabled(c)) << static_cast<int>(c);
    EXPECT_TRUE(FileExists(Work() + "LEFT.BMP"));   // a cancelled dialog deletes nothing
    EXPECT_FALSE(viewer->ScoreOpen());

    Open(page1);
    for (Command c : {Command::DisplayModes, Command::AutoScale, Command::SegnoCoda, Command::ImageResizing,
                      Command::Music, Command::WindowNormal, Command::WindowMaximised, Command::WindowMinimised})
        EXPECT_TRUE(viewer->Enabled(c)) << static_cast<int>(c);
    Press(PageAction::NextPage);
    MakeReadOnly(Work() + "Etude1.BMP");
    Apply(viewer->SetJumpText(JumpMark::Coda, "3"));
    Open(std::nullopt);
    // Nothing the musician sees or set changes: title, page, the page the keys go on from, Coda.
    EXPECT_EQ(viewer->Title(), "폴리반(Folivant)...ETUDE");
    EXPECT_EQ(viewer->PageIndex(), 1);
    EXPECT_EQ(viewer->JumpText(JumpMark::Coda), "3");
    EXPECT_TRUE(Writable(Work() + "Etude1.BMP"));   // the attribute walk ran again
    EXPECT_EQ(Page(Slot::Left), 2);
    EXPECT_EQ(Page(Slot::Right), 3);
    Press(PageAction::NextPage);
    EXPECT_EQ(Page(Slot::Left), 3);
}

// Read-only or hidden copies become ordinary files page by page up to the first gap; the score's
// folder stays exactly as it was, also after the viewer has gone.
TEST_F(OpeningTest, CopiesBecomeWritableUpToTheFirstGap)
{
    const std::string dir = ScoresDir() + "ro/";
    fs::create_directories(dir);
    for (const auto& [name, page] : std::vector<std::pair<std::string, int>>{
             {"Ro.BMP", 1}, {"Ro1.BMP", 2}, {"Ro3.BMP", 4}, {"RoX.BMP", 9}}) {
        WritePage(dir + name, page);
        MakeReadOnly(dir + name);
    }
    const FolderTree before = SnapshotTree({ScoresDir()});
    Start();
    Open(dir + "Ro.BMP");
    EXPECT_TRUE(Writable(Work() + "Ro.BMP"));
    EXPECT_TRUE(Writable(Work() + "Ro1.BMP"));
    EXPECT_FALSE(Writable(Work() + "Ro3.BMP"));   // after the gap at page 3
    EXPECT_FALSE(Writable(Work() + "RoX.BMP"));   // not a page
    Stop();
    EXPECT_TRUE(SnapshotTree({ScoresDir()}) == before);
}

// A name too short for its extension cut builds a page-1 path outside this viewer's work folder,
// next to it in the shared Work/: the opening shows that file, but neither the attribute walk nor
// the resizing tool changes it.
TEST_F(OpeningTest, AttributeWalkAndResizingStayInsideTheWorkFolder)
{
    Start();
    const std::string work = Work();
    const std::string outside = work.substr(0, work.size() - 1) + ".BMP";   // Work/window-abc123.BMP
    WritePage(outside, 1);
    MakeReadOnly(outside);
    const std::vector<uint8_t> bytes = ReadFileBytes(outside);
    const std::string dir = ScoresDir() + "short/";
    fs::create_directories(dir);
    WritePage(dir + "x.bmp", 1);
    Open(dir + "x.b");
    ASSERT_EQ(viewer->PagePath(0), outside);
    EXPECT_EQ(Page(Slot::Left), 1);
    EXPECT_FALSE(Writable(outside));

    ::chmod(outside.c_str(), 0644);
    Apply(viewer->StartResizing());
    Apply(viewer->ResizingBegin());
    EXPECT_EQ(ReadFileBytes(outside), bytes);
    EXPECT_FALSE(errors.empty());
}

// A page 1 that cannot be loaded: reported; what the opening set before names the new score, the
// page paths keep the previous score's; the next opening works.
TEST_F(OpeningTest, MissingOrBrokenPageOne)
{
    const std::string good = MakeScore("Good", 2, 40, 30, "good");
    const std::string brokenDir = ScoresDir() + "broken/";
    fs::create_directories(brokenDir);
    WritePage(brokenDir + "Gap1.BMP", 2);   // page 2 without page 1
    WriteFileBytes(brokenDir + "Bad.BMP", {'B', 'M', 0xff, 0xff, 0xff, 0xff, 0, 0, 0, 0, 54, 0, 0, 0});
    Start();
    Open(good);
    ClearRecords();
    Open(brokenDir + "Gap.BMP");
    EXPECT_EQ(errors, std::vector<std::string>{"Cannot open file " + Work() + "GAP.BMP"});
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(viewer->Title(), "폴리반(Folivant)...GAP");
    EXPECT_EQ(EntryNames(Work()), (std::set<std::string>{"Gap1.BMP"}));
    EXPECT_EQ(viewer->PagePath(0), Work() + "GOOD.BMP");
    EXPECT_EQ(viewer->PagePath(1), Work() + "GOOD1.BMP");

    Open(good);
    EXPECT_EQ(Page(Slot::Left), 1);
    EXPECT_EQ(EntryNames(Work()), (std::set<std::string>{"Good.BMP", "Good1.BMP"}));

    ClearRecords();
    Open(brokenDir + "Bad.BMP");
    EXPECT_EQ(errors, std::vector<std::string>{"Bitmap image is not valid"});
    EXPECT_TRUE(viewer->ScoreOpen());
}

TEST_F(OpeningTest, FailedCopyAndDeletionShowTheirMessagesAndTheOpeningGoesOn)
{
    const std::string emptyDir = ScoresDir() + "empty/";
    fs::create_directories(emptyDir);
    Start();
    Open(emptyDir + "None.bmp");   // nothing to copy
    EXPECT_EQ(messages, std::vector<MessageKind>{MessageKind::CopyFailed});
    EXPECT_EQ(errors, std::vector<std::string>{"Cannot open file " + Work() + "NONE.BMP"});

    // A file standing where the work folder should be: neither request can run.
    const std::string page1 = MakeScore("Etude", 1);
    fs::remove_all(Home() + "Work");
    WriteFileBytes(Home() + "Work", {0});
    ClearRecords();
    Open(page1);
    EXPECT_EQ(messages, (std::vector<MessageKind>{MessageKind::DeleteFailed, MessageKind::CopyFailed}));
    EXPECT_EQ(errors.size(), 1u);
    EXPECT_EQ(viewer->Title(), "폴리반(Folivant)...ETUDE");
}

// Names a shell or a wildcard match could misread: every one opens, nothing outside the work
// folder is deleted and the score folders are never written.
TEST_F(OpeningTest, OddNames)
{
    const char* const names[] = {"my score", "소나타", "it's \"quoted\"", "a?b", "*", "[x]", "-rf"};
    for (const char* name : names)
        MakeScore(name, 2, 40, 30, "odd");
    WriteFileBytes(Home() + "keep.BMP", {1});
    const FolderTree scoresBefore = SnapshotTree({ScoresDir()});
    Start();
    for (const char* name : names) {
        SCOPED_TRACE(name);
        ClearRecords();
        Open(ScoresDir() + "odd/" + name + ".BMP");
        EXPECT_TRUE(errors.empty());
        EXPECT_TRUE(messages.empty());
        EXPECT_EQ(Page(Slot::Left), 1);
        EXPECT_EQ(Page(Slot::Right), 2);
        EXPECT_EQ(viewer->Title(), std::string("폴리반(Folivant)...") + UpperCaseAscii(name));
    }
    Stop();
    EXPECT_TRUE(SnapshotTree({ScoresDir()}) == scoresBefore);
    EXPECT_TRUE(FileExists(Home() + "keep.BMP"));
}

// The open command and the command-line opening in each mode: page 1 in the mode's slot, turned in
// the turned modes. The command line opens by the saved mode, and shows page 2 beside page 1 only
// in the two-page mode.
TEST_F(OpeningTest, OpeningInEachMode)
{
    for (DisplayMode mode : kAllModes)
        for (bool commandLine : {false, true}) {
            SCOPED_TRACE(std::string(ModeName(mode)) + (commandLine ? " from the command line" : ""));
            WriteSettings("[Folivant]\nDisplayMode=" + DisplayModeCode(mode) + "\nMoveAlm=1\nCaptionDispSet=0\n");
            const std::string page1 = MakeScore("Etude", 2);
            MakeReadOnly(page1);
            if (commandLine) {
                Start(page1);
            } else {
                Start();
                Open(page1);
            }
            ASSERT_TRUE(errors.empty()) << errors[0];
            const Slot slot = ShowsLeftSlot(mode) ? Slot::Left : Slot::Right;
            EXPECT_EQ(Page(slot), 1);
            EXPECT_EQ(Header(slot), "Page #1");
            EXPECT_EQ(Shown(slot).Width(), ModeTurns(mode) ? 30 : 40);
            const Bitmap b = Shown(slot);
            const int markX = mode == DisplayMode::TurnedCW ? 29 : 0;
            const int markY = mode == DisplayMode::TurnedCCW ? 39 : 0;
            EXPECT_EQ(b.PixelColor(markX, markY), RGBQuad{});
            if (mode == DisplayMode::TwoPages) {
                EXPECT_EQ(Page(Slot::Right), 2);
                EXPECT_EQ(Header(Slot::Right), "Page #2");
            }
            EXPECT_TRUE(Writable(Work() + "Etude.BMP"));
            EXPECT_EQ(viewer->Title(), "폴리반(Folivant)...ETUDE");
            EXPECT_TRUE(viewer->Enabled(Command::DisplayModes));
            Stop();
            fs::remove_all(ScoresDir() + "score");
        }
}

// The command line names a missing file or a folder: a missing file is said to be missing and
// nothing is copied; a folder opens page 1 of the score it holds, or says it holds none.
TEST_F(OpeningTest, CommandLineMissingFileOrFolder)
{
    const std::string set = ScoresDir() + "set/";
    MakeScore("Suite", 3, 40, 30, "set");
    WriteFileBytes(set + "notes.txt", {'x'});
    fs::create_directories(ScoresDir() + "pdf");
    WriteFileBytes(ScoresDir() + "pdf/Mass.pdf", {'%'});
    fs::create_directories(ScoresDir() + "nothing/inner.bmp");   // a folder named like a page
    struct Case {
        std::string named;
        std::optional<MessageKind> message;
        const char* title;   // when a score opens
    };
    const Case cases[] = {
        {ScoresDir() + "nowhere/Lost.BMP", MessageKind::ScoreMissing, nullptr},
        {set, std::nullopt, "폴리반(Folivant)...SUITE"},
        {ScoresDir() + "set", std::nullopt, "폴리반(Folivant)...SUITE"},
        {ScoresDir() + "pdf", std::nullopt, "폴리반(Folivant)...MASS"},
        {ScoresDir() + "nothing", MessageKind::NoScoreInFolder, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.named);
        ClearRecords();
        Start(c.named);
        EXPECT_TRUE(errors.empty()) << errors.front();
        EXPECT_EQ(viewer->ScoreOpen(), c.title != nullptr);
        if (c.message) {
            ASSERT_EQ(messages, std::vector<MessageKind>{*c.message});
            EXPECT_EQ(effects.back().detail, c.named);
            EXPECT_TRUE(fs::is_empty(Work()));
        } else {
            EXPECT_TRUE(messages.empty());
            EXPECT_EQ(viewer->Title(), c.title);
            EXPECT_EQ(Page(Slot::Left), 1);
        }
        Stop();
    }
}

// Error reports name the musician's own file: the score's page behind a work copy that cannot be
// read, the file itself when page 1 is missing.
TEST_F(OpeningTest, ErrorReportsNameTheMusiciansFile)
{
    const std::string page1 = MakeScore("Etude", 3);
    WriteFileBytes(ScoresDir() + "score/Etude2.BMP", {'B', 'M', 0xff, 0xff, 0xff, 0xff, 0, 0, 0, 0, 54, 0, 0, 0});
    Start(page1);
    ClearRecords();
    Press(PageAction::NextPage);
    ASSERT_EQ(errors, std::vector<std::string>{"Bitmap image is not valid"});
    EXPECT_EQ(effects.back().file, ScoresDir() + "score/Etude2.BMP");

    const std::string emptyDir = ScoresDir() + "empty/";
    fs::create_directories(emptyDir);
    ClearRecords();
    Open(emptyDir + "None.bmp");
    ASSERT_EQ(errors, std::vector<std::string>{"Cannot open file " + Work() + "NONE.BMP"});
    EXPECT_EQ(effects.back().file, emptyDir + "None.bmp");
}

// ---------------------------------------------------------------------------------------------
// Imports

TEST_F(OpeningTest, AnImportedScoreOpensLikeABmpScore)
{
    importer.pages = 3;
    Start();
    Open(ScoresDir() + "Mass.pdf");
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(EntryNames(Work()), (std::set<std::string>{"MASS.BMP", "MASS1.BMP", "MASS2.BMP"}));
    EXPECT_EQ(viewer->Title(), "폴리반(Folivant)...MASS");
    EXPECT_EQ(Page(Slot::Left), 1);
    EXPECT_EQ(Page(Slot::Right), 2);
    ASSERT_EQ(importer.calls.size(), 1u);
    EXPECT_TRUE(importer.calls[0].second);   // cancellable
    EXPECT_EQ(progressWindows, (std::vector<std::pair<ProgressJob, bool>>{{ProgressJob::ImportingScore, true}}));
    Press(PageAction::NextPage);
    Press(PageAction::NextPage);
    EXPECT_EQ(Page(Slot::Left), 3);
    EXPECT_EQ(Content(Slot::Right), SlotView::Content::Nothing);

    // A mode command after the resizing tool makes the pages again, without a cancel button.
    Apply(viewer->StartResizing());
    Apply(viewer->ResizingBegin());
    for (int i = 0; i < 3; ++i)
        Apply(viewer->ResizingNext());
    ASSERT_FALSE(viewer->ResizingTool().open);
    Mode(DisplayMode::Right);
    EXPECT_EQ(Shown(Slot::Right).Width(), 40);   // made afresh, not resized
    EXPECT_FALSE(importer.calls.back().second);

    const std::string work = Work();
    Stop();   // the exit takes the pages out of the work folder
    EXPECT_TRUE(!fs::exists(work) || EntryNames(work).empty());
}

// A cancelled or failed import leaves the open score as it was before the open command: its
// copies, the overlays on show, the page index, the title and the jump boxes; the failure is
// reported by kind, naming the file.
TEST_F(OpeningTest, CancelledAndFailedImportsKeepTheOpenScore)
{
    Start();
    Open(MakeScore("Etude", 2));
    Apply(viewer->ToggleAutoScale());
    Apply(viewer->SetJumpText(JumpMark::Segno, "2"));
    const auto copies = FileContents(Work());
    importer.cancel = true;
    Apply(viewer->OpenScore());
    EXPECT_EQ(viewer->Title(), "폴리반(Folivant)...ETUDE");   // kept while the dialog is open
    Apply(viewer->ScoreFileChosen(ScoresDir() + "Mass.pdf"));
    EXPECT_EQ(FileContents(Work()), copies);
    EXPECT_EQ(viewer->Title(), "폴리반(Folivant)...ETUDE");
    EXPECT_EQ(viewer->JumpText(JumpMark::Segno), "2");
    EXPECT_EQ(Content(Slot::Left), SlotView::Content::Overlay);
    EXPECT_EQ(Page(Slot::Left), 1);
    EXPECT_TRUE(messages.empty());
    Apply(viewer->ToggleAutoScale());

    importer.cancel = false;
    importer.failWith = OpenFailure::NoPages;
    ClearRecords();
    Open(ScoresDir() + "Empty.pdf");
    ASSERT_EQ(effects.size(), 2u);   // the question for the file, then the message
    EXPECT_EQ(effects[1].message, MessageKind::ImportFailed);
    EXPECT_EQ(effects[1].importFailure, OpenFailure::NoPages);
    EXPECT_EQ(effects[1].detail, ScoresDir() + "Empty.pdf");
    EXPECT_EQ(FileContents(Work()), copies);
    EXPECT_EQ(viewer->Title(), "폴리반(Folivant)...ETUDE");
    Press(PageAction::NextPage);
    EXPECT_EQ(Page(Slot::Left), 2);

    // From the command line a bad import opens nothing.
    Stop();
    ClearRecords();
    WriteFileBytes(ScoresDir() + "junk.pdf", {'%'});
    Start(ScoresDir() + "junk.pdf");
    EXPECT_FALSE(viewer->ScoreOpen());
    EXPECT_EQ(messages, std::vector<MessageKind>{MessageKind::ImportFailed});
    EXPECT_TRUE(EntryNames(Work()).empty());
}

// ---------------------------------------------------------------------------------------------
// Shut-down

TEST_F(OpeningTest, ExitDeletesTheOpenScoresCopiesOnly)
{
    Start();
    Open(MakeScore("Etude", 2));
    const std::string work = Work();
    WriteFileBytes(work + "OTHER.BMP", {1, 2, 3});
    Stop();
    EXPECT_EQ(EntryNames(work), std::set<std::string>{"OTHER.BMP"});
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(ReadSettings(), "[Folivant]\nDisplayMode=0\nMoveAlm=1\nCaptionDispSet=0\n");
}

// Without a score the exit deletes nothing, also in this viewer's own folder.
TEST_F(OpeningTest, ExitWithoutAScoreDeletesNothing)
{
    Start();
    const std::string work = Work();
    WriteFileBytes(work + "LEFTOVER.BMP", {1});
    Stop();
    EXPECT_TRUE(FileExists(work + "LEFTOVER.BMP"));
}

TEST_F(OpeningTest, FailedDeletionAtExitIsReportedAndSettingsAreStillWritten)
{
    Start();
    Open(MakeScore("Etude", 1));
    fs::remove_all(Home() + "Work");
    WriteFileBytes(Home() + "Work", {0});
    ClearRecords();
    Stop();
    EXPECT_EQ(messages, std::vector<MessageKind>{MessageKind::DeleteFailed});
    EXPECT_EQ(ReadSettings(), "[Folivant]\nDisplayMode=0\nMoveAlm=1\nCaptionDispSet=0\n");
}

// ---------------------------------------------------------------------------------------------
// Music

TEST_F(OpeningTest, MusicFindsTheRecordingOrAsksForOne)
{
    // The eight places of WALTZ's recording, in the order they are tried.
    const std::vector<std::string> candidates = {
        "Score/WALTZ.mp3", "MP3/WALTZ.mp3", "Score/WALTZ.wav", "WAV/WALTZ.wav",
        "Score/WALTZ.ram", "RAM/WALTZ.ram", "Score/waltz.MID", "mid/waltz.mid",
    };
    Start();
    for (size_t k = 0; k < candidates.size(); ++k) {
        SCOPED_TRACE(candidates[k]);
        const std::string root = "order" + std::to_string(k) + "/";
        Open(MakeScore("WALTZ", 1, 8, 8, root + "Score"));
        for (size_t later = k; later < candidates.size(); ++later) {
            fs::create_directories(fs::path(ScoresDir() + root + candidates[later]).parent_path());
            WriteFileBytes(ScoresDir() + root + candidates[later], {'I', 'D', '3'});
        }
        ClearRecords();
        Run(Command::Music);
        ASSERT_EQ(documents.size(), 1u);
        EXPECT_TRUE(fs::equivalent(documents[0], ScoresDir() + root + candidates[k]));
        EXPECT_TRUE(effects[0].reclaimFocus);
    }
    Open(MakeScore("SILENT", 1, 8, 8, "silent"));
    const std::string title = viewer->Title();
    ClearRecords();
    Run(Command::Music);
    ASSERT_EQ(effects.size(), 1u);
    EXPECT_EQ(effects[0].kind, Effect::Kind::AskForRecording);
    Apply(viewer->RecordingChosen(std::nullopt));
    EXPECT_TRUE(documents.empty());
    EXPECT_EQ(viewer->Title(), title);
    const std::string chosen = ScoresDir() + "elsewhere/it's \"our\" song; rm -rf ~ & echo.mp3";
    Run(Command::Music);
    Apply(viewer->RecordingChosen(chosen));
    EXPECT_EQ(documents, std::vector<std::string>{chosen});
    EXPECT_EQ(viewer->Title(), chosen);   // the title names what is being played
}

}  // namespace

namespace {

// A killed run left its folder (marked by its free lock) with stale pages and a cut-short copy:
// the next viewer clears it, and a shorter score of the same name ends where it ends.
TEST_F(OpeningTest, NextStartClearsWhatAKilledRunLeft)
{
    const std::string dead = Home() + "Work/window-K1lled/";
    fs::create_directories(dead);
    const std::string mark = kWindowFolderMark;
    WriteFileBytes(Home() + "Work/window-K1lled.lock", std::vector<uint8_t>(mark.begin(), mark.end()));
    for (const char* name : {"SONG.BMP", "SONG1.BMP", "SONG2.BMP", "SONG3.BMP"})
        WritePage(dead + name, 9);
    WriteFileBytes(dead + ".folivant-new-123-0-abc-0", {1, 2});
    Start(MakeScore("Song", 2));
    EXPECT_FALSE(fs::exists(dead));
    EXPECT_EQ(EntryNames(Work()), (std::set<std::string>{"Song.BMP", "Song1.BMP"}));
    Press(PageAction::NextPage);
    EXPECT_EQ(Header(Slot::Left), "Page #2");
    EXPECT_EQ(Content(Slot::Right), SlotView::Content::Nothing);
    Press(PageAction::NextPage);
    EXPECT_EQ(Header(Slot::Left), "End Page");
}

}  // namespace
