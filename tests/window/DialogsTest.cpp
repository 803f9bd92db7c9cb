// The dialogs of the real window, each talking to the viewer: the Segno/Coda boxes checked as they
// are typed into, the resizing tool run to the end, the pedal dialog learning a key.
#include "window/WindowFixture.h"

#include "window/PageView.h"
#include "window/PedalDialog.h"
#include "window/ResizingTool.h"
#include "window/SegnoCodaDialog.h"
#include "window/SlotFrame.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QtTest/QTest>

#include <cstdlib>

TEST_F(WindowTest, SegnoCodaBoxesAreCheckedAsTypedAndTheJumpsUseThem)
{
    Start();
    Open(MakeScore("Jump", 5));
    Choose(Command::SegnoCoda);
    SegnoCodaDialog* dialog = window->segnoCodaDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    QLineEdit* segno = dialog->box(JumpMark::Segno);
    QLineEdit* coda = dialog->box(JumpMark::Coda);
    EXPECT_EQ(segno->text(), "1");
    EXPECT_TRUE(segno->hasSelectedText());   // typing replaces the number
    // In the middle of the screen, wherever the main window is.
    const QPoint middle = dialog->screen()->geometry().center();
    EXPECT_LE((dialog->frameGeometry().center() - middle).manhattanLength(), 4)
        << dialog->frameGeometry().center().x() << "," << dialog->frameGeometry().center().y();

    // Below one: each box's own message, and back to 1.
    QTest::keyClicks(segno, "0");
    coda->selectAll();
    QTest::keyClicks(coda, "0");
    EXPECT_EQ(services.BoxTexts(),
              (std::vector<std::string>{"Page No. must larger than ZERO!", "Page No. larger than ZERO!"}));
    EXPECT_EQ(segno->text(), "1");
    EXPECT_EQ(coda->text(), "1");

    // Typed digit by digit: 1 is taken, 12 names no page of five and goes back to 1; 3 stays.
    services.Clear();
    coda->selectAll();
    QTest::keyClicks(coda, "12");
    EXPECT_EQ(services.BoxTexts(), std::vector<std::string>{"Cannot found to setting page. Re-input please."});
    EXPECT_EQ(coda->text(), "1");
    segno->selectAll();
    QTest::keyClicks(segno, "3");
    coda->selectAll();
    QTest::keyClicks(coda, "4");
    EXPECT_EQ(viewer->JumpText(JumpMark::Segno), "3");
    EXPECT_EQ(viewer->JumpText(JumpMark::Coda), "4");

    // The jumps, in the two-page mode: the mark's page stands on the right.
    Press(Qt::Key_Left);
    EXPECT_EQ(Header(Slot::Left), "Page #2");
    EXPECT_EQ(Header(Slot::Right), "Page #3");
    Press(Qt::Key_Right);
    EXPECT_EQ(Header(Slot::Left), "Page #3");
    EXPECT_EQ(Header(Slot::Right), "Page #4");
    EXPECT_EQ(PageIn(Painted(Slot::Right)), 4);
}

TEST_F(WindowTest, ResizingToolRunsToTheEndAndTheWindowShowsTheResizedPages)
{
    Start("", true, 900, 700);
    Open(MakeScore("Big", 2, 600, 800));
    Choose(Command::ImageResizing);
    ResizingTool* tool = window->resizingTool();
    ASSERT_NE(tool, nullptr);
    ASSERT_TRUE(tool->isVisible());
    EXPECT_TRUE(tool->startButton()->isEnabled());
    EXPECT_FALSE(tool->nextButton()->isEnabled());
    EXPECT_FALSE(window->menu().action(Command::ImageResizing)->isEnabled());
    EXPECT_FALSE(window->menu().action(Command::AutoScale)->isEnabled());
    // The result view's frame is the page area plus 30 each way.
    const QSize area = window->slot(Slot::Left)->page()->size();
    EXPECT_EQ(tool->resultFrame()->size(), area + QSize(30, 30));

    tool->startButton()->click();
    EXPECT_TRUE(tool->sourceView()->showsPage());
    EXPECT_TRUE(tool->resultView()->showsPage());
    EXPECT_TRUE(tool->nextButton()->isEnabled());
    tool->nextButton()->click();   // page 2
    tool->nextButton()->click();   // past the last page: the tool closes
    EXPECT_FALSE(tool->isVisible());
    EXPECT_EQ(services.beeps, 1);

    // Page 1 again, resized to the page area less 2 each way, drawn one to one.
    EXPECT_EQ(Header(Slot::Left), "Page #1");
    const Bitmap& shown = viewer->Shows(Slot::Left).bitmap;
    EXPECT_EQ(shown.Width(), area.width() - 2);
    EXPECT_EQ(shown.Height(), area.height() - 2);
    // Resampling leaves a plain colour within a level of what it was.
    const QImage painted = Painted(Slot::Left);
    const QRgb centre = painted.pixel(painted.width() / 2, painted.height() / 2);
    const RGBQuad page1 = PageColour(1);
    EXPECT_LE(std::abs(qRed(centre) - page1.Red) + std::abs(qGreen(centre) - page1.Green) +
                  std::abs(qBlue(centre) - page1.Blue),
              3);
}

