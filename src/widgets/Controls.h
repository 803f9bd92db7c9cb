#pragma once
// Forms and controls with the component library's behaviour: owner/parent, alignment
// (Top, Bottom, Left, Right, then Client; None keeps its bounds), Visible/Enabled as the control's
// own flags, fonts by pixel height. Geometry is ours: a parent lays out its aligned children itself
// (WinControl::Realign) and pushes the result into the Qt widgets; no Qt layout is involved.
//
// Events raised by the user (Qt input) run through the form host's handler wrapper (FormHost.h).
// Calls made by the program (SetText, Click, Close...) run the handler directly, so an exception
// goes back to the calling handler, as in the component library.
#include "image/Bitmap.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QWidget;
class Component;
class Control;
class WinControl;
class PopupMenu;
class Form;

// Colours as 0xRRGGBB.
using TColor = uint32_t;
constexpr TColor clBlack = 0x000000, clWhite = 0xFFFFFF, clRed = 0xFF0000, clBlue = 0x0000FF,
                 clNavy = 0x000080, clTeal = 0x008080, clMaroon = 0x800000, clYellow = 0xFFFF00,
                 clGray = 0x808080, clSilver = 0xC0C0C0, clBtnFace = 0xF0F0F0;

enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };
enum TAlignment { taLeftJustify, taRightJustify, taCenter };
enum TCursor { crDefault, crHandPoint };
enum TBevelCut { bvNone, bvLowered, bvRaised };
enum class TBorderStyle { bsNone, bsSingle };
enum class TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
enum class TWindowState { wsNormal, wsMinimized, wsMaximized };
enum class TPosition { poDesigned, poScreenCenter };
enum class TCloseAction { caNone, caHide, caFree, caMinimize };

// Modifier state of a key or mouse event, and where a key press came from.
struct TShiftState {
    bool Shift = false, Ctrl = false, Alt = false;
    // The key is held down and this press is the keyboard's auto-repeat of it.
    bool Repeat = false;
    // The press comes from the program's own input queue (Application::PostKeyDown), not a keyboard.
    bool Injected = false;
};

// A font by pixel height. Name is the face the form asks for; the platform maps it to an
// installed family (Times New Roman -> Liberation Serif, MS Sans Serif -> a sans face,
// 굴림/굴림체 -> Nanum).
struct TFont {
    std::string Name = "MS Sans Serif";
    int Height = 11;   // pixels
    TColor Color = clBlack;
    bool Bold = false, Italic = false, Underline = false;
    bool operator==(const TFont& o) const
    {
        return Name == o.Name && Height == o.Height && Color == o.Color && Bold == o.Bold &&
            Italic == o.Italic && Underline == o.Underline;
    }
    bool operator!=(const TFont& o) const { return !(*this == o); }
};

using TNotifyEvent = std::function<void(Component* Sender)>;
using TKeyEvent = std::function<void(Component* Sender, uint16_t& Key, TShiftState Shift)>;
using TCloseEvent = std::function<void(Component* Sender, TCloseAction& Action)>;

// Owns the components created with it as owner and deletes them (last created first) when it goes.
class Component {
public:
    explicit Component(Component* Owner);
    virtual ~Component();
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    Component* Owner() const { return owner_; }
    const std::vector<Component*>& Components() const { return owned_; }
    std::string Name;

protected:
    // Deletes the owned components, last created first.
    void DestroyComponents();

private:
    Component* owner_ = nullptr;
    std::vector<Component*> owned_;
};

class Control : public Component {
public:
    explicit Control(Component* Owner);
    ~Control() override;

    WinControl* Parent() const { return parent_; }
    void SetParent(WinControl* parent);

    int Left() const { return left_; }
    int Top() const { return top_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    void SetLeft(int v);
    void SetTop(int v);
    void SetWidth(int v);
    void SetHeight(int v);
    void SetBounds(int left, int top, int width, int height);
    virtual int ClientWidth() const { return width_; }
    virtual int ClientHeight() const { return height_; }
    // A length of this control in the screen's own pixels: times the scale the window system
    // draws its window at (1 on an unscaled screen), rounded to the nearest pixel. A bitmap of
    // DeviceWidth x DeviceHeight is drawn one bitmap pixel per screen pixel.
    int DevicePixels(int length) const;
    int DeviceWidth() const { return DevicePixels(width_); }
    int DeviceHeight() const { return DevicePixels(height_); }

    TAlign Align() const { return align_; }
    void SetAlign(TAlign align);

    bool Visible() const { return visible_; }   // the control's own flag
    void SetVisible(bool visible);
    void Show() { SetVisible(true); }
    void Hide() { SetVisible(false); }
    bool Showing() const;   // visible itself and every parent up to a shown form

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);

