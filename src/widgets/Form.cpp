// Forms: the frame around the client area (border widths by border style, the caption bar while
// the style word holds WS_CAPTION), the window style word, showing, hiding and closing, and the
// keys meant for the window. Where window systems differ, QtWindowSystem.cpp does the work.
#include "widgets/Form.h"

#include "widgets/Controls.h"
#include "widgets/FormHost.h"
#include "widgets/QtWidgets.h"
#include "widgets/QtWindowSystem.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <limits>

namespace {

// A caption bar's height, fixed on this platform: the window manager draws its own bar, whose
// height the program cannot know, and the caption-bar commands only need the amount to be stable.
constexpr int kCaptionHeight = 19;

}   // namespace

int GetSystemMetrics(int index)
{
    switch (index) {
    case SM_CYCAPTION:
        return kCaptionHeight;
    case 0:   // SM_CXSCREEN
    case 1:   // SM_CYSCREEN
        if (QGuiApplication::primaryScreen()) {
            const QRect r = QGuiApplication::primaryScreen()->geometry();
            return index == 0 ? r.width() : r.height();
        }
        return 0;
    default:
        return 0;
    }
}

namespace {

int BorderThickness(TFormBorderStyle style)
{
    switch (style) {
    case TFormBorderStyle::bsNone:
        return 0;
    case TFormBorderStyle::bsSizeable:
    case TFormBorderStyle::bsSizeToolWin:
        return 4;
    default:
        return 3;
    }
}

bool IsSizeable(TFormBorderStyle style)
{
    return style == TFormBorderStyle::bsSizeable || style == TFormBorderStyle::bsSizeToolWin;
}

}   // namespace

Form::Form(Component* Owner) : WinControl(Owner)
{
    visible_ = false;
    width_ = 320 + FrameWidth();
    height_ = 240 + FrameHeight();
    AttachWidget(new FormWidget(this));
    ApplyFrameFlags();
    ColorChanged();
    if (FormHost* host = CurrentFormHost())
        host->RegisterForm(this);
}

Form::~Form()
{
    if (auto* cw = dynamic_cast<ControlWidget*>(widget_))
        cw->unlink();   // no resize or key reaches a form that is going
    if (FormHost* host = CurrentFormHost())
        host->UnregisterForm(this);
}

int Form::FrameWidth() const { return 2 * BorderThickness(borderStyle_); }

int Form::FrameHeight() const
{
    const bool caption = (style_ & WS_CAPTION) == WS_CAPTION && borderStyle_ != TFormBorderStyle::bsNone;
    return 2 * BorderThickness(borderStyle_) + (caption ? GetSystemMetrics(SM_CYCAPTION) : 0);
}

void Form::ClientRect(int& left, int& top, int& width, int& height) const
{
    left = 0;
    top = 0;
    width = std::max(0, width_ - FrameWidth());
    height = std::max(0, height_ - FrameHeight());
}

void Form::SetCaption(const std::string& caption)
{
    caption_ = caption;
    if (widget_)
        widget_->setWindowTitle(QtString(caption));
}

void Form::SetClientWidth(int w) { SetWidth(w + FrameWidth()); }
void Form::SetClientHeight(int h) { SetHeight(h + FrameHeight()); }
void Form::SetClientSize(int w, int h) { SetBounds(left_, top_, w + FrameWidth(), h + FrameHeight()); }

void Form::SetBorderStyle(TFormBorderStyle style)
{
    // The client area keeps its size; the frame around it changes.
    const int cw = ClientWidth(), ch = ClientHeight();
    borderStyle_ = style;
    style_ &= ~(WS_CAPTION | DS_MODALFRAME);
    if (style == TFormBorderStyle::bsDialog)
        style_ |= WS_CAPTION | DS_MODALFRAME;
    else if (style != TFormBorderStyle::bsNone)
        style_ |= WS_CAPTION;
    width_ = cw + FrameWidth();
    height_ = ch + FrameHeight();
    ApplyFrameFlags();
    ApplyGeometry();
}

uint32_t Form::GetWindowLong(int index) const { return index == GWL_STYLE ? style_ : 0; }

void Form::SetWindowLong(int index, uint32_t value)
{
    if (index != GWL_STYLE)
        return;
    // The window keeps its outer size; the client area gains or loses the caption bar.
    const int cw = ClientWidth(), ch = ClientHeight();
    style_ = value;
    ApplyFrameFlags();
    ApplyGeometry();
    if (cw != ClientWidth() || ch != ClientHeight())
        Resized();
}

int Form::CaptionHeightOnScreen() const
{
    if ((style_ & WS_CAPTION) != WS_CAPTION || borderStyle_ == TFormBorderStyle::bsNone)
        return 0;
    if (!widget_ || !widget_->isVisible())
        return GetSystemMetrics(SM_CYCAPTION);
    return CaptionBarHeight(widget_);
}

int Form::WorkAreaHeight() const
{
    QScreen* screen = ScreenOf(widget_);
    return screen ? screen->availableGeometry().height() : std::numeric_limits<int>::max();
}

