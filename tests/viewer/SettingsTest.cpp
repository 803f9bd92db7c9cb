// The settings file: real-looking Folivant.ini files read and written back, the [PedalKeys]
// section with its bad entries, and the key names it is written in.
#include "viewer/ModelFixture.h"

#include "core/IniFile.h"

#include <string>
#include <vector>

namespace {

// Runs settings files through the program and compares the result with expected values and exact
// text. The viewer cases follow one path: a file is put in place, Start reads it, commands change
// the state, Stop writes it back, and the fixture's ReadSettings returns the text to compare. The
// pedal cases without a viewer call ReadPedalSettings and WritePedalSettings on an IniFile in a
// temporary folder. The last cases check what those entries rest on: parsing and spelling single
// keys, splitting lists at commas, and the menu's own keys, which a pedal entry may not take.
class SettingsTest : public ModelTest {};

// What start-up makes of a file and what the exit writes back, untouched in between.
TEST_F(SettingsTest, FilesReadAndWrittenBack)
{
    // Two flags are stored inverted: MoveAlm=0 means the beep is on, and CaptionDispSet=0 means
    // the caption bar is shown. The written text is compared as a whole, so the order of keys and
    // sections counts as well as the values.
    struct Case {
        const char* name;
        const char* file;   // nullptr: no settings file
        DisplayMode mode;
        bool beep, captionBar;
        const char* written;
    };
    // Missing keys are added at the end of their own section: in the last row DisplayMode and
    // CaptionDispSet land after KeepRatio=1 and before [PedalKeys], while MoveAlm keeps its place.
    // In the damaged file "[Folivant" lacks its bracket and does not count as the section, so the
    // junk stays and a new [Folivant] follows it. CaptionDispSet=x is not 0, so the bar is hidden
    // and the value is written back as 1.
    const Case cases[] = {
        {"first start, no file", nullptr, DisplayMode::TwoPages, false, true,
         "[Folivant]\nDisplayMode=0\nMoveAlm=1\nCaptionDispSet=0\n"},
        {"beep on, caption bar hidden, centred", "[Folivant]\nDisplayMode=3\nMoveAlm=0\nCaptionDispSet=1\n",
         DisplayMode::Centre, true, false, "[Folivant]\nDisplayMode=3\nMoveAlm=0\nCaptionDispSet=1\n"},
        {"a value naming no mode is two pages", "[Folivant]\nDisplayMode=7\nMoveAlm=1\nCaptionDispSet=0\n",
         DisplayMode::TwoPages, false, true, "[Folivant]\nDisplayMode=0\nMoveAlm=1\nCaptionDispSet=0\n"},
        {"ERROR and empty values", "[Folivant]\nDisplayMode=ERROR\nMoveAlm=\nCaptionDispSet=x\n",
         DisplayMode::TwoPages, false, false, "[Folivant]\nDisplayMode=0\nMoveAlm=1\nCaptionDispSet=1\n"},
        // Missing keys take the designed defaults and are written so, never as "ERROR".
        {"keys missing", "[Folivant]\nDisplayMode=5\n", DisplayMode::TurnedCW, false, true,
         "[Folivant]\nDisplayMode=5\nMoveAlm=1\nCaptionDispSet=0\n"},
        {"damaged file", "\x01\xff[Fol\nivant\n=junk\n[Folivant\nDisplayMode\n", DisplayMode::TwoPages, false, true,
         "\x01\xff[Fol\nivant\n=junk\n[Folivant\nDisplayMode\n[Folivant]\nDisplayMode=0\nMoveAlm=1\nCaptionDispSet=0\n"},
        {"other sections and comments stay", "; mine\n[Other]\na=b\n[Folivant]\nMoveAlm=0\nKeepRatio=1\n[PedalKeys]\nKeepFocus=0\n",
         DisplayMode::TwoPages, true, true,
         "; mine\n[Other]\na=b\n[Folivant]\nMoveAlm=0\nKeepRatio=1\nDisplayMode=0\nCaptionDispSet=0\n[PedalKeys]\n"
         "KeepFocus=0\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The exit of the previous case leaves a file behind. A case without a file would read
        // that one if it were not removed, wherever the case stands in the table.
        std::remove((Home() + "Folivant.ini").c_str());
        if (c.file)
            WriteSettings(c.file);
        // The file must be in place before this call, since the settings are read at start-up.
        Start();
        EXPECT_EQ(viewer->Mode(), c.mode);
        EXPECT_EQ(viewer->Checked(Command::WarningBeep), c.beep);
        EXPECT_EQ(viewer->CaptionBarShown(), c.captionBar);
        // The menu's check mark and the bar itself are asked separately, because they must agree.
        EXPECT_EQ(viewer->Checked(Command::CaptionBar), c.captionBar);
        EXPECT_EQ(viewer->Layout().leftShown, ShowsLeftSlot(c.mode));
        // The file is written at the exit, so the text can be compared only after this.
        Stop();
        EXPECT_EQ(ReadSettings(), c.written);
        // Bad values and even the damaged file are repaired silently, with no error reported to
        // the user.
        EXPECT_TRUE(errors.empty());
    }
}

// The options the menu changes are written at the exit; the mode only when it was chosen with a
// score open, or a score was opened in it.
TEST_F(SettingsTest, ChangesReachTheFile)
{
    Start();
    Apply(viewer->ToggleWarningBeep());
    Apply(viewer->ToggleCaptionBar());
    Mode(DisplayMode::Left);   // no score: not kept
    EXPECT_TRUE(viewer->Checked(Command::WarningBeep));
    EXPECT_FALSE(viewer->CaptionBarShown());
    Stop();
    // The mode stays 0 although the viewer was in the Left mode at the exit, while both toggles
    // are kept. MoveAlm=0 is the beep switched on, CaptionDispSet=1 the bar switched off.
    EXPECT_EQ(ReadSettings(), "[Folivant]\nDisplayMode=0\nMoveAlm=0\nCaptionDispSet=1\n");

    // This run starts from the file just written. The toggles are not repeated, so finding
    // MoveAlm=0 and CaptionDispSet=1 again at its end shows that they were read as well as
    // written.
    Start();
    Mode(DisplayMode::Right);
    Open(MakeScore("ETUDE", 2));   // opened in the right mode: kept
    Stop();
    EXPECT_EQ(ReadSettings(), "[Folivant]\nDisplayMode=2\nMoveAlm=0\nCaptionDispSet=1\n");
    Start();
    EXPECT_EQ(viewer->Mode(), DisplayMode::Right);
    EXPECT_TRUE(viewer->Checked(Command::WarningBeep));
    EXPECT_FALSE(viewer->CaptionBarShown());
}

// A settings file that cannot be written is reported at the exit.
TEST_F(SettingsTest, UnwritableSettingsFileIsReported)
{
    Start();
    // Created after Start, so that start-up still finds no settings file and only the write at the
    // exit runs into the folder.
    std::filesystem::create_directory(Home() + "Folivant.ini");   // a folder where the file goes
    Stop();
    ASSERT_EQ(errors.size(), 1u);
    // Searching backwards from position 0 can match only at the very start, which makes this a
    // prefix test. The rest of the message is left open.
    EXPECT_EQ(errors[0].rfind("Unable to write to ", 0), 0u) << errors[0];
}

TEST(SettingEntries, PreparedPagesMBIsClamped)
{
    // Whole numbers are held between 16 and 4096, both included: 0 and -5 become 16, 9999999
    // becomes 4096. Text that is not entirely a number gives the default 256, so "12MB" is 256 and
    // not 12.
    const std::pair<const char*, int> cases[] = {{"", 256},     {"512", 512}, {"0", 16},      {"-5", 16},
                                                 {"9999999", 4096}, {"12MB", 256}, {"4096", 4096}, {"16", 16}};
    TempDir dir;
    for (const auto& [text, megabytes] : cases) {
        WriteText(dir.File("Folivant.ini"), std::string("[Folivant]\nPreparedPagesMB=") + text + "\n");
        EXPECT_EQ(ReadSettings(IniFile(dir.File("Folivant.ini"))).preparedPagesMB, megabytes) << text;
    }
}

// ---------------------------------------------------------------------------------------------
// The pedal's keys

std::vector<std::string> Entries(const PedalSettings& s)
{
    // One text per action, in the order of kPageActions: next page, previous page, first page,
    // Segno, Coda. The expected lists below rely on that order, and comparing the text also fixes
    // the order of the keys within an entry.
    std::vector<std::string> got;
    for (PageAction action : kPageActions)
        got.push_back(s.keys.EntryText(action));
    return got;
}

// Works on the file alone, without starting a viewer. The folder belongs to the fixture object, so
// each test gets its own and no entries carry over from one test to another.
class PedalSettingsTest : public ::testing::Test {
protected:
    std::string Path() const { return dir_.File("Folivant.ini"); }
    TempDir dir_;
};

// Bad entries never leave an action without a key: the bad part is skipped and reported, an
// action with nothing valid left keeps its standard keys.
TEST_F(PedalSettingsTest, BadEntriesAreSkippedAndReported)
{
    using R = SkippedKey::Reason;
    using A = PageAction;
    // The section text is placed under [PedalKeys]. Both options default to true here as they do
    // in PedalSettings, so a row names them only when it expects something else.
    struct Case {
        const char* name;
        const char* section;
        std::vector<std::string> entries;
        std::vector<SkippedKey> skipped;
        bool ignoreHeld = true, keepFocus = true;
    };
    const std::vector<std::string> standard = {"PgDown", "PgUp", "Home", "Left,Down", "Right,Up"};
    // Keys read from the file win over standard ones: NextPage=Right takes Right from CodaJump,
    // which keeps Up. Between two read entries the first wins, and the report names the action
    // that holds the key. NextPage=Home would leave FirstPage with nothing, so Home goes back to
    // it; NextPage then has no valid key left, returns to PgDown, and Home is reported as taken by
    // FirstPage.
    const Case cases[] = {
        {"empty section", "", standard, {}},
        {"a name that is no key", "NextPage=PgDown,Pedal\nFirstPage=Ctrl\n", standard,
         {{A::NextPage, "Pedal", R::UnknownName, {}}, {A::FirstPage, "Ctrl", R::UnknownName, {}}}},
        {"an empty entry keeps the standard keys", "FirstPage=\n", standard, {{A::FirstPage, "", R::EmptyEntry, {}}}},
        {"blanks, letter case, a key named twice", "nextpage = Space , pgdown,Space\n",
         {"Space,PgDown", "PgUp", "Home", "Left,Down", "Right,Up"}, {}},
        {"a read entry takes a key from a standard one", "NextPage=Right\n",
         {"Right", "PgUp", "Home", "Left,Down", "Up"}, {}},
        {"two entries name one key: the first keeps it", "NextPage=Right\nCodaJump=Right,Ctrl+Right\n",
         {"Right", "PgUp", "Home", "Left,Down", "Ctrl+Right"}, {{A::CodaJump, "Right", R::TakenByAction, A::NextPage}}},
        {"a menu command's key", "NextPage=Ctrl+F,Space\n", {"Space", "PgUp", "Home", "Left,Down", "Right,Up"},
         {{A::NextPage, "Ctrl+F", R::TakenByCommand, {}}}},
        {"an action whose keys all went elsewhere gets them back", "NextPage=Home\n",
         {"PgDown", "PgUp", "Home", "Left,Down", "Right,Up"},
         {{A::NextPage, "Home", R::TakenByAction, A::FirstPage}}},
        {"comma and plus keys", "NextPage=,,Ctrl++,Meta+Ctrl+Alt+Shift+F35\n",
         {",,Ctrl++,Meta+Ctrl+Alt+Shift+F35", "PgUp", "Home", "Left,Down", "Right,Up"}, {}},
        {"media keys of a page turner", "NextPage=Media Next\nPreviousPage=Media Previous\n",
         {"Media Next", "Media Previous", "Home", "Left,Down", "Right,Up"}, {}},
        {"options", "IgnoreHeldPedal=0\nKeepFocus=0\n", standard, {}, false, false},
        {"options that are no flag", "IgnoreHeldPedal=yes\nKeepFocus=\n", standard, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The file is written anew for each row, with another section in front, so the reader has
        // to find [PedalKeys] further down.
        WriteText(Path(), std::string("[Folivant]\nDisplayMode=0\n[PedalKeys]\n") + c.section);
        std::vector<SkippedKey> skipped;
        const PedalSettings s = ReadPedalSettings(IniFile(Path()), &skipped);
        EXPECT_EQ(Entries(s), c.entries);
        EXPECT_EQ(skipped, c.skipped);
        EXPECT_EQ(s.ignoreHeldPedal, c.ignoreHeld);
        EXPECT_EQ(s.keepFocus, c.keepFocus);
        // Holds for each row, whatever the entries say: an action without a key could not be
        // reached from the pedal.
        for (PageAction action : kPageActions)
            EXPECT_FALSE(s.keys.Keys(action).empty()) << PageActionEntry(action);
    }
    // No file at all: the defaults.
    EXPECT_TRUE(ReadPedalSettings(IniFile(dir_.File("absent.ini"))) == PedalSettings{});
}

// Every preset and both options survive a round trip, in the names a person reads and edits.
TEST_F(PedalSettingsTest, RoundTrip)
{
    for (const PedalKeyMap& keys : {PedalKeyMap::Standard(), PedalKeyMap::ArrowPedal(), PedalKeyMap::SpacePedal()}) {
        PedalSettings s;
        s.keys = keys;
        // Both options are set against their defaults. If the writer left them out, reading would
        // give true and the comparison below would fail.
        s.ignoreHeldPedal = false;
        s.keepFocus = false;
        // Resets the file to one without [PedalKeys], so that each preset is written into a new
        // section and not over the previous preset.
        WriteText(Path(), "[Folivant]\nDisplayMode=2\n");
        IniFile ini(Path());
        WritePedalSettings(ini, s);
        EXPECT_TRUE(ReadPedalSettings(ini) == s) << ReadText(Path());
        // The text before the new section must stay at the start of the file, unchanged.
        EXPECT_EQ(ReadText(Path()).rfind("[Folivant]\nDisplayMode=2\n", 0), 0u);
    }
    PedalSettings s;
    s.keys = PedalKeyMap::ArrowPedal();
    // Space is free in the arrow preset, so it joins Home and the entry becomes "Home,Space".
    s.keys.Assign({key::Space, 0}, PageAction::FirstPage);
    // The file still holds the last preset of the loop with both options at 0. Finding the new
    // entries and both options at 1 shows that old values are replaced.
    IniFile ini(Path());
    WritePedalSettings(ini, s);
    const std::string text = ReadText(Path());
    // The line end is part of the search, so "FirstPage=Home,Space" cannot be satisfied by a
    // longer entry that merely begins that way.
    for (const char* line : {"[PedalKeys]", "NextPage=PgDown,Right,Down", "PreviousPage=PgUp,Left,Up",
                             "FirstPage=Home,Space", "SegnoJump=Ctrl+Left,Ctrl+Down", "CodaJump=Ctrl+Right,Ctrl+Up",
                             "IgnoreHeldPedal=1", "KeepFocus=1"})
        EXPECT_NE(text.find(std::string(line) + "\n"), std::string::npos) << line << " in\n" << text;
}

// The viewer reads the section at start-up, tells what it skipped, and writes what the pedal
// dialog confirms; an action confirmed without keys gets its standard ones back.
TEST_F(SettingsTest, PedalSectionInTheViewer)
{
    // Two things are reported: the unknown name Nope and the empty PreviousPage. Space remains
    // valid for NextPage, and PreviousPage falls back to PgUp.
    WriteSettings("[Folivant]\nDisplayMode=0\n[PedalKeys]\nNextPage=Space,Nope\nPreviousPage=\n");
    Start();
    ASSERT_EQ(viewer->SkippedPedalKeys().size(), 2u);
    EXPECT_EQ(viewer->SkippedPedalKeys()[0].text, "Nope");
    Open(MakeScore("PEDAL", 4));
    Key(key::Space);
    EXPECT_EQ(Page(Slot::Left), 2);
    Key(key::PageUp);   // an empty entry keeps the standard key
    EXPECT_EQ(Page(Slot::Left), 1);

    // The edits are made on a local copy and reach the viewer through ApplyPedalSettings, which
    // also fills in the missing key.
    PedalSettings pedal = viewer->Pedal();
    pedal.keys = PedalKeyMap::ArrowPedal();
    pedal.keys.Remove({key::Home, 0});   // the first-page action left without a key
    Apply(viewer->ApplyPedalSettings(pedal));
    EXPECT_EQ(viewer->Pedal().keys.EntryText(PageAction::FirstPage), "Home");
    // Under the standard keys Right is a Coda jump. That it turns to page 2 shows the new map is
    // already in use, without a restart.
    Key(key::Right);
    EXPECT_EQ(Page(Slot::Left), 2);
    Apply(viewer->SetJumpText(JumpMark::Coda, "1"));
    // Ctrl+Right has a row of its own in the arrow preset, which goes before the row of the bare
    // Right key. Were it read as bare Right, the page would go forward.
    Key(key::Right, key::ControlModifier);   // Coda 1: back to pages 1 and 2
    EXPECT_EQ(Page(Slot::Left), 1);
    Stop();
    const std::string text = ReadSettings();
    EXPECT_NE(text.find("NextPage=PgDown,Right,Down\n"), std::string::npos) << text;
    EXPECT_NE(text.find("FirstPage=Home\n"), std::string::npos) << text;
}

// ---------------------------------------------------------------------------------------------
// Key names

TEST(KeyNames, ReadAndWrittenAsThePortableTextSpellsThem)
{
    // Modifiers are spelt in the fixed order Meta, Ctrl, Alt, Shift. Function keys have
    // consecutive codes, so F1 + 4 is F5, and printable keys use their character as code. The plus
    // sign is both separator and key: in "Ctrl++" the second one is the key.
    const std::pair<KeyChord, const char*> cases[] = {
        {{key::PageDown, 0}, "PgDown"},
        {{key::Left, key::ControlModifier}, "Ctrl+Left"},
        {{key::F1 + 4, key::MetaModifier | key::ControlModifier | key::AltModifier | key::ShiftModifier},
         "Meta+Ctrl+Alt+Shift+F5"},
        {{key::F35, 0}, "F35"},
        {{',', key::ControlModifier}, "Ctrl+,"},
        {{'+', key::ControlModifier}, "Ctrl++"},
        {{key::Space, 0}, "Space"},
        {{key::Return, 0}, "Return"},
        {{'A', key::ShiftModifier}, "Shift+A"},
        {{0x01000086, 0}, "Toggle Media Play/Pause"},
        {{key::Insert, key::ShiftModifier}, "Shift+Ins"},
    };
    // Each row is checked in both directions, so whatever is written to the file can be read again
    // as the same chord.
    for (const auto& [chord, text] : cases) {
        EXPECT_EQ(KeyChordText(chord), text);
        EXPECT_EQ(ParseKeyChord(text), chord) << text;
    }
    // Reading is more lenient than writing: blanks around the text and letter case do not matter.
    EXPECT_EQ(ParseKeyChord(" ctrl+pgdown "), (KeyChord{key::PageDown, key::ControlModifier}));
    EXPECT_EQ(ParseKeyChord("Enter"), (KeyChord{key::Return, 0}));   // the keypad's Enter is Return
    // A modifier needs a key after it, and F36 is one past the last function key, F35. One unknown
    // part makes the whole text fail, as in "Ctrl+Nope".
    for (const char* bad : {"", "Ctrl", "Ctrl+", "Shift+Ctrl", "Pedal", "F36", "Ctrl+Nope"})
        EXPECT_FALSE(ParseKeyChord(bad)) << bad;
    // A modifier key pressed alone has no text, which matches the parser refusing "Ctrl" by
    // itself.
    EXPECT_EQ(KeyChordText({key::Shift, 0}), "");
    // Every name of the table reads back as its own key.
    for (const KeyName& k : KeyNames())
        EXPECT_EQ(ParseKeyChord(k.name), (KeyChord{k.key == key::Enter ? key::Return : k.key, 0})) << k.name;
}

TEST(KeyNames, ListsSplitAndJoin)
{
    // A comma separates keys but can also be one. A comma standing where a key is due is the key:
    // "Ctrl+,,Right" is Ctrl+comma, a separator, then Right, and "Space,,,Ctrl+," holds a bare
    // comma between two separators. Names are not checked here, so "Pedal" passes through for the
    // reader to report later.
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {"PgDown,Right", {"PgDown", "Right"}},
        {" PgDown , Right ", {"PgDown", "Right"}},
        {",", {","}},
        {"Space,,,Ctrl+,", {"Space", ",", "Ctrl+,"}},
        {"Ctrl+,,Right", {"Ctrl+,", "Right"}},
        {"Ctrl++,Up", {"Ctrl++", "Up"}},
        {"Pedal,Up", {"Pedal", "Up"}},
        {"", {}},
        {"  ", {}},
    };
    for (const auto& [text, pieces] : cases)
        EXPECT_EQ(SplitKeyList(text), pieces) << '"' << text << '"';
    // Joining adds no quoting: the first comma is the key and the second the separator, which the
    // splitting rule above can tell apart.
    EXPECT_EQ(JoinKeyList({{',', 0}, {key::Space, 0}, {',', key::ControlModifier}}), ",,Space,Ctrl+,");
}

// The menu commands' keys, as the menu shows them.
TEST(CommandBindings, MenuKeys)
{
    const std::pair<Command, const char*> cases[] = {
        {Command::OpenScore, "Ctrl+F"},      {Command::TurnedCW, "Ins"},        {Command::TurnedCCW, "Shift+Ins"},
        {Command::LeftPage, "Ctrl+L"},       {Command::RightPage, "Ctrl+R"},    {Command::CentrePage, "Ctrl+C"},
        {Command::TwoPages, "Ctrl+B"},       {Command::CaptionBar, "Ctrl+T"},   {Command::AutoScale, "Ctrl+A"},
        {Command::WarningBeep, "Ctrl+W"},    {Command::Music, "Ctrl+P"},        {Command::WindowNormal, "Ctrl+N"},
        {Command::WindowMaximised, "Ctrl+M"}, {Command::WindowMinimised, "Ctrl+S"}, {Command::Manual, "F1"},
        {Command::MakerInfo, "F2"},          {Command::About, "F3"},            {Command::Exit, "Ctrl+X"},
        {Command::GoToPage, "Ctrl+G"},       {Command::NightMode, "Ctrl+I"},      {Command::MarginCrop, "Ctrl+E"},
        {Command::FullScreen, "F11"},
    };
    // Equal sizes make the table complete: a binding added to the program without a row here fails
    // the test.
    ASSERT_EQ(CommandBindings().size(), std::size(cases));
    for (const auto& [command, text] : cases) {
        const std::optional<KeyChord> chord = ParseKeyChord(text);
        // Has to stop the test, since the next line dereferences the optional.
        ASSERT_TRUE(chord) << text;
        EXPECT_EQ(CommandForKey(*chord), command) << text;
    }
}

}  // namespace
