// The property plumbing shared by every control (bounds, parent, visibility, fonts and colours
// inherited from the parent, cursor, hint, focus) and WinControl's children with their layout.
#include "widgets/Control.h"

#include "widgets/Form.h"
#include "widgets/QtWidgets.h"

#include <QApplication>
#include <algorithm>

namespace {

// Deleting widgets needs the Qt application; a control outliving it leaves its widget behind.
void DeleteWidget(QWidget* widget)
{
    if (widget && QCoreApplication::instance())
        delete widget;
}

// Switches a property (font, colour) between the parent's and the control's own; a control taking
// its own keeps showing what it showed. False when nothing changes.
template <typename T>
bool SwitchFromParent(bool fromParent, bool& flag, T& own, const T& shown)
{
    // The caller evaluates shown while the flag still has its old value, so a control leaving its
    // parent's font copies that font before the flag flips.
    if (fromParent == flag)
        return false;
    if (!fromParent)
        own = shown;
    flag = fromParent;
    return true;
}

}   // namespace

// --- Control -----------------------------------------------------------------------------------

Control::Control(Component* Owner) : Component(Owner) {}

// The control leaves the parent's list before Realign, so the siblings are laid out without it and
// the parent never places a half-destroyed control. The widget is unlinked first and deleted last.
Control::~Control()
{
    if (auto* cw = dynamic_cast<ControlWidget*>(widget_))
        cw->unlink();
    if (parent_) {
        auto& list = parent_->children_;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
        parent_->Realign();
    }
    DeleteWidget(widget_);
    widget_ = nullptr;
}

// Brings a new widget in line with the state the control already holds. Call it after the default
// size is set; with no parent yet, the widget stays hidden.
void Control::AttachWidget(QWidget* widget)
{
    widget_ = widget;
    widget_->setEnabled(enabled_);
    ApplyGeometry();
    ApplyVisibility();
}

// The old parent is laid out once the control has left its list, and the new parent last, when the
// control is in its list and has its inherited font and colour. Setting the same parent again
// changes nothing, not even the stacking order.
void Control::SetParent(WinControl* parent)
{
    if (parent == parent_)
        return;
    if (parent_) {
        auto& list = parent_->children_;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
        parent_->Realign();
    }
    parent_ = parent;
    if (parent_)
        parent_->children_.push_back(this);
    if (widget_) {
        // A widget joining a parent goes on top of its siblings, as a control created later does.
        widget_->setParent(parent_ ? parent_->Widget() : nullptr);
        // Qt hides a widget and moves it to 0,0 when its parent changes, so both position and
        // visibility have to be applied again.
        ApplyGeometry();
        ApplyVisibility();
    }
    // A control with its own font looks the same under any parent, so only an inheriting one is
    // told; the colour below follows the same rule.
    if (parentFont_)
        NotifyFontChanged();
    if (parentColor_)
        NotifyColorChanged();
    if (parent_)
        parent_->Realign();
}

namespace {

qreal DevicePixelRatio(const QWidget* widget)
{
    return widget ? widget->devicePixelRatioF() : qApp ? qApp->devicePixelRatio() : 1.0;
}

}   // namespace

// Rounds to the nearest whole pixel: at a ratio of 1.5, a length of 10 gives 15. Without a widget
// the application's ratio is used, and without an application 1.0.
int Control::DevicePixels(int length) const { return qRound(length * DevicePixelRatio(widget_)); }

void Control::SetLeft(int v) { SetBounds(v, top_, width_, height_); }
void Control::SetTop(int v) { SetBounds(left_, v, width_, height_); }
void Control::SetWidth(int v) { SetBounds(left_, top_, v, height_); }
void Control::SetHeight(int v) { SetBounds(left_, top_, width_, v); }

void Control::SetBounds(int left, int top, int width, int height)
{
    // Clamping comes before the comparison, so asking for width -5 on a control of width 0 counts
    // as no change.
    width = std::max(0, width);
    height = std::max(0, height);
    if (left == left_ && top == top_ && width == width_ && height == height_)
        return;
    const bool sized = width != width_ || height != height_;
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
    ApplyGeometry();
    if (sized)
        Resized();
    BoundsChanged();
}

