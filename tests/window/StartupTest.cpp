// The window at start-up from a settings file, the caption bar, the window-state commands, and the
// shut-down that writes the settings back.
#include "window/WindowFixture.h"

#include "window/SlotFrame.h"

#include <QScreen>
#include <QtTest/QTest>

TEST_F(WindowTest, StartsAsTheSettingsFileSaysAndWritesItBackAtExit)
{
    WriteSettings("[Folivant]\nDisplayMode=3\nMoveAlm=0\nCaptionDispSet=1\n");
    Start(MakeScore("Centre", 2), true, 1000, 600);
    EXPECT_EQ(viewer->Mode(), DisplayMode::Centre);
    EXPECT_TRUE(window->menu().action(Command::CentrePage)->isChecked());
    EXPECT_TRUE(window->menu().action(Command::WarningBeep)->isChecked());
    EXPECT_FALSE(window->menu().action(Command::CaptionBar)->isChecked());
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(window->windowTitle().toStdString(), "폴리반(Folivant)...CENTRE");

    // The centred slot: 22 hundredths of the width from the left, 56 hundredths wide, full height.
    const int w = window->width();
    EXPECT_FALSE(window->slot(Slot::Left)->isVisible());
    EXPECT_EQ(window->slot(Slot::Right)->geometry(),
              QRect(CentreModeSize(w, 22), 0, CentreModeSize(w, 56), window->height()));
    EXPECT_EQ(Header(Slot::Right), "Page #1");
    EXPECT_EQ(PageIn(Painted(Slot::Right)), 1);

    Close();
    EXPECT_EQ(ReadSettings(), "[Folivant]\nDisplayMode=3\nMoveAlm=0\nCaptionDispSet=1\n");
}

// Without a settings file: the designed window, and the file made at exit describes it.
TEST_F(WindowTest, FirstStartWithoutSettingsShowsTwoSlotsAndMakesTheFile)
{
    Start("", true, 1023, 600);
    EXPECT_EQ(window->windowTitle().toStdString(), "폴리반(Folivant)");
    EXPECT_FALSE(window->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(window->slot(Slot::Left)->geometry(), QRect(0, 0, 512, 600));
    EXPECT_EQ(window->slot(Slot::Right)->geometry(), QRect(1023 - 512, 0, 512, 600));
    Close();
    EXPECT_EQ(ReadSettings(), "[Folivant]\nDisplayMode=0\nMoveAlm=1\nCaptionDispSet=0\n");
}

// The caption bar goes and comes back through the frameless hint; the page area gains what the bar
// took and gives exactly that back.
TEST_F(WindowTest, CaptionBarHiddenAndShownReturnsToTheStart)
{
    Start("", true, 700, 500);
    const int height = window->height();
    QTest::keyClick(window.get(), Qt::Key_T, Qt::ControlModifier);
    EXPECT_FALSE(viewer->CaptionBarShown());
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(window->isVisible());
    const int grown = window->height();
    EXPECT_GE(grown, height);
    EXPECT_LE(grown, window->screen()->availableGeometry().height());

    QTest::keyClick(window.get(), Qt::Key_T, Qt::ControlModifier);
    EXPECT_TRUE(viewer->CaptionBarShown());
    EXPECT_FALSE(window->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(window->height(), height);
}

TEST_F(WindowTest, WindowStateCommandsWaitForAScore)
{
    Start();
    QTest::keyClick(window.get(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_FALSE(window->isMinimized());
    Open(MakeScore("States", 1));
    Choose(Command::WindowMinimised);
    EXPECT_TRUE(window->isMinimized());
    Choose(Command::WindowNormal);
    EXPECT_FALSE(window->isMinimized());
    EXPECT_FALSE(window->isMaximized());
    Choose(Command::WindowMaximised);
    EXPECT_TRUE(window->windowState().testFlag(Qt::WindowMaximized));
}
