// Opening a score through the menu and from the command line, and the work folder.
#include "support/ViewerFixture.h"

#include "image/Exception.h"
#include "core/Files.h"

#include <filesystem>
#include <map>
#include <set>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// Writes small numbered bitmap pages into a scores folder, opens them through the file dialog or
// the command line, and checks the copies in the work folder, the pages shown in the two slots,
// the paths the form keeps and the messages. PageShown reads back the number that was written into
// a page, so a stale or wrong picture is noticed. Settings and score files are written before the
// form or the opening that reads them. Copies keep the letter case of the score's files while the
// form builds upper-case paths, so the checks use both spellings.
bool Writable(const std::string& path)
{
    struct stat st;
    // Reads the owner's write bit instead of asking whether this process may write, since root may
    // write whatever the bit says. A file that is missing also gives false.
    return ::stat(path.c_str(), &st) == 0 && (st.st_mode & S_IWUSR) != 0;
}

// Clears the write bit for everyone. On POSIX deleting needs write permission on the folder, not
// the file, so such copies can still be removed.
void MakeReadOnly(const std::string& path) { ::chmod(path.c_str(), 0444); }

}   // namespace

TEST_F(ViewerTest, FirstOpeningEmptiesTheWorkFolderAndShowsTwoPages)
{
    const std::string page1 = MakeScore("Etude", 3);
    CreateForms();
    // Planted once the form exists and before its first opening: that opening clears the folder of
    // everything, not only of bitmaps or of the score's own names.
    WriteFileBytes(WorkDir() + "OLD.BMP", {1});
    WriteFileBytes(WorkDir() + "notes.txt", {2});
    OpenScore(page1);

    EXPECT_EQ(EntryNames(WorkDir()), (std::set<std::string>{"Etude.BMP", "Etude1.BMP", "Etude2.BMP"}));
    EXPECT_EQ(PageShown(Form1->Image1->Picture()->Bitmap()), 1);
    EXPECT_EQ(PageShown(Form1->Image2->Picture()->Bitmap()), 2);
    EXPECT_EQ(Form1->Panel3->Caption(), "Page #1");
    EXPECT_EQ(Form1->Panel7->Caption(), "Page #2");
    EXPECT_TRUE(Form1->Image1->Visible() && Form1->Image2->Visible());
    EXPECT_EQ(Form1->HasSecondPage, 1);
    EXPECT_EQ(Form1->PageIndex, 0);
    EXPECT_EQ(Form1->SourceDir, ScoresDir() + "score/");
    // Page 2 has the suffix 1. The path is upper case although the copy is named Etude1.BMP, so a
    // lookup must ignore letter case.
    EXPECT_EQ(Form1->PageFile, WorkDir() + "ETUDE1.BMP");
    EXPECT_TRUE(services.messages.empty());
    EXPECT_TRUE(services.errors.empty());
    ASSERT_EQ(services.fileDialogs.size(), 1u);
    // Every kind of score first, then each kind on its own.
    EXPECT_EQ(services.fileDialogs[0].filter,
              "모든 악보(*.bmp;*.pdf;*.png;*.jpg;*.jpeg;*.tif;*.tiff;*.afn)|*.bmp;*.pdf;*.png;*.jpg;*.jpeg;*.tif;*.tiff;*.afn|"
              "Bitmap 파일(*.bmp)|*.bmp|PDF 파일(*.pdf)|*.pdf|"
              "이미지 파일(*.png;*.jpg;*.jpeg;*.tif;*.tiff)|*.png;*.jpg;*.jpeg;*.tif;*.tiff|연결자 파일(*.afn)|*.afn");
}