// Used by the parent's layout. It differs from SetBounds in not calling BoundsChanged, so a
// placement does not ask the parent for yet another layout.
void Control::PlaceByParent(int left, int top, int width, int height)
{
    if (left == left_ && top == top_ && width == width_ && height == height_)
        return;
    const bool sized = width != width_ || height != height_;
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
    ApplyGeometry();
    if (sized)
        Resized();
}

void Control::BoundsChanged()
{
    // The parent's layout may move or size this control again (an aligned control keeps only the
    // size along its edge).
    if (parent_)
        parent_->Realign();
}

void Control::ApplyGeometry()
{
    if (widget_)
        widget_->setGeometry(left_, top_, width_, height_);
}

void Control::ApplyVisibility()
{
    if (!widget_)
        return;
    // A control without a parent has no window to show in; showing its widget would make it one.
    if (!parent_)
        widget_->hide();
    else
        widget_->setVisible(visible_);
}

void Control::SetAlign(TAlign align)
{
    if (align == align_)
        return;
    // The layout writes its results into the control's own bounds, so switching back to alNone
    // leaves the control where it was last placed.
    align_ = align;
    if (parent_)
        parent_->Realign();
}

void Control::SetVisible(bool visible)
{
    if (visible == visible_)
        return;
    visible_ = visible;
    ApplyVisibility();
    // Hidden children take no part in the layout, so the siblings take over the space or give it
    // back.
    if (parent_)
        parent_->Realign();
}

// Walks up the parents until it meets a Form: each control on the way must be visible, and a chain
// that ends without a Form is not showing.
bool Control::Showing() const
{
    if (!visible_)
        return false;
    if (dynamic_cast<const Form*>(this))
        return true;
    return parent_ && parent_->Showing();
}

void Control::SetEnabled(bool enabled)
{
    enabled_ = enabled;
    if (widget_)
        widget_->setEnabled(enabled);
}

// Climbs while each control inherits; the first one with its own font, or without a parent,
// supplies the answer. The reference points into that control and is not a copy.
const TFont& Control::Font() const
{
    if (parentFont_ && parent_)
        return parent_->Font();
    return font_;
}

void Control::SetFont(const TFont& font)
{
    // Setting a font ends inheritance, so later changes to the parent's font no longer reach this
    // control.
    font_ = font;
    parentFont_ = false;
    NotifyFontChanged();
}

void Control::SetParentFont(bool v)
{
    if (SwitchFromParent(v, parentFont_, font_, Font()))
        NotifyFontChanged();
}

void Control::NotifyFontChanged() { NotifyInherited(&Control::parentFont_, &Control::FontChanged); }

TColor Control::Color() const
{
    if (parentColor_ && parent_)
        return parent_->Color();
    return color_;
}

void Control::SetColor(TColor color)
{
    color_ = color;
    parentColor_ = false;
    NotifyColorChanged();
}

void Control::SetParentColor(bool v)
{
    if (SwitchFromParent(v, parentColor_, color_, Color()))
        NotifyColorChanged();
}

void Control::NotifyColorChanged() { NotifyInherited(&Control::parentColor_, &Control::ColorChanged); }

// One walk serves both font and colour: fromParent picks the inheritance flag and changed the
// hook, which still reaches a derived class's override. A child with its own value stops the walk
// for its whole subtree, since nothing below it inherits from here.
void Control::NotifyInherited(bool Control::*fromParent, void (Control::*changed)())
{
    (this->*changed)();
    if (widget_)
        widget_->update();
    if (auto* wc = dynamic_cast<WinControl*>(this))
        for (Control* c : wc->children_)
            if (c->*fromParent)
                c->NotifyInherited(fromParent, changed);
}

void Control::SetCursor(TCursor cursor)
{
    cursor_ = cursor;
    if (!widget_)
        return;
    if (cursor == crHandPoint)
        widget_->setCursor(Qt::PointingHandCursor);
    else
        widget_->unsetCursor();
}

