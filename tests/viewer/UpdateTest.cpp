// What a command returns: the slots it changed, the other changes the window redraws, and the
// effects in order; the menu's commands through Run.
#include "viewer/ModelFixture.h"

#include <algorithm>
#include <iterator>

namespace {

// Applies commands to the viewer model and checks the Update each one returns, which is what a
// window needs in order to redraw no more than necessary. An Update carries the changed slots,
// flags for other parts and a list of effects such as a beep, a message or a document to open.
// Commands the model cannot carry out itself come back as WindowCommand effects. One test looks at
// PedalKeyMap on its own, since it decides which page action a key stands for.
class UpdateTest : public ModelTest {};

// One viewer goes through a single running sequence, so the steps depend on each other: the score
// has three pages, the beep is switched on halfway, and the later page numbers follow from the
// keys pressed before.
TEST_F(UpdateTest, EachCommandSaysWhatItChanged)
{
    Start();
    Update u = Apply(viewer->OpenScore());
    // An empty slot entry means that the slot need not be redrawn.
    EXPECT_FALSE(u.slots[0] || u.slots[1]);
    EXPECT_TRUE(u.menuChanged);   // the resizing command became available
    // The size is asserted before the element is used, because indexing an empty list would be
    // undefined.
    ASSERT_EQ(u.effects.size(), 1u);
    EXPECT_EQ(u.effects[0].kind, Effect::Kind::AskForScoreFile);

    u = Apply(viewer->ScoreFileChosen(MakeScore("ETUDE", 3)));
    // SlotUpdate gives a null-like result for an unchanged slot, so this must end the test before
    // the result is dereferenced.
    ASSERT_TRUE(u.SlotUpdate(Slot::Left));
    ASSERT_TRUE(u.SlotUpdate(Slot::Right));
    EXPECT_EQ(u.SlotUpdate(Slot::Left)->header, "Page #1 / 3");
    EXPECT_EQ(PageShown(u.SlotUpdate(Slot::Right)->bitmap), 2);
    EXPECT_TRUE(u.titleChanged);
    EXPECT_TRUE(u.menuChanged);
    // Opening a score fills the slots but keeps the display mode, so the slots stay where they
    // are.
    EXPECT_FALSE(u.layoutChanged);

    u = Apply(viewer->PageKey(PageAction::NextPage));
    ASSERT_TRUE(u.SlotUpdate(Slot::Left));
    EXPECT_EQ(u.SlotUpdate(Slot::Left)->content, SlotView::Content::Page);
    EXPECT_EQ(PageShown(u.SlotUpdate(Slot::Left)->bitmap), 2);
    EXPECT_FALSE(u.titleChanged || u.menuChanged || u.layoutChanged);
    EXPECT_TRUE(u.handled);

    // A refused key changes only what it changes: the header, and a beep when the warning is on.
    Apply(viewer->ToggleWarningBeep());
    // Goes from page 2 to page 3, the last one, so that the next key is refused.
    Press(PageAction::NextPage);
    u = Apply(viewer->PageKey(PageAction::NextPage));
    ASSERT_TRUE(u.SlotUpdate(Slot::Left));
    EXPECT_EQ(u.SlotUpdate(Slot::Left)->header, "End Page");
    ASSERT_EQ(u.effects.size(), 1u);
    // The beep is there because the warning was switched on above.
    EXPECT_EQ(u.effects[0].kind, Effect::Kind::Beep);

    u = Apply(viewer->SetMode(DisplayMode::TurnedCCW));
    EXPECT_TRUE(u.layoutChanged);
    EXPECT_TRUE(u.menuChanged);
    ASSERT_TRUE(u.SlotUpdate(Slot::Left));
    // A turned mode shows one slot. The left one is still reported, with shown false, as otherwise
    // the window would not learn that it has to hide it.
    EXPECT_FALSE(u.SlotUpdate(Slot::Left)->shown);

    u = Apply(viewer->ToggleCaptionBar());
    EXPECT_TRUE(u.captionBarChanged && u.menuChanged);
    // Showing or hiding the bar alone does not redraw the pages.
    EXPECT_FALSE(u.slots[0] || u.slots[1]);

    u = Apply(viewer->SetJumpText(JumpMark::Coda, "0"));
    EXPECT_TRUE(u.jumpTextsChanged);
    ASSERT_EQ(u.effects.size(), 1u);
    // Page numbers start at 1, so "0" is answered with a message, and the jump texts are flagged
    // as changed too.
    EXPECT_EQ(u.effects[0].message, MessageKind::CodaBelowOne);

    u = Apply(viewer->StartResizing());
    EXPECT_TRUE(u.resizingToolChanged);
    // Nothing changed at all: an empty update.
    u = Apply(viewer->SetClientArea(852, 573, 1.0));
    // Each flag is named by hand. A flag added to Update has to be added here too, or this check
    // would not notice it.
    EXPECT_FALSE(u.slots[0] || u.slots[1] || u.layoutChanged || u.titleChanged || u.menuChanged ||
                 u.captionBarChanged || u.jumpTextsChanged || u.resizingToolChanged);
    EXPECT_TRUE(u.effects.empty());
}

// The menu through Run: disabled commands do nothing; what only the window can do comes back to it.
TEST_F(UpdateTest, MenuCommands)
{
    Start();
    // No score is open yet, and these commands need one. Running them anyway must be harmless,
    // because Run does not rely on the menu to hold them back.
    for (Command c : {Command::Music, Command::SegnoCoda, Command::WindowMaximised, Command::AutoScale,
                      Command::ImageResizing}) {
        EXPECT_FALSE(viewer->Enabled(c));
        const Update u = Apply(viewer->Run(c));
        EXPECT_TRUE(u.effects.empty()) << static_cast<int>(c);
    }
    for (Command c : {Command::PedalKeys, Command::Manual, Command::MakerInfo, Command::About, Command::Exit}) {
        const Update u = Apply(viewer->Run(c));
        ASSERT_EQ(u.effects.size(), 1u);
        EXPECT_EQ(u.effects[0].kind, Effect::Kind::WindowCommand);
        EXPECT_EQ(u.effects[0].command, c);
    }
    // With a score open, SegnoCoda and the three window commands become available, and they too
    // are handed back to the window.
    Open(MakeScore("ETUDE", 2));
    for (Command c : {Command::SegnoCoda, Command::WindowNormal, Command::WindowMaximised, Command::WindowMinimised}) {
        const Update u = Apply(viewer->Run(c));
        ASSERT_EQ(u.effects.size(), 1u);
        EXPECT_EQ(u.effects[0].command, c);
    }
    // From here on the commands are carried out by the model itself, so the checks look at its
    // state and not at effects.
    Run(Command::RightPage);
    EXPECT_EQ(viewer->Mode(), DisplayMode::Right);
    Run(Command::AutoScale);
    EXPECT_TRUE(viewer->AutoScaleOn());
    Run(Command::WarningBeep);
    EXPECT_TRUE(viewer->Checked(Command::WarningBeep));
    Run(Command::KeepProportions);
    EXPECT_TRUE(viewer->Checked(Command::KeepProportions));
    EXPECT_TRUE(viewer->Run(Command::DisplayModes).effects.empty());   // a submenu
}

// The pedal's table: the presets, the exact row before the bare key, keys that move between
// actions when learnt.
TEST(PedalKeyMap, LookupsAndLearning)
{
    using A = PageAction;
    const int ctrl = key::ControlModifier, shift = key::ShiftModifier;
    struct Case {
        const char* preset;
        PedalKeyMap map;
        KeyChord chord;
        std::optional<PageAction> expected;
    };
    const PedalKeyMap standard = PedalKeyMap::Standard(), arrows = PedalKeyMap::ArrowPedal(),
                      space = PedalKeyMap::SpacePedal();
    // A lookup tries the exact chord first and then the key without modifiers. In the arrow preset
    // Ctrl+Right has its own row and jumps to the Coda; Ctrl+Shift+Right has none, falls back to
    // Right and turns the page.
    const Case cases[] = {
        {"standard", standard, {key::PageDown, 0}, A::NextPage},
        {"standard", standard, {key::PageDown, ctrl | shift}, A::NextPage},   // modifiers ignored
        {"standard", standard, {key::Home, shift}, A::FirstPage},
        {"standard", standard, {key::Down, 0}, A::SegnoJump},
        {"standard", standard, {key::Up, ctrl}, A::CodaJump},
        {"standard", standard, {key::End, 0}, std::nullopt},
        {"standard", standard, {key::Space, 0}, std::nullopt},
        {"arrows", arrows, {key::Right, 0}, A::NextPage},
        {"arrows", arrows, {key::Up, shift}, A::PreviousPage},
        {"arrows", arrows, {key::Left, ctrl}, A::SegnoJump},    // the exact row first
        {"arrows", arrows, {key::Right, ctrl}, A::CodaJump},
        {"arrows", arrows, {key::Right, ctrl | shift}, A::NextPage},   // no row: the bare key
        {"space", space, {key::Space, 0}, A::NextPage},
        {"space", space, {key::Backspace, 0}, A::PreviousPage},
        {"space", space, {key::Left, 0}, A::SegnoJump},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.map.Lookup(c.chord), c.expected) << c.preset << " " << KeyChordText(c.chord);

    PedalKeyMap map = PedalKeyMap::Standard();
    // A key belongs to one action at a time. Assign returns the action that lost the key, or
    // nothing when the key was free or already belonged to this action.
    EXPECT_EQ(map.Assign({key::Right, 0}, A::NextPage), A::CodaJump);   // moved, and who lost it
    EXPECT_EQ(map.EntryText(A::NextPage), "PgDown,Right");
    EXPECT_EQ(map.EntryText(A::CodaJump), "Up");
    EXPECT_EQ(map.Assign({key::Right, 0}, A::NextPage), std::nullopt);   // learnt again: no change
    EXPECT_EQ(map.EntryText(A::NextPage), "PgDown,Right");
    // Ctrl+Right is a different key from Right, so it gets a row of its own and nobody loses one.
    EXPECT_EQ(map.Assign({key::Right, ctrl}, A::CodaJump), std::nullopt);
    EXPECT_EQ(map.Lookup({key::Right, ctrl}), A::CodaJump);
    map.Remove({key::PageDown, 0});
    EXPECT_EQ(map.EntryText(A::NextPage), "Right");
    EXPECT_EQ(map.Lookup({key::PageDown, 0}), std::nullopt);
    // The standard map has 7 rows. Moving Right keeps 7, adding Ctrl+Right makes 8, and removing
    // PgDown brings it back to 7.
    EXPECT_EQ(map.Rows().size(), 7u);
}

}  // namespace