TEST_F(ViewerTest, MixedCaseScoreCopiesEveryBitmapAndFindsPagesByUpperCasePaths)
{
    const std::string dir = ScoresDir() + "Scores/";
    fs::create_directories(dir);
    WritePage(dir + "Sonata.bmp", 1);
    WritePage(dir + "Sonata1.bmp", 2);
    WritePage(dir + "Sonata2.bmp", 3);
    // Copied because its name begins with the score's name, though X is no page number. Other.bmp
    // below fails on the name and Sonata.txt on the extension.
    WritePage(dir + "SonataX.bmp", 9);
    WritePage(dir + "Other.bmp", 8);
    WriteFileBytes(dir + "Sonata.txt", {1});
    CreateForms();
    OpenScore(dir + "Sonata.bmp");

    EXPECT_EQ(EntryNames(WorkDir()),
              (std::set<std::string>{"Sonata.bmp", "Sonata1.bmp", "Sonata2.bmp", "SonataX.bmp"}));
    EXPECT_EQ(Form1->ScoreName, "SONATA");
    EXPECT_EQ(Form1->TempName, "SONATA");
    EXPECT_EQ(Form1->OpenedFile, dir + "Sonata.bmp");
    EXPECT_EQ(Form1->Caption(), "폴리반(Folivant)...SONATA");
    EXPECT_EQ(Form1->WorkBase, WorkDir() + "SONATA");
    EXPECT_EQ(Form1->FirstPageFile, WorkDir() + "SONATA.BMP");
    EXPECT_EQ(Form1->AttrFile, Form1->FirstPageFile);
    EXPECT_EQ(Form1->PageBase, WorkDir() + "SONATA");
    // PagePath takes an index counted from 0: index 2 is the third page, Sonata2.bmp on disk, and
    // index 3 is one past the end.
    EXPECT_EQ(Form1->PagePath(2), WorkDir() + "SONATA2.BMP");
    EXPECT_TRUE(FileExists(Form1->PagePath(2)));
    EXPECT_FALSE(FileExists(Form1->PagePath(3)));
    EXPECT_EQ(PageShown(Form1->Image1->Picture()->Bitmap()), 1);
    EXPECT_EQ(PageShown(Form1->Image2->Picture()->Bitmap()), 2);
}

TEST_F(ViewerTest, OpeningALaterPageMakesItPageOneOfItsOwnScore)
{
    const std::string page1 = MakeScore("SONATA", 4);
    CreateForms();
    // The whole stem becomes the score's name, digit included. Page n of SONATA has the suffix n -
    // 1, so this file is page 3 there, yet index 0 here.
    OpenScore(ScoresDir() + "score/SONATA2.BMP");

    EXPECT_EQ(Form1->ScoreName, "SONATA2");
    EXPECT_EQ(EntryNames(WorkDir()), (std::set<std::string>{"SONATA2.BMP"}));
    EXPECT_EQ(PageShown(Form1->Image1->Picture()->Bitmap()), 3);
    EXPECT_EQ(Form1->PagePath(1), WorkDir() + "SONATA21.BMP");
    // Its page 2 would be SONATA21.BMP, which does not exist.
    EXPECT_EQ(Form1->Panel7->Caption(), "");
    EXPECT_FALSE(Form1->Image2->Visible());
    EXPECT_EQ(Form1->HasSecondPage, 0);
}

TEST_F(ViewerTest, OnePageScoreInTwoPageMode)
{
    const std::string page1 = MakeScore("Solo", 1);
    CreateForms();
    OpenScore(page1);
    EXPECT_EQ(PageShown(Form1->Image1->Picture()->Bitmap()), 1);
    EXPECT_EQ(Form1->Panel3->Caption(), "Page #1");
    EXPECT_EQ(Form1->Panel7->Caption(), "");
    EXPECT_FALSE(Form1->Image2->Visible());
    EXPECT_EQ(Form1->HasSecondPage, 0);
}

