// Start-up, the settings file and shut-down of the main window, and its designed state.
#include "support/ViewerFixture.h"

#include "image/Exception.h"
#include "core/Files.h"

#include <filesystem>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Checks the size rounding and the extension cut by themselves, then takes the main window through
// whole runs from start to exit. In most window tests the settings text is written or left absent,
// CreateForms turns it into a display mode, menu ticks and panel sizes, and DestroyForms writes it
// back and deletes the open score's work copies. Settings therefore have to be written before
// CreateForms and read back after DestroyForms. Message boxes and errors are recorded by the
// fixture's services, so tests can count them.
struct SizeCase {
    int width, hundredths, expected;
};

// The share is width times hundredths over 100, with ties going to the even neighbour: 1023 at 50
// is 511.5 and rises to 512, while 1025 at 50 is 512.5 and falls to 512. Rounding halves up would
// give 513 there.
TEST(ProportionalSizes, RoundHalfToEvenOnExactDecimals)
{
    // The 56 and 44 shares add up to the full width in these rows, 573 + 451 = 1024 and 477 + 375
    // = 852, so two panels sized this way leave no gap.
    const SizeCase cases[] = {
        {1023, 50, 512}, {1025, 50, 512}, {1021, 50, 510}, {1024, 50, 512},
        {1024, 56, 573}, {1024, 44, 451}, {852, 56, 477},  {852, 44, 375},
        {0, 56, 0},
    };
    for (const SizeCase& c : cases)
        EXPECT_EQ(ProportionalSize(c.width, c.hundredths), c.expected) << c.width << " x " << c.hundredths;
}

// In the centre mode 22 hundredths give the page panel's left edge and 56 its width; at 852 that
// is 187 and 477, the numbers the mode 3 start expects. The ties at 25 and 75 are worth keeping,
// because 0.22 has no exact binary form and a product in floating point could fall beside the
// half.
TEST(ProportionalSizes, CentreModeUsesHundredthsOfTheWidth)
{
    const SizeCase cases[] = {
        {852, 22, 187}, {852, 56, 477}, {1000, 22, 220}, {1000, 56, 560}, {1024, 22, 225}, {1024, 56, 573},
        {25, 22, 6},   // 5.5 goes to the even 6
        {75, 22, 16},  // 16.5 goes to the even 16
    };
    for (const SizeCase& c : cases)
        EXPECT_EQ(CentreModeSize(c.width, c.hundredths), c.expected) << c.width << " x " << c.hundredths;
}