void Control::SetHint(const std::string& hint)
{
    hint_ = hint;
    if (widget_)
        widget_->setToolTip(showHint_ ? QtString(hint_) : QString());
}

void Control::SetShowHint(bool show)
{
    showHint_ = show;
    // Sets the same text again so that the tool tip appears or is emptied according to the new
    // flag.
    SetHint(hint_);
}

void Control::Click()
{
    if (OnClick)
        OnClick(this);
}

void Control::Repaint()
{
    if (widget_)
        widget_->repaint();
}

void Control::SetFocus()
{
    if (widget_)
        widget_->setFocus(Qt::OtherFocusReason);
}

void Control::BringToFront()
{
    if (widget_)
        widget_->raise();
    if (parent_) {
        // The end of the list matches the top of Qt's stacking. List order also settles ties in
        // the layout, so equally placed siblings may swap places, hence the Realign.
        auto& list = parent_->children_;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
        list.push_back(this);
        parent_->Realign();
    }
}

// --- WinControl --------------------------------------------------------------------------------

WinControl::WinControl(Component* Owner) : Control(Owner) {}

WinControl::~WinControl()
{
    // From here on the widget must not call back into a half-destroyed control.
    if (auto* cw = dynamic_cast<ControlWidget*>(widget_))
        cw->unlink();
    // Each owned child asks its parent for a layout as it is deleted; this flag turns those
    // requests away.
    destroying_ = true;
    // The owned components must go now, while children_ still exists, because a child's destructor
    // removes itself from that list. Leaving it to Component's destructor would be too late.
    DestroyComponents();
    // Children owned elsewhere outlive this parent without a window.
    for (Control* c : std::vector<Control*>(children_)) {
        c->parent_ = nullptr;
        if (c->widget_) {
            c->widget_->hide();
            // Qt deletes child widgets along with their parent, so a surviving control's widget is
            // detached before this one is deleted.
            c->widget_->setParent(nullptr);
        }
    }
    children_.clear();
}

void WinControl::ClientRect(int& left, int& top, int& width, int& height) const
{
    left = 0;
    top = 0;
    width = width_;
    height = height_;
}

int WinControl::ClientWidth() const { return ClientArea().width; }

int WinControl::ClientHeight() const { return ClientArea().height; }

// Lays out the aligned children from their current bounds. A request that comes back here while
// children are being placed returns at once and is not queued, which ends the recursion.
void WinControl::Realign()
{
    if (realigning_ || destroying_)
        return;
    struct Flag {
        bool& f;
        explicit Flag(bool& flag) : f(flag) { f = true; }
        // Resetting in the destructor clears the flag even if placing a child throws.
        ~Flag() { f = false; }
    } flag(realigning_);
    // Placing a child may lay out its own children; this parent's list stays as it was read.
    const std::vector<Control*> children = children_;
    // The indices in the result refer to children_ as it stands here, which matches the copy taken
    // just above.
    const AlignedLayout layout = LayOutAligned(ClientArea(), LayoutChildren());
    for (size_t i : layout.placed) {
        const LayoutRect& r = layout.bounds[i];
        children[i]->PlaceByParent(r.left, r.top, r.width, r.height);
    }
}

void WinControl::ClientAlignedRect(int& left, int& top, int& width, int& height) const
{
    // Runs the same layout as Realign but takes just the remaining area; no child is moved.
    const LayoutRect area = LayOutAligned(ClientArea(), LayoutChildren()).clientArea;
    left = area.left;
    top = area.top;
    width = area.width;
    height = area.height;
}

LayoutRect WinControl::ClientArea() const
{
    LayoutRect area;
    ClientRect(area.left, area.top, area.width, area.height);
    return area;
}

std::vector<LayoutChild> WinControl::LayoutChildren() const
{
    std::vector<LayoutChild> children;
    children.reserve(children_.size());
    // Hidden and unaligned children are included too, so that an index here is also an index into
    // children_.
    for (const Control* c : children_)
        children.push_back({c->align_, c->visible_, {c->left_, c->top_, c->width_, c->height_}});
    return children;
}
