// Window-system differences: maximising where no window manager does it, raising where the
// platform can, the caption bar measured from the window manager's frame.
#include "window/WindowSystem.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cstdlib>

namespace {

bool OnPlatform(const char* name) { return QGuiApplication::platformName() == QLatin1String(name); }

// A maximised window's frame covers the available area, give or take a window manager's border.
// A window larger than the screen (the designed size on a small or scaled screen) is not
// maximised either.
bool CoversAvailableArea(const QWidget* window, const QScreen* screen)
{
    const QRect avail = screen->availableGeometry();
    const QRect frame = window->frameGeometry();
    return std::abs(frame.width() - avail.width()) <= 16 && std::abs(frame.height() - avail.height()) <= 16;
}

}   // namespace

QScreen* ScreenOf(const QWidget* window)
{
    QScreen* screen = window ? window->screen() : nullptr;
    return screen ? screen : QGuiApplication::primaryScreen();
}

void RaiseAndActivate(QWidget* window)
{
    if (!OnPlatform("offscreen"))
        window->raise();
    window->activateWindow();
}

void ShowMaximized(QWidget* window, std::function<bool()> stillWanted)
{
    window->showMaximized();
    // Other platforms maximise on their own; on X look again once a window manager had its chance.
    if (!OnPlatform("xcb"))
        return;
    // The timer goes with the window.
    QTimer::singleShot(300, window, [window, wanted = std::move(stillWanted)] {
        QScreen* screen = ScreenOf(window);
        if (!screen || !window->isVisible() || !wanted() || CoversAvailableArea(window, screen))
            return;
        window->setGeometry(screen->availableGeometry());   // its resize event tells the form
    });
}

int CaptionBarHeight(const QWidget* window)
{
    return std::max(0, window->geometry().top() - window->frameGeometry().top());
}

void PlaceAtScreenCentre(QWidget* window)
{
    const QScreen* screen = ScreenOf(window);
    if (!screen)
        return;
    const QRect area = screen->geometry();
    const QSize outer = window->isVisible() ? window->frameGeometry().size() : window->size();
    window->move(area.x() + (area.width() - outer.width()) / 2, area.y() + (area.height() - outer.height()) / 2);
}

void ShowDialogForward(QWidget* dialog, bool& placed)
{
    if (!placed) {
        PlaceAtScreenCentre(dialog);
        placed = true;
    }
    dialog->show();
    RaiseAndActivate(dialog);
}
