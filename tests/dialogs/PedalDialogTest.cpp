// The pedal and keys dialog: learning from real key presses, moving and clearing keys, the
// presets, confirming into the settings file, and the keyboard kept after the music command.
#include "support/PageViewTest.h"

#include "dialogs/PedalDialog.h"

#include <QApplication>
#include <QTest>
#include <string>
#include <vector>

namespace {

// Works the pedal dialog through its buttons and key events, then compares three places: the lists
// it shows, the settings in force in Form1->Pedal, and the settings file. Learning, clearing and
// the preset change only the dialog's own keys. OK carries them to the main window and the file,
// and Cancel drops them, so the tests look at both sides of that step. The last test follows the
// keep-focus setting into the music command.
class PedalDialogTest : public PageViewTest {
protected:
    // Goes through the menu command, so CreateForms must have run first. The dialog returned
    // belongs to Form1.
    TPedalDialog* OpenDialog()
    {
        Click(Form1->mnuPedalKeys);
        EXPECT_NE(Form1->PedalDialog, nullptr);
        return Form1->PedalDialog;
    }
    // A key pressed on the dialog's focused control, as the pedal sends it.
    static void PedalPress(TPedalDialog* dialog, Qt::Key key, Qt::KeyboardModifiers mods = {})
    {
        // If the focus is nowhere or in another window, the key goes to the first learn button, so
        // the press still reaches the dialog.
        QWidget* target = QApplication::focusWidget();
        if (!target || target->window() != dialog->Widget())
            target = dialog->LearnButtons[0]->Widget();
        QTest::keyClick(target, key, mods);
    }
    static std::vector<std::string> Shown(TPedalDialog* dialog, PageAction action)
    {
        // The action's numeric value is the index, here and in the two button helpers below, so
        // the lists and buttons must stay in the order of PageAction.
        return dialog->KeyLists[static_cast<size_t>(action)]->Items();
    }
    static Button* Learn(TPedalDialog* d, PageAction a) { return d->LearnButtons[static_cast<size_t>(a)]; }
    static Button* ClearKey(TPedalDialog* d, PageAction a) { return d->ClearButtons[static_cast<size_t>(a)]; }
    bool HasPedalSection() const { return ReadSettings().find("[PedalKeys]") != std::string::npos; }
};

TEST_F(PedalDialogTest, ReachedFromTheOptionsMenuShowingTheKeysInForce)
{
    CreateForms();
    EXPECT_EQ(Form1->mnuPedalKeys->Parent(), Form1->mnuSetEnviron);
    EXPECT_TRUE(Form1->mnuPedalKeys->Enabled());   // no score needed
    TPedalDialog* dialog = OpenDialog();
    EXPECT_TRUE(dialog->Visible());
    EXPECT_EQ(dialog->Caption(), "페달과 키 설정");
    EXPECT_EQ(Shown(dialog, PageAction::NextPage), (std::vector<std::string>{"PgDown"}));
    // Right starts out as a Coda jump key; the learning and arrow pedal tests rely on this when
    // they move it to NextPage.
    EXPECT_EQ(Shown(dialog, PageAction::CodaJump), (std::vector<std::string>{"Right", "Up"}));
    // The two boxes start in opposite states, so one push later turns this one on and the other
    // off.
    EXPECT_FALSE(dialog->IgnoreHeldBox->Checked());
    EXPECT_TRUE(dialog->KeepFocusBox->Checked());
}

TEST_F(PedalDialogTest, LearningTakesTheNextKeyAndMovesItFromItsAction)
{
    CreateForms();
    TPedalDialog* dialog = OpenDialog();
    dialog->Show();
    QApplication::setActiveWindow(dialog->Widget());
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog->Widget()));

    // Space on a focused button is learnt, not a click on the button.
    Learn(dialog, PageAction::NextPage)->Widget()->setFocus();
    Push(Learn(dialog, PageAction::NextPage));
    // Learning() holds the action that waits for a key and is empty once a key press has ended the
    // wait.
    EXPECT_EQ(dialog->Learning(), PageAction::NextPage);
    PedalPress(dialog, Qt::Key_Space);
    EXPECT_FALSE(dialog->Learning());
    EXPECT_EQ(Shown(dialog, PageAction::NextPage), (std::vector<std::string>{"PgDown", "Space"}));

    // Right belonged to the Coda jump: it moves, and the dialog says so.
    Push(Learn(dialog, PageAction::NextPage));
    PedalPress(dialog, Qt::Key_Right);
    // A learnt key is added at the end of the list, so the order shown is the order of learning.
    EXPECT_EQ(Shown(dialog, PageAction::NextPage), (std::vector<std::string>{"PgDown", "Space", "Right"}));
    EXPECT_EQ(Shown(dialog, PageAction::CodaJump), (std::vector<std::string>{"Up"}));
    const std::string moved = dialog->StatusLabel->Caption();
    EXPECT_NE(moved.find("Right"), std::string::npos) << moved;
    EXPECT_NE(moved.find("코다 페이지로 이동"), std::string::npos) << moved;
    EXPECT_NE(moved.find("옮겼습니다"), std::string::npos) << moved;

    // Modifiers are learnt with the key.
    Push(Learn(dialog, PageAction::CodaJump));
    PedalPress(dialog, Qt::Key_Right, Qt::ControlModifier);
    // Plain Right now belongs to NextPage, yet Ctrl+Right can join the Coda jump: the same key
    // with a modifier counts as a different key.
    EXPECT_EQ(Shown(dialog, PageAction::CodaJump), (std::vector<std::string>{"Up", "Ctrl+Right"}));

    // Escape cancels; a menu command's key and a key without a code are refused.
    const PedalKeyMap before = dialog->Keys();
    struct Refused {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        const char* says;
    };
    for (const Refused& r : {Refused{Qt::Key_Escape, {}, "취소"}, Refused{Qt::Key_W, Qt::ControlModifier, "메뉴 명령"},
                             Refused{Qt::Key_Insert, {}, "메뉴 명령"}, Refused{Qt::Key_Comma, {}, "쓸 수 없습니다"}}) {
        // A refused key ends the learning too, so each round has to start it again.
        Push(Learn(dialog, PageAction::FirstPage));
        PedalPress(dialog, r.key, r.mods);
        EXPECT_FALSE(dialog->Learning()) << r.says;
        EXPECT_NE(dialog->StatusLabel->Caption().find(r.says), std::string::npos) << dialog->StatusLabel->Caption();
    }
    EXPECT_TRUE(dialog->Keys() == before);

    // Nothing reached the viewer or the settings file yet.
    EXPECT_TRUE(Form1->Pedal == PedalSettings{});
}