// The cut keeps the first length minus four characters, whatever they are. "AB.BMP" with two
// blanks has length 8 and keeps "AB.B", where trimming first would have given "AB". Names of four
// characters or fewer leave nothing, and no dot is looked for.
TEST(CutLastFourTest, CutsExtensionFromTheUntrimmedLength)
{
    const std::pair<const char*, const char*> cases[] = {
        {"AB.BMP", "AB"},
        {"ABCD", ""},
        {"", ""},
        {"ABC", ""},
        {"/scores/SONATA.BMP", "/scores/SONATA"},
        {"AB.BMP  ", "AB.B"},   // trailing blanks are trimmed, but count for the cut
        {"소나타.bmp", "소나타"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CutLastFour(c.first), c.second) << '"' << c.first << '"';
}

// The pop-up menu as designed: depth, caption, shortcut text, enabled, checked.
struct MenuRow {
    // 0 for an item of the pop-up menu itself, one more for each submenu around it; Flatten counts
    // the same way.
    int depth;
    const char* name;
    const char* caption;
    // The text ShortCutToText gives, empty for an item without a shortcut.
    const char* shortcut;
    // The state right after a start with no settings file and no score open.
    bool enabled, checked;
};

// Rows stand in the order Flatten visits the menu, each parent directly before its children. They
// are compared by position, so a new menu item needs its row at the matching place or every later
// row fails. Captions are compared exactly, including the blank at the end of the caption bar's.
const MenuRow kDesignedMenu[] = {
    {0, "mnuFileLoad", "파일 열기", "Ctrl+F", true, false},
    {0, "mnuDispMethod", "표시 방법", "", false, false},
    {1, "mnuSinglePage", "한 페이지 표시", "", true, false},
    {2, "mnuDispCCW", "눕혀 보기 (CW)", "Ins", true, false},
    {2, "mnuDispCW", "눕혀 보기 (CCW)", "Shift+Ins", true, false},
    {2, "N13", "-", "", true, false},
    {2, "mnuDispLeft", "화면 좌측", "Ctrl+L", true, false},
    {2, "mnuDispRight", "화면 우측", "Ctrl+R", true, false},
    {2, "mnuDispCenter", "화면 중앙", "Ctrl+C", true, false},
    {1, "mnuDualPage", "두 페이지 표시", "Ctrl+B", true, true},
    {0, "mnuSetEnviron", "옵션", "", true, false},
    {1, "mnuCaption", "캡션 바 ", "Ctrl+T", true, true},
    {1, "mnuScale", "자동 크기 조정", "Ctrl+A", false, false},
    {1, "mnuKeepRatio", "비율 유지", "", true, false},
    {1, "mnuCoda", "Coda/Segno 페이지 설정", "", false, false},
    {1, "mnuWarn", "경고음", "Ctrl+W", true, false},
    {1, "mnuPedalKeys", "페달과 키 설정", "", true, false},
    {0, "N1", "-", "", true, false},
    {0, "mnuImgResizing", "이미지 크기 조정", "", false, false},
    {0, "N5", "-", "", true, false},
    {0, "mnuMusic", "음악 듣기", "Ctrl+P", false, false},
    {0, "N2", "-", "", true, false},
    {0, "mnuViewNormal", "이전 크기", "Ctrl+N", false, false},
    {0, "mnuViewMax", "최대화", "Ctrl+M", false, false},
    {0, "mnuViewMin", "최소화", "Ctrl+S", false, false},
    {0, "N3", "-", "", true, false},
    {0, "mnuHelp", "도움말", "", true, false},
    {1, "mnuManual", "사용법", "F1", true, false},
    {1, "mnuTALVOR", "TALVOR 정보", "F2", true, false},
    {1, "MnuAbout", "About", "F3", true, false},
    {0, "N4", "-", "", true, false},
    {0, "mnuExit", "종료", "Ctrl+X", true, false},
};

// Walks the tree depth first and appends to the caller's list without clearing it. The recursion
// ends at items that have no children.
void Flatten(MenuItem* parent, int depth, std::vector<std::pair<int, MenuItem*>>& out)
{
    for (int i = 0; i < parent->Count(); ++i) {
        out.push_back({depth, parent->Items(i)});
        Flatten(parent->Items(i), depth + 1, out);
    }
}

}   // namespace

