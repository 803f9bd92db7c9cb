// The pedal and keys: the key-to-action table, its [PedalKeys] section, and the viewer driven
// through it.
#include "support/PageViewTest.h"

#include "core/IniFile.h"

#include <string>
#include <vector>

namespace {

// Tests three layers in turn: lookups and edits on a PedalKeyMap alone, PedalSettings written to
// and read from an ini file in a temporary folder, and key presses sent to a viewer that starts on
// a given [PedalKeys] section. Actions and key lists are compared as text, so a mismatch prints
// names such as NextPage or "PgDown,Right". The viewer tests write the settings before the forms
// are created, then press keys and compare the pages on show, the jump target and the recorded
// beeps.
constexpr uint16_t kSpace = 32, kBackspace = 8;

// Leaves Repeat at its default, so a press made with this state counts as a fresh one; the
// held-pedal test sets Repeat itself.
TShiftState Mods(bool shift, bool ctrl, bool alt = false)
{
    TShiftState s;
    s.Shift = shift;
    s.Ctrl = ctrl;
    s.Alt = alt;
    return s;
}

// A key without an action becomes "none", which is no action's entry name, so an absent action
// can't be mistaken for a real one.
std::string ActionName(std::optional<PageAction> action)
{
    return action ? PageActionEntry(*action) : "none";
}

// Lookup tries the key with its modifiers first and falls back to the bare key. In the arrow
// preset Ctrl+Left has its own entry and gives SegnoJump, while Shift+Ctrl+Right has none and
// gives what Right gives, NextPage. A key with neither entry, such as End in the standard table,
// gives no action.
TEST(PedalKeyMapTest, LookupsOfTheStandardKeysAndThePresets)
{
    using A = PageAction;
    struct Case {
        const char* preset;
        PedalKeyMap map;
        uint16_t key;
        TShiftState shift;
        std::optional<PageAction> expected;
    };
    const PedalKeyMap standard = PedalKeyMap::Standard(), arrows = PedalKeyMap::ArrowPedal(),
                      space = PedalKeyMap::SpacePedal();
    const Case cases[] = {
        {"standard", standard, VK_NEXT, {}, A::NextPage},
        {"standard", standard, VK_NEXT, Mods(true, true, true), A::NextPage},   // modifiers ignored
        {"standard", standard, VK_PRIOR, {}, A::PreviousPage},
        {"standard", standard, VK_HOME, Mods(true, false), A::FirstPage},
        {"standard", standard, VK_LEFT, {}, A::SegnoJump},
        {"standard", standard, VK_DOWN, {}, A::SegnoJump},
        {"standard", standard, VK_RIGHT, {}, A::CodaJump},
        {"standard", standard, VK_UP, Mods(false, true), A::CodaJump},
        {"standard", standard, VK_END, {}, std::nullopt},
        {"standard", standard, kSpace, {}, std::nullopt},
        {"arrows", arrows, VK_RIGHT, {}, A::NextPage},
        {"arrows", arrows, VK_DOWN, {}, A::NextPage},
        {"arrows", arrows, VK_LEFT, {}, A::PreviousPage},
        {"arrows", arrows, VK_UP, Mods(true, false), A::PreviousPage},
        {"arrows", arrows, VK_NEXT, {}, A::NextPage},
        {"arrows", arrows, VK_LEFT, Mods(false, true), A::SegnoJump},   // the exact entry first
        {"arrows", arrows, VK_DOWN, Mods(false, true), A::SegnoJump},
        {"arrows", arrows, VK_RIGHT, Mods(false, true), A::CodaJump},
        {"arrows", arrows, VK_RIGHT, Mods(true, true), A::NextPage},    // no entry: the bare key
        {"space", space, kSpace, {}, A::NextPage},
        {"space", space, kBackspace, {}, A::PreviousPage},
        {"space", space, VK_NEXT, {}, A::NextPage},
        {"space", space, VK_LEFT, {}, A::SegnoJump},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ActionName(c.map.Lookup(c.key, c.shift)), ActionName(c.expected))
            << c.preset << " key " << c.key << " shift " << c.shift.Shift << " ctrl " << c.shift.Ctrl;
}

// One map carries its state through the whole test, so the order of the steps matters. Assign
// returns the action that lost the key, or nothing when no other action held it.
TEST(PedalKeyMapTest, LearntKeysMoveFromTheActionThatHeldThem)
{
    PedalKeyMap map = PedalKeyMap::Standard();
    // Right was the Coda jump's: it moves, and the caller learns which action lost it.
    EXPECT_EQ(ActionName(map.Assign(VK_RIGHT, PageAction::NextPage)), "CodaJump");
    // A learnt key goes to the end of its action's list: PgDown stood there first, so the text is
    // "PgDown,Right". The Coda jump held "Right,Up" and is left with "Up".
    EXPECT_EQ(map.EntryText(PageAction::NextPage), "PgDown,Right");
    EXPECT_EQ(map.EntryText(PageAction::CodaJump), "Up");
    EXPECT_EQ(ActionName(map.Lookup(VK_RIGHT, {})), "NextPage");

    // A key learnt again for its own action is neither doubled nor reported as moved.
    EXPECT_EQ(ActionName(map.Assign(VK_RIGHT, PageAction::NextPage)), "none");
    EXPECT_EQ(map.EntryText(PageAction::NextPage), "PgDown,Right");

    // A new key with a modifier has its own place beside the bare key.
    EXPECT_EQ(ActionName(map.Assign(ShortCut(VK_RIGHT, scCtrl), PageAction::CodaJump)), "none");
    // The exact Ctrl+Right entry wins here; without it the lookup would fall back to the bare
    // Right and give NextPage.
    EXPECT_EQ(ActionName(map.Lookup(VK_RIGHT, Mods(false, true))), "CodaJump");
    EXPECT_EQ(ActionName(map.Lookup(VK_RIGHT, {})), "NextPage");

    // Remove needs only the key, not the action that holds it, and leaves that action's other keys
    // in place.
    map.Remove(VK_NEXT);
    EXPECT_EQ(map.EntryText(PageAction::NextPage), "Right");
    EXPECT_EQ(ActionName(map.Lookup(VK_NEXT, {})), "none");
}

class PedalSettingsTest : public ::testing::Test {
protected:
    std::string Path() const { return dir_.Str() + "/Folivant.ini"; }
    void Write(const std::string& text) const { WriteText(Path(), text); }
    std::string Text() const { return ReadText(Path()); }
    TempDir dir_;
};

// Both options are flipped away from their defaults, because an option that was never written
// would read back as its default and still compare equal.
TEST_F(PedalSettingsTest, RoundTripOfEveryPresetAndBothOptions)
{
    for (const PedalKeyMap& keys : {PedalKeyMap::Standard(), PedalKeyMap::ArrowPedal(), PedalKeyMap::SpacePedal()}) {
        PedalSettings s;
        s.keys = keys;
        s.ignoreHeldPedal = !s.ignoreHeldPedal;
        s.keepFocus = !s.keepFocus;
        // Another section is in the file before the write. It must still be there unchanged
        // afterwards, so Write may only touch its own entries.
        Write("[Folivant]\nDisplayMode=2\n");
        IniFile ini(Path());
        s.Write(ini);
        EXPECT_TRUE(PedalSettings::Read(ini) == s) << Text();
        EXPECT_NE(Text().find("[Folivant]\nDisplayMode=2\n"), std::string::npos) << Text();
    }
    // The names a person reads and edits.
    PedalSettings s;
    // The file still holds the space preset and the flipped options from the last pass of the
    // loop, so this write has to replace old entries and not just add new ones.
    s.keys = PedalKeyMap::ArrowPedal();
    s.keys.Assign(kSpace, PageAction::FirstPage);
    IniFile ini(Path());
    s.Write(ini);
    const std::string text = Text();
    // The newline added to each line pins its end: a list with one key too many, or an option with
    // a longer value, is not found.
    for (const char* line : {"[PedalKeys]", "NextPage=PgDown,Right,Down", "PreviousPage=PgUp,Left,Up",
                             "FirstPage=Home,Space", "SegnoJump=Ctrl+Left,Ctrl+Down",
                             "CodaJump=Ctrl+Right,Ctrl+Up", "IgnoreHeldPedal=0", "KeepFocus=1"})
        EXPECT_NE(text.find(std::string(line) + "\n"), std::string::npos) << line << " in\n" << text;
}

// A missing entry keeps its default keys, whereas an entry present but empty clears its action. An
// option changes only when its value is a flag, so "yes" and an empty value leave the default.
TEST_F(PedalSettingsTest, MissingAndUnreadableEntriesKeepTheirDefaults)
{
    struct Case {
        const char* name;
        // Null leaves out the [PedalKeys] header too, while an empty text writes the header with
        // nothing below it.
        const char* section;   // the lines after [PedalKeys]
        // The five entries as read, in action order, then the two options.
        std::vector<std::string> entries;
        bool ignoreHeld, keepFocus;
    };
    // The default lists, in the order of kPageActions. Cases that must change no key reuse them
    // whole.
    const std::vector<std::string> standard = {"PgDown", "PgUp", "Home", "Left,Down", "Right,Up"};
    // An entry that is read replaces its default list and wins its keys from default entries: with
    // NextPage=Right alone, the Coda jump's "Right,Up" shrinks to "Up". Between two read entries
    // the earlier one wins: CodaJump=Right,Ctrl+Right after NextPage=Right keeps only Ctrl+Right,
    // and its default Up is gone as well.
    const Case cases[] = {
        {"no section", nullptr, standard, false, true},
        {"empty section", "", standard, false, true},
        {"a name that is no key", "NextPage=PgDown,Pedal\nFirstPage=Ctrl\n", standard, false, true},
        {"a key with Meta", "NextPage=Meta+Right\n", standard, false, true},
        {"an empty entry clears the action", "FirstPage=\n", {"PgDown", "PgUp", "", "Left,Down", "Right,Up"}, false, true},
        {"blanks, letter case of entry names, a key named twice", "nextpage = Space , PgDown,Space\n",
         {"Space,PgDown", "PgUp", "Home", "Left,Down", "Right,Up"}, false, true},
        {"a read entry takes a key from a default one", "NextPage=Right\n",
         {"Right", "PgUp", "Home", "Left,Down", "Up"}, false, true},
        {"two entries name one key: the first keeps it", "NextPage=Right\nCodaJump=Right,Ctrl+Right\n",
         {"Right", "PgUp", "Home", "Left,Down", "Ctrl+Right"}, false, true},
        {"options", "IgnoreHeldPedal=1\nKeepFocus=0\n", standard, true, false},
        {"options that are no flag", "IgnoreHeldPedal=yes\nKeepFocus=\n", standard, false, true},
    };
    for (const Case& c : cases) {
        if (c.section)
            Write(std::string("[Folivant]\nDisplayMode=0\n[PedalKeys]\n") + c.section);
        else
            Write("[Folivant]\nDisplayMode=0\n");
        // Each case reads through a new IniFile, so nothing held from the case before can reach
        // this one.
        const PedalSettings s = PedalSettings::Read(IniFile(Path()));
        std::vector<std::string> got;
        for (PageAction action : kPageActions)
            got.push_back(s.keys.EntryText(action));
        EXPECT_EQ(got, c.entries) << c.name;
        EXPECT_EQ(s.ignoreHeldPedal, c.ignoreHeld) << c.name;
        EXPECT_EQ(s.keepFocus, c.keepFocus) << c.name;
    }
    // No file at all: the defaults.
    EXPECT_TRUE(PedalSettings::Read(IniFile(dir_.Str() + "/absent.ini")) == PedalSettings{});
}

// The viewer turned through the table.
class PedalViewerTest : public PageViewTest {
protected:
    // The settings must be on disk before CreateForms, which starts the viewer from them.
    // MoveAlm=0 turns the warning sound on, so that beeps can be counted, and the recorded calls
    // are cleared last so that a test sees only what its own keys cause.
    void OpenWithPedalSection(const std::string& section, int pages = 5)
    {
        WriteSettings("[Folivant]\nDisplayMode=0\nMoveAlm=0\nCaptionDispSet=0\n[PedalKeys]\n" + section);
        CreateForms();
        OpenScore(MakeScore("PEDAL", pages));
        services.Clear();
    }
};

TEST_F(PedalViewerTest, ArrowPedalTurnsOnePageAndTheJumpsMoveToCtrl)
{
    OpenWithPedalSection("NextPage=PgDown,Right,Down\nPreviousPage=PgUp,Left,Up\nFirstPage=Home\n"
                         "SegnoJump=Ctrl+Left,Ctrl+Down\nCodaJump=Ctrl+Right,Ctrl+Up\n");
    // With 4 in the Coda box, a Right key still tied to the jump would show pages 3 and 4, not the
    // 2 and 3 expected below.
    Form3->Edit2->SetText("4");
    Press(VK_RIGHT);
    EXPECT_EQ(Form1->PageIndex, 1);
    EXPECT_EQ(LeftPage(), 2);
    EXPECT_EQ(RightPage(), 3);
    Press(VK_DOWN);
    EXPECT_EQ(LeftPage(), 3);
    Press(VK_LEFT);
    EXPECT_EQ(LeftPage(), 2);
    EXPECT_TRUE(services.messages.empty());
    EXPECT_TRUE(services.beeps.empty());

    // The Coda jump now sits on Ctrl+Right and still shows pages 3 and 4.
    Press(VK_RIGHT, Mods(false, true));
    EXPECT_EQ(LeftPage(), 3);
    EXPECT_EQ(RightPage(), 4);
    // The target page lands in the right-hand slot, which is why a jump to 4 has page 3 on its
    // left.
    EXPECT_EQ(Form1->JumpTarget, 4);
}

TEST_F(PedalViewerTest, JumpsStillLandWhenPageUpHasNoActionAndUnmappedKeysChangeNothing)
{
    // The jump's own Page Up presses are not pedal presses: they turn even when Page Up is
    // nobody's key.
    OpenWithPedalSection("NextPage=Space\nPreviousPage=Backspace\n");
    Press(kSpace);
    Press(kSpace);
    ASSERT_EQ(LeftPage(), 3);
    // The two entries read from the file replaced the default lists, so Page Down and Page Up have
    // no action left. PageIndex counts from zero: 2 still means pages 3 and 4.
    Press(VK_NEXT);
    Press(VK_PRIOR);
    EXPECT_EQ(Form1->PageIndex, 2);
    EXPECT_EQ(LeftLabel(), "Page #3");
    EXPECT_EQ(RightLabel(), "Page #4");

    // The section names no SegnoJump, so Left keeps its default jump.
    Form3->Edit1->SetText("2");
    Press(VK_LEFT);   // Segno 2: pages 1 and 2
    EXPECT_EQ(Form1->PageIndex, 0);
    EXPECT_EQ(LeftPage(), 1);
    EXPECT_EQ(RightPage(), 2);
    Press(kBackspace);   // at page 1: the first-page guard, one beep
    EXPECT_EQ(services.beeps.size(), 1u);
    EXPECT_EQ(LeftPage(), 1);
}

// Runs the same presses with the option off and on. From page 1, one press and three repeats make
// four turns and reach page 5 with it off, but only page 2 with it on.
TEST_F(PedalViewerTest, AHeldPedalTurnsOnePageOnlyWithTheOptionOn)
{
    TShiftState held;
    held.Repeat = true;
    for (bool ignore : {false, true}) {
        SCOPED_TRACE(ignore ? "ignore a held pedal" : "default");
        // Six pages leave room for four turns: the view ends on pages 5 and 6, short of the
        // end-of-score case.
        OpenWithPedalSection(ignore ? "IgnoreHeldPedal=1\n" : "", 6);
        Press(VK_NEXT);
        for (int i = 0; i < 3; ++i)
            Press(VK_NEXT, held);
        EXPECT_EQ(LeftPage(), ignore ? 2 : 5);
        Press(VK_RIGHT, held);   // a held jump key fires no jump either
        EXPECT_EQ(Form1->JumpTarget, ignore ? 0 : 1);
        // Letting go and pressing again turns again.
        const int before = LeftPage();
        // The starting page was read after the held jump key, so this check holds wherever that
        // key left the view.
        Press(VK_NEXT);
        EXPECT_EQ(LeftPage(), before + 1);
        // The window has to go before the next pass, which writes other settings and creates the
        // forms anew.
        DestroyForms();
    }
}

}   // namespace