TEST_F(ViewerTest, OpeningAnotherScoreReplacesTheCopiesAndReopeningCopiesAfresh)
{
    const std::string first = MakeScore("Alpha", 2, 40, 30, "a");
    const std::string second = MakeScore("Beta", 2, 40, 30, "b");
    CreateForms();
    OpenScore(first);
    OpenScore(second);
    EXPECT_EQ(EntryNames(WorkDir()), (std::set<std::string>{"Beta.BMP", "Beta1.BMP"}));

    // Re-opening the open score deletes its copies by its own name and copies them again.
    WritePage(WorkDir() + "Beta.BMP", 7);
    // The page changed above is replaced, this upper-case BETA9 still matches Beta and goes, and
    // Gamma stays, because this deletion goes by name and does not empty the folder.
    WriteFileBytes(WorkDir() + "BETA9.BMP", {1});
    WriteFileBytes(WorkDir() + "Gamma.BMP", {1});
    OpenScore(second);
    EXPECT_EQ(EntryNames(WorkDir()), (std::set<std::string>{"Beta.BMP", "Beta1.BMP", "Gamma.BMP"}));
    EXPECT_EQ(PageShown(Form1->Image1->Picture()->Bitmap()), 1);
    EXPECT_TRUE(services.messages.empty());
}

TEST_F(ViewerTest, CancellingWithAScoreOpenResetsCaptionIndexAndJumpFields)
{
    const std::string page1 = MakeScore("Etude", 3);
    CreateForms();
    OpenScore(page1);
    // The jump boxes, the page index and the read-only page are set only so that the cancelled
    // dialog has something to put back.
    Form3->Edit1->SetText("3");
    Form3->Edit2->SetText("2");
    Form1->PageIndex = 1;
    const std::set<std::string> copies = EntryNames(WorkDir());
    MakeReadOnly(WorkDir() + "Etude1.BMP");

    // An empty answer stands for a cancelled dialog. The pages and copies stay, but the caption,
    // index and jump boxes start over as for a new opening.
    OpenScore("");
    EXPECT_EQ(Form1->Caption(), "폴리반(Folivant)");
    EXPECT_EQ(Form1->PageIndex, 0);
    EXPECT_EQ(Form3->Edit1->Text(), "1");
    EXPECT_EQ(Form3->Edit2->Text(), "1");
    EXPECT_EQ(Form1->HasSecondPage, 1);   // probed again from the unchanged first page
    EXPECT_TRUE(Writable(WorkDir() + "Etude1.BMP"));   // the attribute walk ran again
    EXPECT_EQ(EntryNames(WorkDir()), copies);
    EXPECT_EQ(PageShown(Form1->Image1->Picture()->Bitmap()), 1);
    EXPECT_EQ(PageShown(Form1->Image2->Picture()->Bitmap()), 2);
    EXPECT_EQ(Form1->ScoreLoaded, 1);
    EXPECT_TRUE(Form1->mnuScale->Enabled());
    EXPECT_TRUE(services.errors.empty());
}

// The menu enabling rule: eight items wait for a score; the open command enables resizing at once.
TEST_F(ViewerTest, EnablingRuleAcrossCancelAndOpen)
{
    const std::string page1 = MakeScore("Etude", 1);
    CreateForms();
    WriteFileBytes(WorkDir() + "LEFT.BMP", {1});
    MenuItem* const scoreItems[] = {Form1->mnuDispMethod, Form1->mnuScale,      Form1->mnuCoda,
                                    Form1->mnuImgResizing, Form1->mnuMusic,     Form1->mnuViewNormal,
                                    Form1->mnuViewMax,    Form1->mnuViewMin};

    OpenScore("");
    for (MenuItem* item : scoreItems)
        EXPECT_EQ(item->Enabled(), item == Form1->mnuImgResizing) << item->Name;
    EXPECT_EQ(Form1->Caption(), "폴리반(Folivant)");
    EXPECT_EQ(Form1->ScoreLoaded, 0);
    EXPECT_TRUE(Form1->Image1->Picture()->Bitmap().Empty());
    EXPECT_TRUE(FileExists(WorkDir() + "LEFT.BMP"));   // a cancelled dialog deletes nothing

    OpenScore(page1);
    for (MenuItem* item : scoreItems)
        EXPECT_TRUE(item->Enabled()) << item->Name;
    EXPECT_TRUE(Form1->mnuFileLoad->Enabled() && Form1->mnuExit->Enabled());
}