// Reads the window as created, before any score is opened: first the menu against its table, then
// the two page slots, which share every property except their side.
TEST_F(ViewerTest, DesignedWindowMenuAndSlots)
{
    CreateForms();
    EXPECT_EQ(Form1->Caption(), "폴리반(Folivant)");
    EXPECT_EQ(Form1->Color(), clWhite);
    EXPECT_EQ(Form1->WindowState(), TWindowState::wsMaximized);

    std::vector<std::pair<int, MenuItem*>> items;
    Flatten(Form1->PopupMenu1->Items(), 0, items);
    // Must stop the test on a mismatch, since the loop below uses the item's index to read the
    // table and would run past its end if the menu were longer.
    ASSERT_EQ(items.size(), std::size(kDesignedMenu));
    for (size_t i = 0; i < items.size(); ++i) {
        const MenuRow& row = kDesignedMenu[i];
        MenuItem* item = items[i].second;
        SCOPED_TRACE(row.name);
        EXPECT_EQ(items[i].first, row.depth);
        EXPECT_EQ(item->Name, row.name);
        EXPECT_EQ(item->Caption(), row.caption);
        EXPECT_EQ(ShortCutToText(item->ShortCut()), row.shortcut);
        EXPECT_EQ(item->Enabled(), row.enabled);
        EXPECT_EQ(item->Checked(), row.checked);
    }

    struct Slot {
        // The frame is the parent of the other four panels and of the picture.
        Panel *frame, *header, *bottom, *right, *left;
        Image* picture;
        TAlign align;
        int designWidth;
    };
    // The first slot docks to the left edge of the form and the second to the right; the remaining
    // expectations are the same for both.
    const Slot slots[] = {
        {Form1->Panel1, Form1->Panel3, Form1->Panel4, Form1->Panel5, Form1->Panel6, Form1->Image1, alLeft, 365},
        {Form1->Panel2, Form1->Panel7, Form1->Panel8, Form1->Panel9, Form1->Panel10, Form1->Image2, alRight, 408},
    };
    for (const Slot& s : slots) {
        SCOPED_TRACE(s.frame->Name);
        EXPECT_EQ(s.frame->Parent(), Form1);
        EXPECT_EQ(s.frame->Align(), s.align);
        EXPECT_EQ(s.frame->BorderStyle(), TBorderStyle::bsSingle);
        EXPECT_EQ(s.frame->BorderWidth(), 1);
        EXPECT_EQ(s.frame->Color(), clWhite);
        EXPECT_EQ(s.frame->Cursor(), crHandPoint);
        EXPECT_EQ(s.frame->PopupMenu(), Form1->PopupMenu1);

        EXPECT_EQ(s.header->Parent(), s.frame);
        EXPECT_EQ(s.header->Align(), alTop);
        EXPECT_EQ(s.header->Height(), 15);
        EXPECT_EQ(s.header->BevelOuter(), bvNone);
        EXPECT_EQ(s.header->Alignment(), taLeftJustify);
        EXPECT_EQ(s.header->Color(), clWhite);
        EXPECT_EQ(s.header->Font().Name, "Times New Roman");
        EXPECT_EQ(s.header->Font().Height, 11);
        EXPECT_EQ(s.header->Font().Color, clRed);
        EXPECT_EQ(s.header->Caption(), "");

        const std::pair<Panel*, TAlign> margins[] = {{s.bottom, alBottom}, {s.right, alRight}, {s.left, alLeft}};
        for (const auto& m : margins) {
            EXPECT_EQ(m.first->Parent(), s.frame);
            EXPECT_EQ(m.first->Align(), m.second);
            // A bottom-docked panel stretches across its frame, so its thickness is its height;
            // for the side margins it is the width.
            EXPECT_EQ(m.second == alBottom ? m.first->Height() : m.first->Width(), 15);
            EXPECT_EQ(m.first->Color(), clWhite);
            EXPECT_EQ(m.first->BevelOuter(), bvNone);
        }

        EXPECT_EQ(s.picture->Parent(), s.frame);
        // The picture takes whatever space the header and the three margins leave, and shows its
        // bitmap centred at its own size.
        EXPECT_EQ(s.picture->Align(), alClient);
        EXPECT_TRUE(s.picture->Center());
        EXPECT_FALSE(s.picture->Stretch());
        EXPECT_FALSE(s.picture->Enabled());
        EXPECT_EQ(s.picture->Cursor(), crHandPoint);
    }
    EXPECT_EQ(Form1->OpenDialog1->Filter, kScoreFilter);   // its texts: OpeningTest
    EXPECT_EQ(Form1->OpenDialog2->Filter,
              "MP3 file(*.mp3)|*.mp3|Wave file(*.wav)|*.wav|Real Audio file(*.ram)|*.ram|Midi file(*.mid)|*.mid");
}

