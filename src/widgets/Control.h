#pragma once
// The base every control builds on: the property plumbing shared by all controls (bounds, parent,
// visibility, enabled state, fonts and colours taken from the parent until set, cursor, hint,
// pop-up menu, click) and WinControl, the control that holds others and lays out the aligned ones
// (AlignLayout.h) whenever a child or the control itself changes size, alignment or visibility.
//
// Geometry is ours: a parent lays out its aligned children itself and pushes the result into the
// Qt widgets; no Qt layout is involved. Events raised by the user (Qt input) run through the form
// host's handler wrapper (FormHost.h). Calls made by the program (SetText, Click, Close...) run
// the handler directly, so an exception goes back to the calling handler.
#include "widgets/AlignLayout.h"
#include "widgets/Component.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QWidget;
class Control;
class WinControl;
class PopupMenu;
class Form;

// Colours as 0xRRGGBB.
using TColor = uint32_t;
constexpr TColor clBlack = 0x000000, clWhite = 0xFFFFFF, clRed = 0xFF0000, clBlue = 0x0000FF,
                 clNavy = 0x000080, clTeal = 0x008080, clMaroon = 0x800000, clYellow = 0xFFFF00,
                 clGray = 0x808080, clSilver = 0xC0C0C0, clBtnFace = 0xF0F0F0;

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
    // Runs changed here and in every child down the tree that shows the property from its parent.
    void NotifyInherited(bool Control::*fromParent, void (Control::*changed)());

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
    // The children as the alignment layout sees them, and the client area it lays them out in.
    std::vector<LayoutChild> LayoutChildren() const;
    LayoutRect ClientArea() const;
    std::vector<Control*> children_;
    bool realigning_ = false;
    bool destroying_ = false;
};