TEST_F(ViewerTest, AfnFileSelectsTheBitmapsOfItsName)
{
    const std::string page1 = MakeScore("Linked", 2);
    const std::string afn = ScoresDir() + "score/Linked.afn";
    // The content is neither a bitmap nor a path, so a reader of the file would fail; the stem
    // Linked is enough to find the pages.
    WriteFileBytes(afn, {'n', 'o', 't', ' ', 'r', 'e', 'a', 'd'});
    CreateForms();
    OpenScore(afn);
    EXPECT_EQ(EntryNames(WorkDir()), (std::set<std::string>{"Linked.BMP", "Linked1.BMP"}));
    EXPECT_EQ(Form1->Caption(), "폴리반(Folivant)...LINKED");
    EXPECT_EQ(PageShown(Form1->Image1->Picture()->Bitmap()), 1);
    EXPECT_EQ(PageShown(Form1->Image2->Picture()->Bitmap()), 2);
    EXPECT_TRUE(services.errors.empty());
}

TEST_F(ViewerTest, ReadOnlyCopiesBecomeWritableUpToTheFirstGapAndTheScoreFolderStaysAsItWas)
{
    const std::string dir = ScoresDir() + "ro/";
    fs::create_directories(dir);
    // Indexes 0, 1 and 3 exist and 2 does not. The walk that clears the read-only state goes index
    // by index and stops at the missing Ro2.BMP, so Ro3.BMP keeps its state although it was
    // copied.
    for (const auto& [name, page] : std::vector<std::pair<std::string, int>>{
             {"Ro.BMP", 1}, {"Ro1.BMP", 2}, {"Ro3.BMP", 4}, {"RoX.BMP", 9}}) {
        WritePage(dir + name, page);
        MakeReadOnly(dir + name);
    }
    // Taken after the files were made read-only, and compared once while the score is open and
    // again after the forms are gone, since closing deletes files too.
    const FolderTree before = SnapshotTree({ScoresDir()});
    CreateForms();
    OpenScore(dir + "Ro.BMP");

    EXPECT_TRUE(Writable(WorkDir() + "Ro.BMP"));
    EXPECT_TRUE(Writable(WorkDir() + "Ro1.BMP"));
    EXPECT_FALSE(Writable(WorkDir() + "Ro3.BMP"));   // after the gap at page 3
    EXPECT_FALSE(Writable(WorkDir() + "RoX.BMP"));   // not a page
    EXPECT_TRUE(SnapshotTree({ScoresDir()}) == before);
    DestroyForms();
    EXPECT_TRUE(SnapshotTree({ScoresDir()}) == before);
}

TEST_F(ViewerTest, MissingPageOneReportsTheErrorAndKeepsThePreviousPaths)
{
    const std::string good = MakeScore("Good", 2, 40, 30, "good");
    const std::string brokenDir = ScoresDir() + "broken/";
    fs::create_directories(brokenDir);
    WritePage(brokenDir + "Gap1.BMP", 2);   // page 2 without page 1
    CreateForms();
    OpenScore(good);
    services.Clear();

    // Gap.BMP does not exist, but Gap1.BMP matches the name and is copied. So the copying succeeds
    // without a message and only loading page 1 fails.
    OpenScore(brokenDir + "Gap.BMP");
    ASSERT_EQ(services.errors.size(), 1u);
    EXPECT_EQ(services.errors[0], "Cannot open file " + WorkDir() + "GAP.BMP");
    EXPECT_TRUE(services.messages.empty());
    // What the opening set before the load names the new score...
    EXPECT_EQ(Form1->OpenedFile, brokenDir + "Gap.BMP");
    EXPECT_EQ(Form1->TempName, "GAP");
    EXPECT_EQ(Form1->ScoreName, "GAP");
    EXPECT_EQ(Form1->WorkBase, WorkDir() + "GAP");
    EXPECT_EQ(Form1->Caption(), "폴리반(Folivant)...GAP");
    EXPECT_EQ(EntryNames(WorkDir()), (std::set<std::string>{"Gap1.BMP"}));
    // ...while the paths of the pages keep the previous score's values.
    EXPECT_EQ(Form1->FirstPageFile, WorkDir() + "GOOD.BMP");
    EXPECT_EQ(Form1->AttrFile, WorkDir() + "GOOD.BMP");
    EXPECT_EQ(Form1->PageBase, WorkDir() + "GOOD");
    // The 1 from Good does not survive the failed load, even though Gap1.BMP lies in the work
    // folder.
    EXPECT_EQ(Form1->HasSecondPage, 0);

    // The program goes on: the next opening works and removes the failed score's copies.
    OpenScore(good);
    EXPECT_EQ(PageShown(Form1->Image1->Picture()->Bitmap()), 1);
    EXPECT_EQ(EntryNames(WorkDir()), (std::set<std::string>{"Good.BMP", "Good1.BMP"}));
}