TEST_F(PedalDialogTest, ClearingTheSelectedKeyAndCancelling)
{
    CreateForms();
    TPedalDialog* dialog = OpenDialog();
    Push(ClearKey(dialog, PageAction::SegnoJump));   // nothing selected: nothing cleared
    EXPECT_EQ(Shown(dialog, PageAction::SegnoJump), (std::vector<std::string>{"Left", "Down"}));
    // Index 1 of Left, Down is Down, which leaves Left alone.
    dialog->KeyLists[static_cast<size_t>(PageAction::SegnoJump)]->SetItemIndex(1);
    Push(ClearKey(dialog, PageAction::SegnoJump));
    EXPECT_EQ(Shown(dialog, PageAction::SegnoJump), (std::vector<std::string>{"Left"}));

    Push(dialog->CancelButton);
    // The dialog is still read after Cancel and shown again below through the same pointer, so
    // closing must hide it and not destroy it.
    EXPECT_FALSE(dialog->Visible());
    EXPECT_TRUE(Form1->Pedal == PedalSettings{});
    EXPECT_FALSE(HasPedalSection());
    // Opened again, it shows the keys in force, not the cancelled ones.
    OpenDialog();
    EXPECT_EQ(Shown(dialog, PageAction::SegnoJump), (std::vector<std::string>{"Left", "Down"}));
}

