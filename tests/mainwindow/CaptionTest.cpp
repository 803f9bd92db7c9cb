// The caption-bar command, the window-size commands and the menu's shortcuts.
#include "support/ViewerFixture.h"

#include <QApplication>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <algorithm>

TEST_F(ViewerTest, CaptionBarHideAndShowTwiceReturnToTheStart)
{
    CreateForms();
    Form1->SetWindowState(TWindowState::wsNormal);
    Form1->SetClientSize(640, 400);
    const int height = Form1->Height(), clientHeight = Form1->ClientHeight();
    const uint32_t style = Form1->GetWindowLong(GWL_STYLE);
    ASSERT_EQ(style & WS_CAPTION, WS_CAPTION);

    // Not yet on screen, the caption takes the system's caption height; the window keeps its
    // outer height and the page area gains the caption's room.
    Click(Form1->mnuCaption);
    EXPECT_EQ(Form1->GetWindowLong(GWL_STYLE), (style & ~WS_CAPTION) | WS_BORDER);
    EXPECT_EQ(Form1->Height(), height);
    EXPECT_EQ(Form1->ClientHeight(), clientHeight + GetSystemMetrics(SM_CYCAPTION));
    EXPECT_FALSE(Form1->mnuCaption->Checked());
    EXPECT_EQ(Form1->CaptionDispSet, "1");

    // Hiding a hidden bar changes nothing.
    Form1->HideCaptionBar();
    EXPECT_EQ(Form1->GetWindowLong(GWL_STYLE), (style & ~WS_CAPTION) | WS_BORDER);
    EXPECT_EQ(Form1->Height(), height);

    Click(Form1->mnuCaption);
    EXPECT_EQ(Form1->GetWindowLong(GWL_STYLE), style);
    EXPECT_EQ(Form1->Height(), height);
    EXPECT_EQ(Form1->ClientHeight(), clientHeight);
    EXPECT_TRUE(Form1->mnuCaption->Checked());
    EXPECT_EQ(Form1->CaptionDispSet, "0");

    Form1->ShowCaptionBar();
    EXPECT_EQ(Form1->GetWindowLong(GWL_STYLE), style);
    EXPECT_EQ(Form1->Height(), height);

    Click(Form1->mnuCaption);
    DestroyForms();
    EXPECT_EQ(ReadSettings(), "[Folivant]\nDisplayMode=0\nMoveAlm=1\nCaptionDispSet=1\n");
}

// A maximised window on screen: the page area grows by what the caption bar took there, measured
// from the frame, and the window never reaches past the screen.
TEST_F(ViewerTest, HidingTheCaptionOfAMaximisedWindowStaysOnTheScreen)
{
    CreateForms();
    Form1->Show();
    QWidget* window = Form1->Widget();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    const int workArea = window->screen()->availableGeometry().height();
    const int captionTaken = window->geometry().top() - window->frameGeometry().top();
    const int before = Form1->ClientHeight();
    ASSERT_LE(before, workArea);

    Click(Form1->mnuCaption);
    EXPECT_EQ(Form1->ClientHeight(), std::min(before + captionTaken, workArea));
    EXPECT_LE(window->height(), workArea);

    Click(Form1->mnuCaption);
    EXPECT_EQ(Form1->ClientHeight(), before);
}

TEST_F(ViewerTest, WindowStateCommandsWaitForAScore)
{
    const std::string page1 = MakeScore("Etude", 1);
    CreateForms();
    Click(Form1->mnuViewMin);
    EXPECT_EQ(Form1->WindowState(), TWindowState::wsMaximized);

    OpenScore(page1);
    Click(Form1->mnuViewMin);
    EXPECT_EQ(Form1->WindowState(), TWindowState::wsMinimized);
    Click(Form1->mnuViewNormal);
    EXPECT_EQ(Form1->WindowState(), TWindowState::wsNormal);
    Click(Form1->mnuViewMax);
    EXPECT_EQ(Form1->WindowState(), TWindowState::wsMaximized);
}

// The shortcuts shown in the menu work while the menu is closed, and only for enabled items.
TEST_F(ViewerTest, ShortcutsWorkWhileTheMenuIsClosed)
{
    CreateForms();
    Form1->Show();
    QWidget* window = Form1->Widget();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));

    QTest::keyClick(window, Qt::Key_T, Qt::ControlModifier);
    EXPECT_FALSE(Form1->mnuCaption->Checked());
    EXPECT_EQ(Form1->CaptionDispSet, "1");

    QTest::keyClick(window, Qt::Key_W, Qt::ControlModifier);
    EXPECT_TRUE(Form1->mnuWarn->Checked());

    // Ctrl+S belongs to a disabled item until a score is open.
    QTest::keyClick(window, Qt::Key_S, Qt::ControlModifier);
    EXPECT_NE(Form1->WindowState(), TWindowState::wsMinimized);
}
