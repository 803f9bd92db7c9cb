// The Segno/Coda dialog: its design and the validation of the two page boxes.
#include "support/PageViewTest.h"

#include <QTest>
#include <QWidget>

#include <string>
#include <vector>

namespace {

// Drives the two page boxes of Form3 with edited text and real key presses, and checks the box
// texts, message boxes and error boxes that result. The helper opens a five-page score and then
// empties the recorded services, so a test counts only what its own typing causes. The limits in
// the validation tests follow from that page count. The later tests open the dialog from the main
// window's menu and check when its numbers are kept, when they go back to 1, and which box has the
// keyboard.
class CodaDialogTest : public PageViewTest {
protected:
    void OpenFivePages()
    {
        CreateForms();
        OpenScore(MakeScore("CODA", 5));
        // Must come last: the tests below expect exact counts of messages and errors, and anything
        // recorded while opening the score would be added to them.
        services.Clear();
    }
};

TEST_F(CodaDialogTest, Design)
{
    CreateForms();
    EXPECT_EQ(Form3->Caption(), "세뇨/코다 설정");
    EXPECT_EQ(Form3->ClientWidth(), 202);
    EXPECT_EQ(Form3->ClientHeight(), 101);
    EXPECT_EQ(Form3->BorderStyle(), TFormBorderStyle::bsSingle);
    EXPECT_EQ(Form3->Position(), TPosition::poScreenCenter);
    EXPECT_FALSE(Form3->Visible());

    struct Box {
        Control* control;
        int left, top, width, height;
    };
    // The tops of the two edit boxes differ by one pixel, 26 and 27, so evening them out fails
    // here.
    for (const Box& b : {Box{Form3->Label1, 8, 6, 76, 16}, Box{Form3->Label2, 122, 6, 69, 16},
                         Box{Form3->Edit1, 8, 26, 89, 37}, Box{Form3->Edit2, 106, 27, 89, 37},
                         Box{Form3->BitBtn1, 65, 71, 75, 25}}) {
        EXPECT_EQ(b.control->Left(), b.left);
        EXPECT_EQ(b.control->Top(), b.top);
        EXPECT_EQ(b.control->Width(), b.width);
        EXPECT_EQ(b.control->Height(), b.height);
    }
    EXPECT_EQ(Form3->Label1->Caption(), "Segno Page");
    EXPECT_EQ(Form3->Label2->Caption(), "Coda Page");
    for (Label* label : {Form3->Label1, Form3->Label2}) {
        EXPECT_EQ(label->Font().Color, clTeal);
        EXPECT_EQ(label->Font().Height, 13);
        EXPECT_EQ(label->Font().Name, "MS Sans Serif");
    }
    // No score is open in this test, so the "1" in both boxes comes from building the forms.
    EXPECT_EQ(Form3->Edit1->Text(), "1");
    EXPECT_EQ(Form3->Edit2->Text(), "1");
    EXPECT_EQ(Form3->Edit1->Font().Height, 24);
    EXPECT_EQ(Form3->Edit2->Font().Height, 24);
    EXPECT_EQ(Form3->Edit1->Hint(), "달세뇨 페이지 번호를 입력합니다.");
    EXPECT_EQ(Form3->Edit2->Hint(), "코다 페이지 번호를 입력합니다.");
    EXPECT_TRUE(Form3->Edit1->ShowHint());
    EXPECT_TRUE(Form3->Edit2->ShowHint());
    EXPECT_EQ(Form3->Edit1->TabOrder(), 0);
    EXPECT_EQ(Form3->Edit2->TabOrder(), 1);
    EXPECT_EQ(Form3->BitBtn1->TabOrder(), 2);
    EXPECT_EQ(Form3->BitBtn1->Caption(), "확인");
}

// A text typed into a box and what the validation makes of it.
struct Typed {
    const char* text;
    const char* message;   // "" for none
    const char* error;     // "" for none
    const char* after;     // the box's text afterwards
};

TEST_F(CodaDialogTest, ValidationMessagesAndResets)
{
    const char* const notFound = "Cannot found to setting page. Re-input please.";
    struct BoxCase {
        const char* name;
        // A pointer to member lets one table serve both boxes; the box itself is looked up in
        // Form3 when a case runs.
        Edit* TForm3::*box;
        // Kept per box because the two texts differ: Segno says "must larger", Coda only "larger".
        const char* belowOne;
    };
    const BoxCase boxes[] = {
        {"Segno", &TForm3::Edit1, "Page No. must larger than ZERO!"},
        {"Coda", &TForm3::Edit2, "Page No. larger than ZERO!"},
    };
    OpenFivePages();
    for (const BoxCase& bc : boxes) {
        // With five pages, 1 to 5 stay as typed. An integer outside that range brings a message
        // and puts the box back to "1", while text that is no integer brings an error and stays in
        // the box.
        const Typed cases[] = {
            {"3", "", "", "3"},
            {"5", "", "", "5"},   // the last page is accepted
            {"1", "", "", "1"},
            {"0", bc.belowOne, "", "1"},
            {"-2", bc.belowOne, "", "1"},
            {"6", notFound, "", "1"},
            {"12", notFound, "", "1"},
            {"", "", "'' is not a valid integer value", ""},
            {"2a", "", "'2a' is not a valid integer value", "2a"},
            {" 4", "", "' 4' is not a valid integer value", " 4"},
        };
        for (const Typed& t : cases) {
            SCOPED_TRACE(std::string(bc.name) + " typed '" + t.text + "'");
            Edit* box = Form3->*bc.box;
            // A case can leave "1" behind, as "0" does before "-2". Starting from "2" makes each
            // typed text a real change, and the clearing that follows keeps this edit out of the
            // counts.
            box->UserEdited("2");   // a valid text that no case types
            services.Clear();
            box->UserEdited(t.text);
            EXPECT_EQ(box->Text(), t.after);
            if (*t.message) {
                // Asserted, not just expected, because the next line reads element 0.
                ASSERT_EQ(services.messages.size(), 1u);
                EXPECT_EQ(services.messages[0].text, t.message);
            } else {
                EXPECT_TRUE(services.messages.empty());
            }
            if (*t.error) {
                ASSERT_EQ(services.errors.size(), 1u);
                EXPECT_EQ(services.errors[0], t.error);
            } else {
                EXPECT_TRUE(services.errors.empty());
            }
        }
    }
}

TEST_F(CodaDialogTest, TypingTwelveDigitByDigitOnAFivePageScore)
{
    OpenFivePages();
    Form3->Edit2->UserEdited("");
    EXPECT_EQ(services.errors.size(), 1u);   // Backspace over the old number
    // "1" is a valid page on the way to "12", so it must pass silently; the single message below
    // belongs to "12", which is past page 5.
    Form3->Edit2->UserEdited("1");
    Form3->Edit2->UserEdited("12");
    ASSERT_EQ(services.messages.size(), 1u);
    EXPECT_EQ(services.messages[0].text, "Cannot found to setting page. Re-input please.");
    EXPECT_EQ(Form3->Edit2->Text(), "1");
}

TEST_F(CodaDialogTest, OkHidesTheDialogAndTheNumbersStay)
{
    OpenFivePages();
    Click(Form1->mnuCoda);
    ASSERT_TRUE(Form3->Visible());
    Form3->Edit1->UserEdited("3");
    Form3->Edit2->UserEdited("4");
    Form3->BitBtn1->Click();
    EXPECT_FALSE(Form3->Visible());
    // No score is opened between the two showings, so the boxes must still hold what was typed.
    Click(Form1->mnuCoda);
    EXPECT_TRUE(Form3->Visible());
    EXPECT_EQ(Form3->Edit1->Text(), "3");
    EXPECT_EQ(Form3->Edit2->Text(), "4");
}

TEST_F(CodaDialogTest, OpeningAScoreSetsBothBoxesBackToOne)
{
    OpenFivePages();
    Form3->Edit1->UserEdited("3");
    Form3->Edit2->UserEdited("4");
    // This score has two pages, so the old 3 and 4 would both lie past its end.
    OpenScore(MakeScore("OTHER", 2, 40, 30, "other"));
    EXPECT_EQ(Form3->Edit1->Text(), "1");
    EXPECT_EQ(Form3->Edit2->Text(), "1");
}

}   // namespace