// What the settings file named for the pedal but could not be used is shown as the dialog opens,
// and nothing once the keys have been confirmed.
TEST_F(WindowTest, PedalDialogShowsWhatTheSettingsFileCouldNotUse)
{
    WriteSettings("[Folivant]\nDisplayMode=0\n[PedalKeys]\nNextPage=Space,Nope\nPreviousPage=\nFirstPage=Ctrl+F\n");
    Start();
    Open(MakeScore("Pedal", 3));
    Choose(Command::PedalKeys);
    PedalDialog* dialog = window->pedalDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->status()->text().toStdString(),
              "설정 파일에서 쓰지 못한 키: '다음 페이지'의 Nope(없는 키 이름), '이전 페이지'의 빈 목록(기본 키를 씀), "
              "'첫 페이지'의 Ctrl+F(메뉴 명령의 키).");
    dialog->okButton()->click();
    Choose(Command::PedalKeys);
    EXPECT_EQ(dialog->status()->text().toStdString(), "키를 더하려면 [키 배우기]를 누른 뒤 페달이나 키를 누르십시오.");
}

TEST_F(WindowTest, PedalDialogLearnsAKeyThatThenTurnsThePage)
{
    Start();
    Open(MakeScore("Pedal", 3));
    Choose(Command::PedalKeys);
    PedalDialog* dialog = window->pedalDialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->keyList(PageAction::NextPage)->item(0)->text(), "PgDown");

    // A menu command's key is refused; Space is learnt instead of pressing the focused button.
    dialog->learnButton(PageAction::NextPage)->click();
    QTest::keyClick(dialog->learnButton(PageAction::NextPage), Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(dialog->status()->text(), "Ctrl+F 키는 메뉴 명령이 씁니다. 다른 키를 고르십시오.");
    dialog->learnButton(PageAction::NextPage)->click();
    QTest::keyClick(dialog->learnButton(PageAction::NextPage), Qt::Key_Space);
    EXPECT_TRUE(dialog->isVisible());
    QListWidget* next = dialog->keyList(PageAction::NextPage);
    ASSERT_EQ(next->count(), 2);
    EXPECT_EQ(next->item(1)->text(), "Space");
    // Nothing changes before the confirm button.
    Press(Qt::Key_Space);
    EXPECT_EQ(Header(Slot::Left), "Page #1");

    dialog->okButton()->click();
    EXPECT_FALSE(dialog->isVisible());
    Press(Qt::Key_Space);
    EXPECT_EQ(Header(Slot::Left), "Page #2");
    EXPECT_NE(ReadSettings().find("NextPage=PgDown,Space"), std::string::npos) << ReadSettings();
}

// The open dialog opens where it was left: with the score chosen last (and its filter); a cancelled
// dialog changes nothing of that.
TEST_F(WindowTest, OpenDialogOpensWhereItWasLeft)
{
    Start();
    const std::string first = MakeScore("First", 1);
    Open(first);
    services.fileAnswers.push_back(std::nullopt);
    Choose(Command::OpenScore);
    Open(MakeScore("Second", 1, 40, 30, "other"));
    ASSERT_EQ(services.fileRequests.size(), 3u);
    EXPECT_EQ(services.fileRequests[0].file, "");
    EXPECT_EQ(services.fileRequests[1].file, first);
    EXPECT_EQ(services.fileRequests[2].file, first);
    EXPECT_EQ(window->windowTitle().toStdString(), "폴리반(Folivant)...SECOND");
}