void Form::ApplyFrameFlags()
{
    auto* w = widget_;
    if (!w)
        return;
    Qt::WindowFlags flags = Qt::Window;
    const bool tool =
        borderStyle_ == TFormBorderStyle::bsToolWindow || borderStyle_ == TFormBorderStyle::bsSizeToolWin;
    if (tool)
        flags = Qt::Tool;
    if (borderStyle_ == TFormBorderStyle::bsNone || (style_ & WS_CAPTION) != WS_CAPTION) {
        flags |= Qt::FramelessWindowHint;
    } else {
        flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
        if (BorderIconSystemMenu)
            flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
        if (BorderIconMinimize && !tool && borderStyle_ != TFormBorderStyle::bsDialog)
            flags |= Qt::WindowMinimizeButtonHint;
        if (BorderIconMaximize && IsSizeable(borderStyle_) && !tool)
            flags |= Qt::WindowMaximizeButtonHint;
    }
    if (w->windowFlags() == flags)
        return;
    const bool wasVisible = w->isVisible();
    w->setWindowFlags(flags);   // hides the window
    if (wasVisible)
        ShowWindow();
}

void Form::ApplyGeometry()
{
    auto* w = static_cast<FormWidget*>(widget_);
    if (!w)
        return;
    ++geometryEpoch_;
    w->applyingGeometry = true;
    const int cw = ClientWidth(), ch = ClientHeight();
    if (IsSizeable(borderStyle_)) {
        w->setMinimumSize(0, 0);
        w->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        w->resize(cw, ch);
    } else {
        w->setFixedSize(cw, ch);
    }
    w->move(left_, top_);
    w->applyingGeometry = false;
}

void Form::ApplyVisibility()
{
    if (!widget_)
        return;
    if (visible_)
        ShowWindow();
    else
        widget_->hide();
}

void Form::ShowWindow()
{
    auto* w = widget_;
    if (!w)
        return;
    ApplyFrameFlags();
    if (position_ == TPosition::poScreenCenter) {
        if (QScreen* screen = ScreenOf(w)) {
            const QRect r = screen->geometry();
            left_ = r.x() + (r.width() - width_) / 2;
            top_ = r.y() + (r.height() - height_) / 2;
            ApplyGeometry();
        }
    }
    switch (windowState_) {
    case TWindowState::wsMaximized: {
        // The window system may need help, unless the program sizes the window itself or leaves the state meanwhile.
        const uint64_t epoch = ++geometryEpoch_;
        ShowMaximized(w, [this, epoch] {
            return epoch == geometryEpoch_ && windowState_ == TWindowState::wsMaximized;
        });
        break;
    }
    case TWindowState::wsMinimized:
        w->showMinimized();
        break;
    default:
        if (w->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized))
            w->showNormal();
        else
            w->show();
        break;
    }
    RaiseAndActivate(w);
    if (ActiveControl)
        ActiveControl->SetFocus();
    else if (!w->focusWidget())
        w->setFocus();
}

void Form::SetWindowState(TWindowState state)
{
    windowState_ = state;
    if (visible_)
        ShowWindow();
}

void Form::WindowStateChanged(TWindowState state) { windowState_ = state; }

void Form::WindowMoved(int left, int top)
{
    // Where the user (or the window manager) put the window is where it stays when the program
    // changes its size later.
    left_ = left;
    top_ = top;
}

void Form::Show()
{
    if (visible_) {
        ShowWindow();   // brings it to the front
        return;
    }
    visible_ = true;
    ShowWindow();
    if (OnShow)
        OnShow(this);
}

void Form::Hide()
{
    visible_ = false;
    if (widget_)
        widget_->hide();
}

void Form::CloseRequested()
{
    if (OnCloseRequest)
        OnCloseRequest(this);
    else
        Close();
}

void Form::Close()
{
    TCloseAction action = TCloseAction::caHide;
    if (OnClose)
        OnClose(this, action);
    if (action == TCloseAction::caNone)
        return;
    if (FormHost* host = CurrentFormHost(); host && host->MainForm() == this) {
        host->Terminate();
        return;
    }
    // The forms are single instances that live until exit, so freeing one means hiding it.
    if (action == TCloseAction::caMinimize)
        SetWindowState(TWindowState::wsMinimized);
    else
        Hide();
}

namespace {

Button* DefaultButtonIn(const WinControl* parent)
{
    for (Control* c : parent->Controls()) {
        if (auto* b = dynamic_cast<Button*>(c); b && b->Default() && b->Visible() && b->Enabled())
            return b;
        if (auto* w = dynamic_cast<WinControl*>(c))
            if (Button* b = DefaultButtonIn(w))
                return b;
    }
    return nullptr;
}

}   // namespace

void Form::KeyDown(uint16_t key, TShiftState shift)
{
    constexpr uint16_t kEnter = 13;
    if (key == kEnter)
        if (Button* button = DefaultButtonIn(this)) {
            button->Click();
            return;
        }
    if (!OnKeyDown)
        return;
    uint16_t k = key;
    OnKeyDown(this, k, shift);
}

void Form::Resized()
{
    WinControl::Resized();
    if (OnResize)
        OnResize(this);
}

void Form::WindowResized(int clientWidth, int clientHeight)
{
    if (clientWidth == ClientWidth() && clientHeight == ClientHeight())
        return;
    width_ = clientWidth + FrameWidth();
    height_ = clientHeight + FrameHeight();
    RunGuarded([this] { Resized(); });
}

void Form::ColorChanged()
{
    if (!widget_)
        return;
    QPalette pal = widget_->palette();
    pal.setColor(QPalette::Window, QtColor(Color()));
    widget_->setPalette(pal);
}
