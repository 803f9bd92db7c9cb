#pragma once
// Forms: top-level windows with a frame worked out as the program sees it (border widths by border
// style, a caption bar of a fixed height while the style word holds WS_CAPTION), the window style
// word, showing, hiding and closing, and the key presses meant for the window. What the window
// system does differently from one platform to another is in QtWindowSystem.h.
#include "widgets/Control.h"

#include <cstdint>
#include <string>

// Window style bits kept by a form, as the caption-bar procedures read and write them.
constexpr uint32_t WS_BORDER = 0x00800000, WS_DLGFRAME = 0x00400000, WS_CAPTION = 0x00C00000,
                   DS_MODALFRAME = 0x80;
constexpr int GWL_STYLE = -16;
constexpr int SM_CYCAPTION = 4;
// Height of a caption bar on this platform.
int GetSystemMetrics(int index);

// A top-level window. Width and Height include a fixed frame around the client area (a border
// on each side, plus a caption bar of GetSystemMetrics(SM_CYCAPTION) while the style holds
// WS_CAPTION); without WS_CAPTION the window is frameless.
class Form : public WinControl {
public:
    explicit Form(Component* Owner = nullptr);
    ~Form() override;

    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& caption);
    void SetClientWidth(int w);
    void SetClientHeight(int h);
    void SetClientSize(int w, int h);
    void ClientRect(int& left, int& top, int& width, int& height) const override;

    TWindowState WindowState() const { return windowState_; }
    void SetWindowState(TWindowState state);
    TFormBorderStyle BorderStyle() const { return borderStyle_; }
    void SetBorderStyle(TFormBorderStyle style);
    TPosition Position() const { return position_; }
    void SetPosition(TPosition p) { position_ = p; }
    // Minimise/maximise buttons and the system menu (which carries the close button).
    bool BorderIconSystemMenu = true, BorderIconMinimize = true, BorderIconMaximize = true;
    bool KeyPreview = false;
    // The control that takes the keyboard focus each time the form is shown (none: the form).
    Control* ActiveControl = nullptr;

    // The window style word.
    uint32_t GetWindowLong(int index) const;
    void SetWindowLong(int index, uint32_t value);
    // The height the caption bar takes on screen, measured from the window manager's frame while
    // the window is shown (0 when nobody draws one); GetSystemMetrics(SM_CYCAPTION) before that.
    // 0 when the style has no caption.
    int CaptionHeightOnScreen() const;
    // The height of the screen area that windows may cover (the screen less docks and panels).
    int WorkAreaHeight() const;

    void Show();
    void Hide();
    // Closes the window: OnClose runs; the main form then ends the application, other forms hide.
    void Close();

    TNotifyEvent OnResize;
    TNotifyEvent OnShow;
    TKeyEvent OnKeyDown;
    TCloseEvent OnClose;
    // The user or the window manager asks to close the window (close button, system close):
    // runs this when set, else Close().
    TNotifyEvent OnCloseRequest;
    void CloseRequested();

    // A key press for this window (from the keyboard or the input queue): Enter clicks an enabled
    // default button; everything else runs OnKeyDown.
    void KeyDown(uint16_t key, TShiftState shift);
    // Platform use: the window manager changed the size or state.
    void WindowResized(int clientWidth, int clientHeight);
    void WindowMoved(int left, int top);
    void WindowStateChanged(TWindowState state);

protected:
    void Resized() override;
    void ColorChanged() override;
    void ApplyGeometry() override;
    void ApplyVisibility() override;

private:
    int FrameWidth() const;
    int FrameHeight() const;
    void ApplyFrameFlags();
    void ShowWindow();
    std::string caption_;
    TWindowState windowState_ = TWindowState::wsNormal;
    TFormBorderStyle borderStyle_ = TFormBorderStyle::bsSizeable;
    TPosition position_ = TPosition::poDesigned;
    uint32_t style_ = WS_CAPTION;
    uint64_t geometryEpoch_ = 0;   // counts the program's size and place changes
};