TEST_F(ViewerTest, BrokenPageOneReportsBitmapNotValid)
{
    const std::string dir = ScoresDir() + "bad/";
    fs::create_directories(dir);
    // Fourteen bytes in all, beginning with the BMP signature and holding no picture, so the file
    // is copied and found but fails when its contents are read.
    WriteFileBytes(dir + "Bad.BMP", {'B', 'M', 0xff, 0xff, 0xff, 0xff, 0, 0, 0, 0, 54, 0, 0, 0});
    CreateForms();
    OpenScore(dir + "Bad.BMP");
    ASSERT_EQ(services.errors.size(), 1u);
    EXPECT_EQ(services.errors[0], "Bitmap image is not valid");
    EXPECT_TRUE(Form1->Image1->Picture()->Bitmap().Empty());
    // The flag tells that an opening was carried out, not that a page is showing: here the picture
    // is empty and it is still 1.
    EXPECT_EQ(Form1->ScoreLoaded, 1);
}

TEST_F(ViewerTest, FailedCopyAndDeletionShowTheirMessagesAndTheOpeningGoesOn)
{
    const std::string emptyDir = ScoresDir() + "empty/";
    fs::create_directories(emptyDir);
    CreateForms();
    // The folder exists but is empty, so only the copying fails: one message. The opening still
    // tries page 1, which adds the error.
    OpenScore(emptyDir + "None.bmp");   // nothing to copy
    ASSERT_EQ(services.messages.size(), 1u);
    EXPECT_EQ(services.messages[0].text, "작업파일 복사를 실패했습니다.");
    EXPECT_EQ(services.messages[0].flags, MB_OK);
    ASSERT_EQ(services.errors.size(), 1u);
    EXPECT_EQ(services.errors[0], "Cannot open file " + WorkDir() + "NONE.BMP");

    // A file standing where the work folder should be: neither request can run.
    const std::string page1 = MakeScore("Etude", 1);
    fs::remove_all(WorkRoot());
    // A plain file now has the work folder's name. The failed deletion is reported before the
    // failed copying, which shows the order of the two steps, and loading page 1 then fails as
    // well.
    WriteFileBytes(Home() + "Work", {0});
    services.Clear();
    OpenScore(page1);
    ASSERT_EQ(services.messages.size(), 2u);
    EXPECT_EQ(services.messages[0].text, "임시파일 삭제를 실패했습니다.");
    EXPECT_EQ(services.messages[1].text, "작업파일 복사를 실패했습니다.");
    EXPECT_EQ(services.errors.size(), 1u);
    EXPECT_EQ(Form1->Caption(), "폴리반(Folivant)...ETUDE");
}