TEST_F(PedalDialogTest, ArrowPedalConfirmedTurnsWithRightAndSurvivesARestart)
{
    CreateForms();
    OpenScore(MakeScore("ARROW", 4));
    TPedalDialog* dialog = OpenDialog();
    Push(dialog->ArrowPedalButton);
    Push(dialog->IgnoreHeldBox);
    EXPECT_TRUE(Form1->Pedal == PedalSettings{});   // not before confirming
    Push(dialog->OkButton);
    EXPECT_FALSE(dialog->Visible());
    EXPECT_TRUE(Form1->Pedal.keys == PedalKeyMap::ArrowPedal());
    EXPECT_TRUE(Form1->Pedal.ignoreHeldPedal);
    const std::string written = ReadSettings();
    // The match runs from the section header to the line end, so NextPage must be the first entry
    // and hold exactly these three keys in this order.
    EXPECT_NE(written.find("[PedalKeys]\nNextPage=PgDown,Right,Down\n"), std::string::npos) << written;
    EXPECT_NE(written.find("IgnoreHeldPedal=1\n"), std::string::npos) << written;

    services.Clear();
    PageViewTest::Press(VK_RIGHT);
    // PageIndex counts from 0 and the page shown from 1, so index 1 is page 2. A JumpTarget of 0
    // shows that Right turned the page and started no jump.
    EXPECT_EQ(Form1->PageIndex, 1);
    EXPECT_EQ(LeftPage(), 2);
    EXPECT_EQ(Form1->JumpTarget, 0);
    EXPECT_TRUE(services.messages.empty());

    // Destroying and rebuilding the forms plays the restart: the new main window has to get its
    // keys from the settings file.
    DestroyForms();
    CreateForms();
    EXPECT_TRUE(Form1->Pedal.keys == PedalKeyMap::ArrowPedal());
    EXPECT_TRUE(Form1->Pedal.ignoreHeldPedal);
    // The shut-down's own writes left the section as it was.
    EXPECT_NE(ReadSettings().find("CodaJump=Ctrl+Right,Ctrl+Up\n"), std::string::npos) << ReadSettings();
}

TEST_F(PedalDialogTest, TheMusicCommandAsksForTheKeyboardBackUnlessTurnedOff)
{
    CreateForms();
    const std::string page1 = MakeScore("SONG", 2);
    // One byte is enough, as the test only checks that a document was opened and not what it
    // holds.
    WriteFileBytes(ScoresDir() + "score/SONG.mp3", {1});
    OpenScore(page1);
    services.Clear();
    Click(Form1->mnuMusic);
    ASSERT_EQ(services.documents.size(), 1u);
    ASSERT_EQ(services.focusReclaims.size(), 1u);
    EXPECT_EQ(services.focusReclaims[0].form, Form1);
    // The wait is checked as a range, 1 to 10 seconds, so it can be tuned within that without
    // touching the test.
    EXPECT_GE(services.focusReclaims[0].waitMs, 1000);
    EXPECT_LE(services.focusReclaims[0].waitMs, 10000);

    TPedalDialog* dialog = OpenDialog();
    Push(dialog->KeepFocusBox);
    Push(dialog->OkButton);
    EXPECT_FALSE(Form1->Pedal.keepFocus);
    // Drops the first click's records, so the count of one document below belongs to the second
    // click.
    services.Clear();
    Click(Form1->mnuMusic);
    // The music still opens with the setting off; only the request for the keyboard goes away.
    EXPECT_EQ(services.documents.size(), 1u);
    EXPECT_TRUE(services.focusReclaims.empty());
}

}   // namespace