namespace {

// Typed as the player types: the dialog opened from the menu, then keys into whatever has the
// keyboard. The Segno box takes it with its number selected, so "3" replaces the "1" (and does not
// make 13, which a long score would accept silently); Enter then does what "확인" does.
TEST_F(CodaDialogTest, SegnoBoxTakesTheKeyboardWithItsNumberSelected)
{
    CreateForms();
    OpenScore(MakeScore("LONG", 20));
    Click(Form1->mnuCoda);
    QWidget* window = Form3->Widget();
    // Keyboard focus is only dependable once the window is active, and the key presses below go to
    // whatever widget has it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    ASSERT_EQ(window->focusWidget(), Form3->Edit1->Widget());

    QTest::keyClick(window->focusWidget(), Qt::Key_3);
    EXPECT_EQ(Form3->Edit1->Text(), "3");
    QTest::keyClick(window->focusWidget(), Qt::Key_Return);
    EXPECT_FALSE(Form3->Visible());

    // Shown again, the same: the box has the keyboard and its number is selected.
    Click(Form1->mnuCoda);
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    ASSERT_EQ(window->focusWidget(), Form3->Edit1->Widget());
    // The box still holds "3" from the first round; without the selection the key would give "35"
    // or "53".
    QTest::keyClick(window->focusWidget(), Qt::Key_5);
    EXPECT_EQ(Form3->Edit1->Text(), "5");
    EXPECT_TRUE(services.messages.empty());
    EXPECT_TRUE(services.errors.empty());
}

}   // namespace