    // Until a font or colour of its own is set, a control shows its parent's (ParentFont; ParentColor
    // for the controls that start with it, such as labels).
    const TFont& Font() const;
    void SetFont(const TFont& font);
    bool ParentFont() const { return parentFont_; }
    void SetParentFont(bool v);
    TColor Color() const;
    void SetColor(TColor color);
    bool ParentColor() const { return parentColor_; }
    void SetParentColor(bool v);
    TCursor Cursor() const { return cursor_; }
    void SetCursor(TCursor cursor);
    const std::string& Hint() const { return hint_; }
    void SetHint(const std::string& hint);
    bool ShowHint() const { return showHint_; }
    void SetShowHint(bool show);
    ::PopupMenu* PopupMenu() const { return popupMenu_; }
    void SetPopupMenu(::PopupMenu* menu) { popupMenu_ = menu; }

    TNotifyEvent OnClick;
    // Runs OnClick (the program's way of clicking; the user's click also lands here).
    virtual void Click();
    // Notifications of the mouse entering and leaving the control.
    virtual void MouseEnter() {}
    virtual void MouseLeave() {}

    void Repaint();
    void BringToFront();
    // Gives the control the keyboard focus (within its window; the window's own activation is
    // the window system's).
    virtual void SetFocus();

    // Platform use only: the widget that shows this control.
    QWidget* Widget() const { return widget_; }

protected:
    // Subclasses create their widget in their constructor and hand it over here.
    void AttachWidget(QWidget* widget);
    virtual void FontChanged() {}
    virtual void ColorChanged() {}
    // The size changed (by the program, the parent's layout or the window): WinControls lay their
    // children out again, forms also run OnResize.
    virtual void Resized() {}
    void BoundsChanged();   // re-align the parent (aligned controls) and push the geometry
    friend class WinControl;
    virtual void ApplyGeometry();
    virtual void ApplyVisibility();
    // Bounds set by the parent's layout: no new layout of the parent.
    void PlaceByParent(int left, int top, int width, int height);
    void NotifyFontChanged();
    void NotifyColorChanged();

    WinControl* parent_ = nullptr;
    int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
    TAlign align_ = alNone;
    bool visible_ = true;
    bool enabled_ = true;
    TFont font_;
    TColor color_ = clBtnFace;
    TCursor cursor_ = crDefault;
    bool parentFont_ = true;
    bool parentColor_ = false;
    std::string hint_;
    bool showHint_ = false;
    ::PopupMenu* popupMenu_ = nullptr;
    QWidget* widget_ = nullptr;
};

// A control that holds other controls and lays out the aligned ones.
class WinControl : public Control {
public:
    explicit WinControl(Component* Owner);
    ~WinControl() override;

    const std::vector<Control*>& Controls() const { return children_; }
    // The area children are laid out in, in this control's coordinates (inside borders and bevels).
    virtual void ClientRect(int& left, int& top, int& width, int& height) const;
    int ClientWidth() const override;
    int ClientHeight() const override;
    // Lays the aligned children out: Top, Bottom, Left, Right, then Client fills the rest;
    // alNone children keep their bounds. Runs whenever a child or this control changes size,
    // alignment or visibility.
    void Realign();
    // The area a visible client-aligned child covers now: what the aligned edges leave of the
    // client area.
    void ClientAlignedRect(int& left, int& top, int& width, int& height) const;

protected:
    void Resized() override { Realign(); }

private:
    friend class Control;
    // Walks the visible aligned children in layout order, handing each with its place to `place`
    // (when given); leaves the client-aligned area in the four values.
    void LayOutAligned(const std::function<void(Control*, int, int, int, int)>& place, int& left, int& top,
                       int& width, int& height) const;
    std::vector<Control*> children_;
    bool realigning_ = false;
    bool destroying_ = false;
};

// A panel: frame, bevels, caption text.
class Panel : public WinControl {
public:
    explicit Panel(Component* Owner);
    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& caption);
    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment a);
    TBevelCut BevelOuter() const { return bevelOuter_; }
    void SetBevelOuter(TBevelCut b);
    TBevelCut BevelInner() const { return bevelInner_; }
    void SetBevelInner(TBevelCut b);
    int BevelWidth() const { return bevelWidth_; }
    void SetBevelWidth(int w);
    TBorderStyle BorderStyle() const { return borderStyle_; }
    void SetBorderStyle(TBorderStyle s);
    int BorderWidth() const { return borderWidth_; }
    void SetBorderWidth(int w);
    void ClientRect(int& left, int& top, int& width, int& height) const override;