// Names that a shell or a wildcard match could misread. Every one opens; nothing outside the
// work folder is deleted, and the score folders are never written.
TEST_F(ViewerTest, OddNamesOpenAndTouchNothingOutsideTheWorkFolder)
{
    // Quotes and spaces matter to a shell, the question mark, star and brackets to a pattern, and
    // a leading dash to a command's options. The Korean name checks that bytes beyond ASCII pass
    // through.
    const char* const names[] = {"my score", "소나타", "it's \"quoted\"", "a?b", "*", "[x]", "-rf"};
    // All these scores share one folder, so a name taken as a pattern has other files it could
    // wrongly match.
    for (const char* name : names)
        MakeScore(name, 2, 40, 30, "odd");
    // Two files outside the work folder that a deletion gone astray could hit. The one in the
    // scores folder is covered by the snapshot, the other by its own check at the end.
    WriteFileBytes(Home() + "keep.BMP", {1});
    WriteFileBytes(ScoresDir() + "keep.BMP", {2});
    const FolderTree scoresBefore = SnapshotTree({ScoresDir()});
    CreateForms();

    for (const char* name : names) {
        SCOPED_TRACE(name);
        services.Clear();
        OpenScore(ScoresDir() + "odd/" + name + ".BMP");
        EXPECT_TRUE(services.errors.empty()) << (services.errors.empty() ? "" : services.errors[0]);
        EXPECT_TRUE(services.messages.empty());
        EXPECT_EQ(PageShown(Form1->Image1->Picture()->Bitmap()), 1);
        EXPECT_EQ(PageShown(Form1->Image2->Picture()->Bitmap()), 2);
        // Upper-casing touches ASCII letters only, so the Korean name is expected unchanged while
        // a?b becomes A?B.
        EXPECT_EQ(Form1->Caption(), std::string("폴리반(Folivant)...") + UpperCaseAscii(name));
        EXPECT_TRUE(FileExists(WorkDir() + name + ".BMP"));
    }
    // "a?b" copies every page its pattern matches; it still shows its own pages (checked above).
    DestroyForms();
    EXPECT_TRUE(SnapshotTree({ScoresDir()}) == scoresBefore);
    EXPECT_TRUE(FileExists(Home() + "keep.BMP"));
}

// ---------------------------------------------------------------------------------------------
// The open command by the checked display-mode item

struct MenuOpenCase {
    const char* mode;
    int slot;        // 1 left, 2 right
    int turn;        // 0 none, 1 counter-clockwise quarter turn, 3 clockwise
};

void PrintTo(const MenuOpenCase& c, std::ostream* os) { *os << '"' << c.mode << '"'; }

class MenuOpeningModeTest : public ViewerTest, public ::testing::WithParamInterface<MenuOpenCase> {};

// Where the black mark of the page's top-left corner lands after the turn.
void ExpectTurned(const Bitmap& b, int turn, int width, int height)
{
    if (turn == 0) {
        ASSERT_EQ(b.Width(), width);
        EXPECT_EQ(b.PixelColor(0, 0), RGBQuad{});
        return;
    }
    // The caller passes the unturned size, so a quarter turn swaps it: 40 x 30 must come out 30
    // wide and 40 high. The mark at (0, 0) then lies at (0, 39) after a counter-clockwise turn and
    // at (29, 0) after a clockwise one.
    ASSERT_EQ(b.Width(), height);
    ASSERT_EQ(b.Height(), width);
    if (turn == 1)
        EXPECT_EQ(b.PixelColor(0, width - 1), RGBQuad{});
    else
        EXPECT_EQ(b.PixelColor(height - 1, 0), RGBQuad{});
}

TEST_P(MenuOpeningModeTest, ShowsPageOneInTheModesSlot)
{
    const MenuOpenCase& c = GetParam();
    // Must be written before CreateForms, as the form takes its display mode from the settings at
    // the start.
    WriteSettings(std::string("[Folivant]\nDisplayMode=") + c.mode + "\nMoveAlm=1\nCaptionDispSet=0\n");
    const std::string page1 = MakeScore("Etude", 2);
    CreateForms();
    OpenScore(page1);
    // The streamed errors[0] is evaluated only when the assertion fails, and then the list has at
    // least one entry.
    ASSERT_TRUE(services.errors.empty()) << services.errors[0];

    Image* shown = c.slot == 1 ? Form1->Image1 : Form1->Image2;
    Panel* label = c.slot == 1 ? Form1->Panel3 : Form1->Panel7;
    EXPECT_EQ(PageShown(shown->Picture()->Bitmap()), 1);
    ExpectTurned(shown->Picture()->Bitmap(), c.turn, 40, 30);
    EXPECT_EQ(label->Caption(), "Page #1");
    if (c.slot == 2) {
        EXPECT_TRUE(Form1->Image1->Picture()->Bitmap().Empty());
        EXPECT_EQ(Form1->Panel3->Caption(), "");
    }
    // The menu opening probes page 2 in every mode.
    EXPECT_EQ(Form1->HasSecondPage, 1);
    EXPECT_EQ(Form1->FirstPageFile, WorkDir() + "ETUDE.BMP");
}