// With no file at all each setting takes a built-in default. That differs from a file that lacks a
// key, which yields "ERROR" for it.
TEST_F(ViewerTest, FirstStartWithoutSettingsFileAndItsExit)
{
    CreateForms();
    EXPECT_EQ(Form1->DisplayMode, "0");
    // For both flags "0" means on: MoveAlm=1 leaves the warning sound unticked, and
    // CaptionDispSet=0 keeps the caption bar.
    EXPECT_EQ(Form1->MoveAlm, "1");
    EXPECT_EQ(Form1->CaptionDispSet, "0");
    EXPECT_TRUE(Form1->mnuDualPage->Checked());
    EXPECT_FALSE(Form1->mnuWarn->Checked());
    EXPECT_TRUE(Form1->mnuCaption->Checked());
    // WS_CAPTION consists of two bits, one of them WS_BORDER, so the masked style is compared with
    // the whole value; a test for non-zero would also pass for a window with just a border.
    EXPECT_EQ(Form1->GetWindowLong(GWL_STYLE) & WS_CAPTION, WS_CAPTION);
    EXPECT_TRUE(Form1->Panel1->Visible() && Form1->Panel2->Visible());
    EXPECT_TRUE(Form1->Image1->Visible() && Form1->Image2->Visible());
    const int w = Form1->ClientWidth();
    EXPECT_EQ(Form1->Panel1->Width(), ProportionalSize(w, 50));
    EXPECT_EQ(Form1->Panel2->Width(), ProportionalSize(w, 50));
    EXPECT_EQ(Form1->WorkDir, WorkDir());
    EXPECT_TRUE(services.messages.empty());
    EXPECT_TRUE(services.errors.empty());

    Click(Form1->mnuExit);
    DestroyForms();
    // The whole text is compared, so a run in which nothing was changed may add no other key or
    // section to the file.
    EXPECT_EQ(ReadSettings(), "[Folivant]\nDisplayMode=0\nMoveAlm=1\nCaptionDispSet=0\n");

    // The next start looks the same.
    CreateForms();
    EXPECT_TRUE(Form1->mnuDualPage->Checked());
    EXPECT_FALSE(Form1->mnuWarn->Checked());
    EXPECT_TRUE(Form1->mnuCaption->Checked());
    EXPECT_EQ(Form1->GetWindowLong(GWL_STYLE) & WS_CAPTION, WS_CAPTION);
}

// One start per saved display mode; W is the designed client width 852.
struct ModeCase {
    const char* value;
    const char* taken;     // the mode the program takes it as, and writes back
    const char* checked;   // item name
    // A frame and its picture are shown or hidden together in every case of the table.
    bool image1, image2, panel1, panel2;
    TAlign panel2Align;
    // Widths are checked for hidden panels too: mode 1 hides Panel2 and still expects it at 375.
    int panel1Width, panel2Width, panel2Left;   // -1: not checked
};

// Names the case in test listings (instead of the struct's raw bytes).
void PrintTo(const ModeCase& c, std::ostream* os) { *os << '"' << c.value << '"'; }

class StartupModeTest : public ViewerTest, public ::testing::WithParamInterface<ModeCase> {};

// Runs once per row of the table below: start on the saved value, compare menu ticks and layout,
// then exit and look at what was written back.
TEST_P(StartupModeTest, AppliesTheSavedDisplayMode)
{
    const ModeCase& c = GetParam();
    WriteSettings(std::string("[Folivant]\nDisplayMode=") + c.value + "\nMoveAlm=1\nCaptionDispSet=0\n");
    CreateForms();
    // Every width and position in the table is worked out for 852, so with another client width
    // the checks below would mean nothing.
    ASSERT_EQ(Form1->ClientWidth(), 852);

    // Comparing each tick with the expected name proves two things at once: the right item is
    // ticked and the other five are not.
    for (MenuItem* item : {Form1->mnuDualPage, Form1->mnuDispLeft, Form1->mnuDispRight, Form1->mnuDispCenter,
                           Form1->mnuDispCW, Form1->mnuDispCCW})
        EXPECT_EQ(item->Checked(), item->Name == c.checked) << item->Name;
    EXPECT_EQ(Form1->Image1->Visible(), c.image1);
    EXPECT_EQ(Form1->Image2->Visible(), c.image2);
    EXPECT_EQ(Form1->Panel1->Visible(), c.panel1);
    EXPECT_EQ(Form1->Panel2->Visible(), c.panel2);
    EXPECT_EQ(Form1->Panel2->Align(), c.panel2Align);
    EXPECT_EQ(Form1->Panel1->Width(), c.panel1Width);
    EXPECT_EQ(Form1->Panel2->Width(), c.panel2Width);
    // Only the centre mode gives a position. Its panel has alNone, so docking sets neither its
    // place nor its height and both have to be checked.
    if (c.panel2Left >= 0) {
        EXPECT_EQ(Form1->Panel2->Left(), c.panel2Left);
        EXPECT_EQ(Form1->Panel2->Height(), Form1->ClientHeight());
    }
    EXPECT_EQ(Form1->DisplayMode, c.taken);

    // The file gets the mode in use, not the text that was read: a start on "7" leaves
    // DisplayMode=0 behind.
    DestroyForms();
    EXPECT_NE(ReadSettings().find(std::string("DisplayMode=") + c.taken + "\n"), std::string::npos);
}