private:
    std::string caption_;
    TAlignment alignment_ = taCenter;
    TBevelCut bevelOuter_ = bvRaised, bevelInner_ = bvNone;
    int bevelWidth_ = 1;
    TBorderStyle borderStyle_ = TBorderStyle::bsNone;
    int borderWidth_ = 0;
};

// The picture of an image control: one bitmap.
class Picture {
public:
    explicit Picture(Control* owner) : owner_(owner) {}
    ::Bitmap& Bitmap() { return bitmap_; }
    const ::Bitmap& Bitmap() const { return bitmap_; }
    // Loads a BMP file (name matched without regard to letter case); errors as Bitmap::LoadFromFile,
    // with the path as given. The picture is unchanged on failure.
    void LoadFromFile(const std::string& path);
    void SaveToFile(const std::string& path) const;
    void Changed();   // repaint the owner

private:
    Control* owner_;
    ::Bitmap bitmap_;
};

// Draws its picture's bitmap centred at its own size and clipped (Center), at the top-left
// (neither), or stretched over the whole control (Stretch).
class Image : public Control {
public:
    explicit Image(Component* Owner);
    ~Image() override;
    ::Picture* Picture() { return &picture_; }
    const ::Picture* Picture() const { return &picture_; }
    bool Center() const { return center_; }
    void SetCenter(bool v);
    bool Stretch() const { return stretch_; }
    void SetStretch(bool v);
    bool Transparent() const { return transparent_; }
    void SetTransparent(bool v);

private:
    ::Picture picture_;
    bool center_ = false, stretch_ = false, transparent_ = false;
};

class Label : public Control {
public:
    explicit Label(Component* Owner);
    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& caption);
    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment a);
    bool Transparent() const { return transparent_; }
    void SetTransparent(bool v);

protected:
    void FontChanged() override;
    void ColorChanged() override;

private:
    std::string caption_;
    TAlignment alignment_ = taLeftJustify;
    bool transparent_ = false;
};

class Edit : public Control {
public:
    explicit Edit(Component* Owner);
    const std::string& Text() const { return text_; }
    // Sets the text; when it differs from the current text OnChange runs at once.
    void SetText(const std::string& text);
    int TabOrder() const { return tabOrder_; }
    void SetTabOrder(int order);
    TNotifyEvent OnChange;
    // The user's typing lands here (through the handler wrapper).
    void UserEdited(const std::string& text);
    // An edit box that takes the focus selects its text, so typing replaces it.
    void SetFocus() override;

protected:
    void FontChanged() override;
    void ColorChanged() override;

private:
    std::string text_;
    int tabOrder_ = 0;
};

class Button : public Control {
public:
    explicit Button(Component* Owner);
    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& caption);
    int TabOrder() const { return tabOrder_; }
    void SetTabOrder(int order);
    // Shows the OK glyph beside the caption.
    void SetOkGlyph(bool on);
    // The default button of its form: Enter clicks it.
    bool Default() const { return default_; }
    void SetDefault(bool on) { default_ = on; }
    void Click() override;   // does nothing while disabled

protected:
    void FontChanged() override;

private:
    std::string caption_;
    int tabOrder_ = 0;
    bool default_ = false;
};

class Memo : public Control {
public:
    explicit Memo(Component* Owner);
    const std::vector<std::string>& Lines() const { return lines_; }
    void SetLines(const std::vector<std::string>& lines);
    std::string Text() const;   // lines joined with '\n'
    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment a);

protected:
    void FontChanged() override;
    void ColorChanged() override;

private:
    std::vector<std::string> lines_;
    TAlignment alignment_ = taLeftJustify;
};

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
    void FillScreenIfNotMaximized();
    std::string caption_;
    TWindowState windowState_ = TWindowState::wsNormal;
    TFormBorderStyle borderStyle_ = TFormBorderStyle::bsSizeable;
    TPosition position_ = TPosition::poDesigned;
    uint32_t style_ = WS_CAPTION;
    uint64_t geometryEpoch_ = 0;   // counts the program's size and place changes
};

// Virtual-key codes the program reacts to.
constexpr uint16_t VK_PRIOR = 33, VK_NEXT = 34, VK_END = 35, VK_HOME = 36, VK_LEFT = 37, VK_UP = 38,
                   VK_RIGHT = 39, VK_DOWN = 40, VK_INSERT = 45, VK_F1 = 112, VK_F2 = 113, VK_F3 = 114;