INSTANTIATE_TEST_SUITE_P(Modes, MenuOpeningModeTest,
                         ::testing::Values(MenuOpenCase{"1", 1, 0}, MenuOpenCase{"2", 2, 0},
                                           MenuOpenCase{"3", 2, 0}, MenuOpenCase{"4", 2, 1},
                                           MenuOpenCase{"5", 2, 3}),
                         [](const ::testing::TestParamInfo<MenuOpenCase>& test) {
                             return std::string("Mode") + test.param.mode;
                         });

// ---------------------------------------------------------------------------------------------
// The command-line opening, by DisplayMode

struct CommandLineCase {
    const char* mode;
    int slot;              // 1 left (and page 2 right), 2 right
    int turn;
    // Differs from the menu opening: 1 is expected only where two pages are shown, though the
    // score has two pages in every case.
    int hasSecondPage;
};

void PrintTo(const CommandLineCase& c, std::ostream* os) { *os << '"' << c.mode << '"'; }

class CommandLineOpeningTest : public ViewerTest, public ::testing::WithParamInterface<CommandLineCase> {};

TEST_P(CommandLineOpeningTest, OpensByTheSavedMode)
{
    const CommandLineCase& c = GetParam();
    WriteSettings(std::string("[Folivant]\nDisplayMode=") + c.mode + "\nMoveAlm=1\nCaptionDispSet=0\n");
    const std::string page1 = MakeScore("Etude", 2);
    // Only page 1 is made read-only; its copy must be writable all the same, so the walk over the
    // copies has to run on this path too.
    MakeReadOnly(page1);
    CreateForms(page1);
    ASSERT_TRUE(services.errors.empty()) << services.errors[0];

    EXPECT_EQ(Form1->ScoreLoaded, 1);
    EXPECT_TRUE(Form1->mnuDispMethod->Enabled() && Form1->mnuViewMin->Enabled());
    EXPECT_EQ(Form1->Caption(), "폴리반(Folivant)...ETUDE");
    EXPECT_EQ(Form1->TempName, "ETUDE");
    EXPECT_EQ(EntryNames(WorkDir()), (std::set<std::string>{"Etude.BMP", "Etude1.BMP"}));
    EXPECT_EQ(Form1->HasSecondPage, c.hasSecondPage);

    const Bitmap& left = Form1->Image1->Picture()->Bitmap();
    const Bitmap& right = Form1->Image2->Picture()->Bitmap();
    EXPECT_EQ(Form1->FirstPageFile, WorkDir() + "ETUDE.BMP");
    EXPECT_TRUE(Writable(WorkDir() + "Etude.BMP"));
    if (c.slot == 1) {
        EXPECT_EQ(PageShown(left), 1);
        EXPECT_EQ(PageShown(right), 2);
        EXPECT_EQ(Form1->Panel3->Caption(), "Page #1");
        EXPECT_EQ(Form1->Panel7->Caption(), "Page #2");
    } else {
        EXPECT_TRUE(left.Empty());
        EXPECT_EQ(PageShown(right), 1);
        ExpectTurned(right, c.turn, 40, 30);
        EXPECT_EQ(Form1->Panel7->Caption(), "Page #1");
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, CommandLineOpeningTest,
                         ::testing::Values(CommandLineCase{"0", 1, 0, 1}, CommandLineCase{"1", 1, 0, 1},
                                           CommandLineCase{"2", 2, 0, 0}, CommandLineCase{"3", 2, 0, 0},
                                           CommandLineCase{"4", 2, 1, 0}, CommandLineCase{"5", 2, 3, 0},
                                           // A saved mode that names none is taken as two pages:
                                           // the score is shown all the same.
                                           CommandLineCase{"ERROR", 1, 0, 1}, CommandLineCase{"7", 1, 0, 1},
                                           CommandLineCase{"", 1, 0, 1}),
                         [](const ::testing::TestParamInfo<CommandLineCase>& test) {
                             return std::string("Mode") + test.param.mode;
                         });

TEST_F(ViewerTest, CommandLineScoreWithoutPageOneIsReportedAndTheWindowIsMade)
{
    // Neither the folder nor the file exists. The opening runs while the form is made, so its
    // failures must be reported without stopping the form's creation.
    CreateForms(ScoresDir() + "nowhere/Lost.BMP");
    ASSERT_NE(Form1, nullptr);
    ASSERT_EQ(services.messages.size(), 1u);
    EXPECT_EQ(services.messages[0].text, "작업파일 복사를 실패했습니다.");
    ASSERT_EQ(services.errors.size(), 1u);
    EXPECT_EQ(services.errors[0], "Cannot open file " + WorkDir() + "LOST.BMP");
    EXPECT_EQ(Form1->WorkDir, WorkDir());   // set before the opening
}

// ---------------------------------------------------------------------------------------------
// Re-copying the work folder

TEST_F(ViewerTest, FileDeleteAndFileCopyRestoreFreshCopiesAndSwitchAutoScaleOff)
{
    const std::string page1 = MakeScore("Etude", 2);
    MakeReadOnly(page1);
    CreateForms();
    OpenScore(page1);
    WritePage(WorkDir() + "Etude.BMP", 7);   // as the resizing tool would
    WriteFileBytes(WorkDir() + "Other.BMP", {1});

    // The score is still open, so its name selects what is removed: both Etude copies go and
    // Other.BMP stays.
    Application->Guard([] { Form1->FileDelete(); });
    EXPECT_EQ(EntryNames(WorkDir()), (std::set<std::string>{"Other.BMP"}));

    // Put into the opposite state on purpose, so the checks below show that FileCopy enables both
    // items and shows the picture again.
    Form1->mnuScale->SetEnabled(false);
    Form1->mnuImgResizing->SetEnabled(false);
    Form1->Image1->Hide();
    Application->Guard([] { Form1->FileCopy(); });
    EXPECT_EQ(EntryNames(WorkDir()), (std::set<std::string>{"Etude.BMP", "Etude1.BMP", "Other.BMP"}));
    EXPECT_EQ(PageShown(LoadBitmap(WorkDir() + "Etude.BMP")), 1);
    // The source page is read-only and a copy starts out the same, so FileCopy must clear that
    // state itself.
    EXPECT_TRUE(Writable(WorkDir() + "Etude.BMP"));
    EXPECT_FALSE(Form1->mnuScale->Checked());
    EXPECT_TRUE(Form1->mnuScale->Enabled());
    EXPECT_TRUE(Form1->mnuImgResizing->Enabled());
    EXPECT_TRUE(Form1->Image1->Visible() && Form1->Image2->Visible());
    EXPECT_TRUE(services.messages.empty());
}

// A name too short for its extension cut builds a first-page path outside the work folder; the
// attribute walk leaves such a file alone.
TEST_F(ViewerTest, AttributeWalkStaysInsideTheWorkFolder)
{
    // Cutting a four-character extension from a three-character name also takes the folder's
    // separator: Work/x.b loses four characters and leaves Work, and adding .BMP gives Work.BMP
    // beside the folder. This file stands at that path, read-only, so a walk that went there would
    // make it writable.
    const std::string outside = Home() + "Work.BMP";
    WritePage(outside, 1);
    MakeReadOnly(outside);
    const std::string dir = ScoresDir() + "short/";
    fs::create_directories(dir);
    WritePage(dir + "x.bmp", 1);
    CreateForms();
    OpenScore(dir + "x.b");
    EXPECT_FALSE(Writable(outside));
}
