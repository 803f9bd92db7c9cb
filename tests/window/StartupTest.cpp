// The window at start-up from a settings file, the caption bar, the window-state commands, and the
// shut-down that writes the settings back.
#include "window/WindowFixture.h"

#include "window/SlotFrame.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QScreen>
#include <QUrl>
#include <QtTest/QTest>

namespace {

// A file dropped on the window, as a file manager drops it.
void DropFiles(QWidget* window, const QList<QUrl>& urls)
{
    QMimeData data;
    data.setUrls(urls);
    const QPointF at(window->width() / 2.0, window->height() / 2.0);
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(window, &enter);
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(window, &drop);
}

}   // namespace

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

// The empty window says in Korean how to open a score, lets the right button reach the menu
// through its words, and goes quiet once a score is open; a dropped file opens as the open
// command opens it (several files, or a page that is no file, open nothing).
TEST_F(WindowTest, EmptyWindowHintAndDroppedScore)
{
    Start("", true, 900, 600);
    QLabel* hint = window->openingHint();
    ASSERT_NE(hint, nullptr);
    EXPECT_TRUE(hint->isVisible());
    for (const char* words : {"Ctrl+F", "오른쪽 버튼", "\"파일 열기\"", "끌어다 놓으세요"})
        EXPECT_TRUE(hint->text().contains(QString::fromUtf8(words))) << words;
    const QPoint centre(window->width() / 2, window->height() / 2);
    EXPECT_TRUE(hint->geometry().contains(centre));
    EXPECT_NE(window->childAt(centre), hint);   // a click there reaches the page frame

    const std::string first = MakeScore("Drop", 2);
    const std::string second = MakeScore("Other", 1, 40, 30, "other");
    DropFiles(window.get(), {QUrl::fromLocalFile(QString::fromStdString(first)),
                             QUrl::fromLocalFile(QString::fromStdString(second))});
    EXPECT_FALSE(viewer->ScoreOpen());
    DropFiles(window.get(), {QUrl(QStringLiteral("https://example.invalid/score.bmp"))});
    EXPECT_FALSE(viewer->ScoreOpen());

    DropFiles(window.get(), {QUrl::fromLocalFile(QString::fromStdString(first))});
    ASSERT_TRUE(viewer->ScoreOpen());
    EXPECT_FALSE(hint->isVisible());
    EXPECT_EQ(window->windowTitle().toStdString(), "폴리반(Folivant)...DROP");
    EXPECT_EQ(PageIn(Painted(Slot::Left)), 1);
    EXPECT_EQ(PageIn(Painted(Slot::Right)), 2);
    EXPECT_TRUE(services.boxes.empty());
    EXPECT_TRUE(services.fileRequests.empty());   // no dialog came up
}

// F11 puts the window over the whole screen and back; the choice is kept, and the next start
// begins in it. A run that never chose it writes no FullScreen key.
TEST_F(WindowTest, FullScreenKeyIsRemembered)
{
    Start("", true, 700, 500);
    Press(Qt::Key_F11);
    EXPECT_TRUE(window->isFullScreen());
    EXPECT_TRUE(window->menu().action(Command::FullScreen)->isChecked());
    Close();
    EXPECT_EQ(ReadSettings(), "[Folivant]\nDisplayMode=0\nMoveAlm=1\nCaptionDispSet=0\nFullScreen=1\n");

    Start("", false);
    window->start();
    EXPECT_TRUE(window->isFullScreen());
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    Press(Qt::Key_F11);
    EXPECT_FALSE(window->isFullScreen());
    EXPECT_FALSE(window->menu().action(Command::FullScreen)->isChecked());
    Close();
    EXPECT_EQ(ReadSettings(), "[Folivant]\nDisplayMode=0\nMoveAlm=1\nCaptionDispSet=0\nFullScreen=0\n");
}
