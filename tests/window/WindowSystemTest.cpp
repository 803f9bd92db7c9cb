// The main window on a real window system (ctest runs this under a headless Wayland compositor):
// maximised or resized by the compositor, the slots follow the window's real size.
#include "window/WindowFixture.h"

#include "window/SlotFrame.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QThread>
#include <functional>

namespace {

bool WaitUntil(const std::function<bool()>& condition, int milliseconds = 10000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > milliseconds)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(10);
    }
    return true;
}

// The two-page layout of the window's client area as it is on screen.
void ExpectSlotsFill(const MainWindow& window)
{
    const int w = window.width(), h = window.height();
    EXPECT_EQ(window.slot(Slot::Left)->geometry(), QRect(0, 0, ProportionalSize(w, 50), h));
    EXPECT_EQ(window.slot(Slot::Right)->geometry(),
              QRect(w - ProportionalSize(w, 50), 0, ProportionalSize(w, 50), h));
}

}   // namespace

using WindowSystemTest = WindowTest;

TEST_F(WindowSystemTest, SlotsFillTheMaximisedWindowAndFollowAResize)
{
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        GTEST_SKIP() << "needs a window system; ctest runs it under weston (WindowSystem.Wayland)";
    Start("", false);
    window->start();
    const QRect available = window->screen()->availableGeometry();

    // Maximised: the window covers the screen (less any decorations) and the slots cover it.
    ASSERT_TRUE(WaitUntil([&] {
        return window->isMaximized() && window->width() > available.width() * 9 / 10 &&
            window->height() > available.height() * 8 / 10;
    })) << "window " << window->width() << " x " << window->height() << " on " << available.width() << " x "
        << available.height();
    WaitUntil([] { return false; }, 300);   // any later configure of the compositor arrives
    ExpectSlotsFill(*window);

    // Restored and resized: the slots follow.
    const int maximisedWidth = window->width();
    window->showNormal();
    // The compositor first takes the window out of the maximised state and gives it back its
    // earlier size (resizing a window it still holds maximised is a protocol error).
    ASSERT_TRUE(WaitUntil([&] { return window->width() < maximisedWidth; }));
    window->resize(700, 500);
    ASSERT_TRUE(WaitUntil([&] { return !window->isMaximized() && window->width() == 700; }))
        << "window " << window->width() << " x " << window->height();
    WaitUntil([] { return false; }, 300);
    ExpectSlotsFill(*window);
}