namespace {

// The menu as a first start shows it: which commands wait for a score, which are checked.
TEST_F(UpdateTest, DesignedMenuStates)
{
    Start();
    // Commands not named in these two lists must be enabled and unchecked, so a new command that
    // should start otherwise has to be entered here.
    const Command disabled[] = {Command::DisplayModes, Command::GoToPage, Command::Programme, Command::ConcertCheck, Command::AutoScale, Command::SegnoCoda,
                                Command::ImageResizing, Command::Music,        Command::WindowNormal,
                                Command::WindowMaximised, Command::WindowMinimised};
    const Command checked[] = {Command::TwoPages, Command::CaptionBar, Command::ResumeScores};
    // Walks the numbers from 0 to kCommandCount - 1, which works as long as the Command values
    // have no gaps.
    for (int c = 0; c < kCommandCount; ++c) {
        const Command command = static_cast<Command>(c);
        EXPECT_EQ(viewer->Enabled(command), std::find(std::begin(disabled), std::end(disabled), command) ==
                                                std::end(disabled))
            << c;
        EXPECT_EQ(viewer->Checked(command),
                  std::find(std::begin(checked), std::end(checked), command) != std::end(checked))
            << c;
    }
    EXPECT_EQ(viewer->Title(), "폴리반(Folivant)");
    EXPECT_EQ(viewer->JumpText(JumpMark::Segno), "1");
    EXPECT_EQ(viewer->JumpText(JumpMark::Coda), "1");
}

// The music command asks for the keyboard back after opening the recording, unless the pedal
// option says not to.
TEST_F(UpdateTest, MusicReclaimsTheKeyboardUnlessTurnedOff)
{
    Start();
    const std::string page1 = MakeScore("WALTZ", 1);
    // The recording carries the score's name, WALTZ. A few bytes are enough, since the model
    // passes the file on as an OpenDocument effect and does not play it.
    WriteFileBytes(ScoresDir() + "score/WALTZ.mp3", {'I', 'D', '3'});
    Open(page1);
    // The option is changed while the score stays open, so the second pass shows that a new value
    // applies to the next Music command at once.
    for (bool keepFocus : {true, false}) {
        PedalSettings pedal = viewer->Pedal();
        pedal.keepFocus = keepFocus;
        Apply(viewer->ApplyPedalSettings(pedal));
        const Update u = Apply(viewer->Run(Command::Music));
        ASSERT_EQ(u.effects.size(), 1u);
        EXPECT_EQ(u.effects[0].kind, Effect::Kind::OpenDocument);
        EXPECT_EQ(u.effects[0].reclaimFocus, keepFocus);
    }
}

}  // namespace
