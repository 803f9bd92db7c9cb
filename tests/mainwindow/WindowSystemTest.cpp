// The main window on a real window system (ctest runs this under a headless Wayland compositor):
// maximised or resized by the compositor, the slots follow the window's real size.
#include "support/ViewerFixture.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QThread>
#include <QWidget>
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

// The two-page layout of a client area, as the window shows it.
void ExpectSlotsFill(const TForm1& form, const QWidget& window)
{
    const int w = window.width(), h = window.height();
    EXPECT_EQ(form.ClientWidth(), w);
    EXPECT_EQ(form.ClientHeight(), h);
    EXPECT_EQ(form.Panel1->Left(), 0);
    EXPECT_EQ(form.Panel1->Width(), ProportionalSize(w, 50));
    EXPECT_EQ(form.Panel2->Width(), ProportionalSize(w, 50));
    EXPECT_EQ(form.Panel2->Left() + form.Panel2->Width(), w);
    EXPECT_EQ(form.Panel1->Height(), h);
    EXPECT_EQ(form.Panel2->Height(), h);
    // What the window system shows agrees with the controls.
    EXPECT_EQ(form.Panel2->Widget()->geometry(),
              QRect(form.Panel2->Left(), 0, form.Panel2->Width(), form.Panel2->Height()));
}

}   // namespace

using WindowSystemTest = ViewerTest;

TEST_F(WindowSystemTest, SlotsFillTheMaximisedWindowAndFollowAResize)
{
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        GTEST_SKIP() << "needs a window system; ctest runs it under weston (WindowSystem.Wayland)";
    CreateForms();
    Form1->Show();
    QWidget* window = Form1->Widget();
    const QRect available = window->screen()->availableGeometry();

    // Maximised: the window covers the screen (less any decorations) and the slots cover it.
    ASSERT_TRUE(WaitUntil([&] {
        return window->isMaximized() && window->width() > available.width() * 9 / 10 &&
            window->height() > available.height() * 8 / 10;
    })) << "window " << window->width() << " x " << window->height() << " on " << available.width() << " x "
        << available.height();
    WaitUntil([] { return false; }, 300);   // any later configure of the compositor arrives
    ExpectSlotsFill(*Form1, *window);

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
    ExpectSlotsFill(*Form1, *window);
}
