#pragma once
// What window systems do differently, kept out of the windows: an X server without a window manager
// maximises nothing; Qt's offscreen platform cannot raise a window (and says so when asked); the
// caption bar is the window manager's and only its frame tells how tall it is.
#include <functional>

class QScreen;
class QWidget;

// The screen the window is on, else the primary screen; nullptr when there is no screen at all.
QScreen* ScreenOf(const QWidget* window);
// Brings a shown window to the front (where the platform can) and gives it the keyboard.
void RaiseAndActivate(QWidget* window);
// Shows the window maximised. Where nobody maximises it (an X server without a window manager),
// the window is made to cover the screen's available area once the window system had its chance,
// if stillWanted() then says the window should still be maximised.
void ShowMaximized(QWidget* window, std::function<bool()> stillWanted);
// The height the window manager's caption bar takes above a shown window; 0 when none is drawn.
int CaptionBarHeight(const QWidget* window);
// Places a window in the middle of its screen (the window manager's frame counted once it is known).
void PlaceAtScreenCentre(QWidget* window);
// Shows a dialog kept between uses, brought forward: in the middle of the screen the first time
// (placed then becomes true), where it was left afterwards.
void ShowDialogForward(QWidget* dialog, bool& placed);