// At 852 half the width is 426, 56 hundredths are 477.12 and so 477, 44 hundredths are 374.88 and
// so 375, and the centre's left edge is 187.44 and so 187. In the rotated modes 365 is Panel1's
// designed width, left as it was.
INSTANTIATE_TEST_SUITE_P(
    SettingsValues, StartupModeTest,
    ::testing::Values(ModeCase{"0", "0", "mnuDualPage", true, true, true, true, alRight, 426, 426, -1},
                      ModeCase{"1", "1", "mnuDispLeft", true, false, true, false, alRight, 477, 375, -1},
                      ModeCase{"2", "2", "mnuDispRight", false, true, false, true, alRight, 375, 477, -1},
                      ModeCase{"3", "3", "mnuDispCenter", false, true, false, true, alNone, 375, 477, 187},
                      // Rotated modes fill the client area and set no width.
                      ModeCase{"4", "4", "mnuDispCW", false, true, false, true, alClient, 365, 852, -1},
                      ModeCase{"5", "5", "mnuDispCCW", false, true, false, true, alClient, 365, 852, -1},
                      // Values naming no mode are taken as the two-page mode.
                      ModeCase{"ERROR", "0", "mnuDualPage", true, true, true, true, alRight, 426, 426, -1},
                      ModeCase{"7", "0", "mnuDualPage", true, true, true, true, alRight, 426, 426, -1},
                      ModeCase{"", "0", "mnuDualPage", true, true, true, true, alRight, 426, 426, -1}),
    [](const ::testing::TestParamInfo<ModeCase>& test) {
        // googletest accepts only non-empty names of letters, digits and underscores here, so the
        // empty value gets a word of its own. A new value with other characters would need to be
        // mapped too.
        std::string v = test.param.value;
        return v.empty() ? std::string("Empty") : "Value" + v;
    });

// A key missing from an existing file is read as the text "ERROR", which is not "0" and so leaves
// the warning sound off. At exit that text is saved like any other value, and being a new key it
// goes after those already in the section.
TEST_F(ViewerTest, SettingsWithoutAKeyReadErrorAndWriteItBack)
{
    WriteSettings("[Folivant]\nDisplayMode=0\nCaptionDispSet=0\n");
    CreateForms();
    EXPECT_EQ(Form1->MoveAlm, "ERROR");
    EXPECT_FALSE(Form1->mnuWarn->Checked());
    EXPECT_TRUE(Form1->mnuCaption->Checked());
    DestroyForms();
    EXPECT_EQ(ReadSettings(), "[Folivant]\nDisplayMode=0\nCaptionDispSet=0\nMoveAlm=ERROR\n");
}

TEST_F(ViewerTest, SavedBeepAndHiddenCaptionBar)
{
    WriteSettings("[Folivant]\nDisplayMode=0\nMoveAlm=0\nCaptionDispSet=1\n");
    CreateForms();
    EXPECT_TRUE(Form1->mnuWarn->Checked());
    EXPECT_FALSE(Form1->mnuCaption->Checked());
    // Hiding the caption bar clears one of the two WS_CAPTION bits and keeps the border.
    EXPECT_EQ(Form1->GetWindowLong(GWL_STYLE) & WS_CAPTION, WS_BORDER);
    DestroyForms();
    EXPECT_EQ(ReadSettings(), "[Folivant]\nDisplayMode=0\nMoveAlm=0\nCaptionDispSet=1\n");
}

TEST_F(ViewerTest, MalformedSettingsFileStartsWithoutError)
{
    // The length is given because the text holds a zero byte, at which a plain C string would end.
    // The 40 bytes stop right after the last DisplayMode, so the file ends in a line with neither
    // a value nor a newline.
    WriteSettings(std::string("\x01\xff[Fol\0ivant\n=junk\n[Folivant\nDisplayMode\n", 40));
    CreateForms();
    EXPECT_TRUE(services.errors.empty());
    // "ERROR" names no display mode and becomes "0", whereas the two flags keep the text as it was
    // read.
    EXPECT_EQ(Form1->DisplayMode, "0");
    EXPECT_EQ(Form1->MoveAlm, "ERROR");
    EXPECT_EQ(Form1->CaptionDispSet, "ERROR");
    EXPECT_TRUE(Form1->mnuDualPage->Checked());
    EXPECT_TRUE(Form1->Panel1->Visible() && Form1->Panel2->Visible());
    EXPECT_FALSE(Form1->mnuWarn->Checked());
    // Any value but "0" takes the caption bar away.
    EXPECT_FALSE(Form1->mnuCaption->Checked());
    DestroyForms();
    // Only a complete section is looked for, because this test makes no claim about what becomes
    // of the damaged lines around it.
    const std::string text = ReadSettings();
    EXPECT_NE(text.find("[Folivant]\nDisplayMode=0\nMoveAlm=ERROR\nCaptionDispSet=ERROR\n"), std::string::npos)
        << text;
}

TEST_F(ViewerTest, ExitDeletesTheOpenScoresCopiesOnly)
{
    const std::string page1 = MakeScore("Etude", 2);
    CreateForms();
    OpenScore(page1);
    const std::string work = WorkDir();
    // The copy has to be there before the exit, or its absence afterwards would prove nothing.
    ASSERT_TRUE(FileExists(work + "Etude.BMP"));
    // A file that belongs to no open score; clearing the whole work folder would take it along.
    WriteFileBytes(work + "OTHER.BMP", {1, 2, 3});
    Click(Form1->mnuExit);
    DestroyForms();
    EXPECT_FALSE(FileExists(work + "Etude.BMP"));
    // The second page's copy: the first page has no number, so page 2 ends in 1.
    EXPECT_FALSE(FileExists(work + "Etude1.BMP"));
    EXPECT_TRUE(FileExists(work + "OTHER.BMP"));
    EXPECT_TRUE(services.messages.empty());
    EXPECT_EQ(ReadSettings(), "[Folivant]\nDisplayMode=0\nMoveAlm=1\nCaptionDispSet=0\n");
}

// The file is there before the start, so this covers both ends of a run: neither starting nor
// exiting without a score may empty the work folder.
TEST_F(ViewerTest, ExitWithoutAScoreDeletesNothing)
{
    WriteFileBytes(WorkDir() + "LEFTOVER.BMP", {1});
    CreateForms();
    DestroyForms();
    EXPECT_TRUE(FileExists(WorkDir() + "LEFTOVER.BMP"));
}

// A deletion that fails must not cut the exit short: the user gets one message, and the settings
// are written all the same.
TEST_F(ViewerTest, FailedDeletionAtExitIsReportedAndSettingsAreStillWritten)
{
    const std::string page1 = MakeScore("Etude", 1);
    CreateForms();
    OpenScore(page1);
    // The work folder is gone and a file stands in its place: the deletion cannot run.
    fs::remove_all(WorkRoot());
    WriteFileBytes(Home() + "Work", {0});
    // Drops whatever opening the score recorded, so the count below belongs to the exit alone.
    services.messages.clear();
    DestroyForms();
    ASSERT_EQ(services.messages.size(), 1u);
    EXPECT_EQ(services.messages[0].text, "임시파일 삭제를 실패했습니다.");
    EXPECT_EQ(services.messages[0].flags, MB_OK);
    EXPECT_EQ(ReadSettings(), "[Folivant]\nDisplayMode=0\nMoveAlm=1\nCaptionDispSet=0\n");
}

TEST_F(ViewerTest, UnwritableSettingsFileIsReportedOnce)
{
    const std::string missing = Home() + "missing/";
    // Has to come before CreateForms so that the whole run uses the absent folder; the final 1
    // lets setenv replace a value that is already set.
    setenv("FOLIVANT_HOME", missing.c_str(), 1);
    CreateForms();
    DestroyForms();
    // The count covers start and exit together: reading from the absent folder reports nothing,
    // and the failed write reports once.
    ASSERT_EQ(services.errors.size(), 1u);
    EXPECT_EQ(services.errors[0], UnableToWriteMessage(missing + "Folivant.ini"));
    // The failed write must not have created the folder on its way.
    EXPECT_FALSE(fs::exists(missing));
}
