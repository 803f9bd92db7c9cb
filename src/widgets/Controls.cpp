#include "widgets/Controls.h"

#include "widgets/FormHost.h"
#include "image/Exception.h"
#include "core/Files.h"
#include "widgets/QtWidgets.h"

#include <QApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <limits>

namespace {

// A caption bar's height, fixed on this platform: the window manager draws its own bar, whose
// height the program cannot know, and the caption-bar commands only need the amount to be stable.
constexpr int kCaptionHeight = 19;

// Deleting widgets needs the Qt application; a control outliving it leaves its widget behind.
void DeleteWidget(QWidget* widget)
{
    if (widget && QCoreApplication::instance())
        delete widget;
}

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

// --- Component ---------------------------------------------------------------------------------

Component::Component(Component* Owner) : owner_(Owner)
{
    if (owner_)
        owner_->owned_.push_back(this);
}

Component::~Component()
{
    DestroyComponents();
    if (owner_) {
        auto& list = owner_->owned_;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
}

void Component::DestroyComponents()
{
    while (!owned_.empty()) {
        Component* c = owned_.back();
        owned_.pop_back();
        c->owner_ = nullptr;
        delete c;
    }
}

// --- Control -----------------------------------------------------------------------------------

Control::Control(Component* Owner) : Component(Owner) {}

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

void Control::AttachWidget(QWidget* widget)
{
    widget_ = widget;
    widget_->setEnabled(enabled_);
    ApplyGeometry();
    ApplyVisibility();
}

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
        ApplyGeometry();
        ApplyVisibility();
    }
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

int Control::DevicePixels(int length) const { return qRound(length * DevicePixelRatio(widget_)); }

void Control::SetLeft(int v) { SetBounds(v, top_, width_, height_); }
void Control::SetTop(int v) { SetBounds(left_, v, width_, height_); }
void Control::SetWidth(int v) { SetBounds(left_, top_, v, height_); }
void Control::SetHeight(int v) { SetBounds(left_, top_, width_, v); }

void Control::SetBounds(int left, int top, int width, int height)
{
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
    if (parent_)
        parent_->Realign();
}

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

const TFont& Control::Font() const
{
    if (parentFont_ && parent_)
        return parent_->Font();
    return font_;
}

void Control::SetFont(const TFont& font)
{
    font_ = font;
    parentFont_ = false;
    NotifyFontChanged();
}

void Control::SetParentFont(bool v)
{
    if (v == parentFont_)
        return;
    if (!v)
        font_ = Font();   // keeps showing the font it showed
    parentFont_ = v;
    NotifyFontChanged();
}

void Control::NotifyFontChanged()
{
    FontChanged();
    if (widget_)
        widget_->update();
    if (auto* wc = dynamic_cast<WinControl*>(this))
        for (Control* c : wc->children_)
            if (c->parentFont_)
                c->NotifyFontChanged();
}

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
    if (v == parentColor_)
        return;
    if (!v)
        color_ = Color();
    parentColor_ = v;
    NotifyColorChanged();
}

void Control::NotifyColorChanged()
{
    ColorChanged();
    if (widget_)
        widget_->update();
    if (auto* wc = dynamic_cast<WinControl*>(this))
        for (Control* c : wc->children_)
            if (c->parentColor_)
                c->NotifyColorChanged();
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
    destroying_ = true;
    DestroyComponents();
    // Children owned elsewhere outlive this parent without a window.
    for (Control* c : std::vector<Control*>(children_)) {
        c->parent_ = nullptr;
        if (c->widget_) {
            c->widget_->hide();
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

int WinControl::ClientWidth() const
{
    int l, t, w, h;
    ClientRect(l, t, w, h);
    return w;
}

int WinControl::ClientHeight() const
{
    int l, t, w, h;
    ClientRect(l, t, w, h);
    return h;
}

void WinControl::Realign()
{
    if (realigning_ || destroying_)
        return;
    struct Flag {
        bool& f;
        explicit Flag(bool& flag) : f(flag) { f = true; }
        ~Flag() { f = false; }
    } flag(realigning_);
    int left, top, width, height;
    LayOutAligned([](Control* c, int l, int t, int w, int h) { c->PlaceByParent(l, t, w, h); }, left, top, width,
                  height);
}

void WinControl::ClientAlignedRect(int& left, int& top, int& width, int& height) const
{
    LayOutAligned(nullptr, left, top, width, height);
}

void WinControl::LayOutAligned(const std::function<void(Control*, int, int, int, int)>& place, int& left, int& top,
                               int& width, int& height) const
{
    ClientRect(left, top, width, height);
    int right = left + width, bottom = top + height;

    for (TAlign kind : {alTop, alBottom, alLeft, alRight, alClient}) {
        std::vector<Control*> list;
        for (Control* c : children_)
            if (c->visible_ && c->align_ == kind)
                list.push_back(c);
        // Within one kind, the control nearer its edge goes first; ties keep creation order.
        std::stable_sort(list.begin(), list.end(), [kind](const Control* a, const Control* b) {
            switch (kind) {
            case alTop:
                return a->top_ < b->top_;
            case alBottom:
                return a->top_ + a->height_ > b->top_ + b->height_;
            case alLeft:
                return a->left_ < b->left_;
            case alRight:
                return a->left_ + a->width_ > b->left_ + b->width_;
            default:
                return false;
            }
        });
        for (Control* c : list) {
            const int w = c->width_, h = c->height_;
            int x = left, y = top, cw = std::max(0, right - left), ch = std::max(0, bottom - top);
            switch (kind) {
            case alTop:
                ch = h;
                top += h;
                break;
            case alBottom:
                y = bottom - h;
                ch = h;
                bottom -= h;
                break;
            case alLeft:
                cw = w;
                left += w;
                break;
            case alRight:
                x = right - w;
                cw = w;
                right -= w;
                break;
            default:   // alClient: every client control covers the rest
                break;
            }
            if (place)
                place(c, x, y, cw, ch);
        }
    }
    width = std::max(0, right - left);
    height = std::max(0, bottom - top);
}

// --- Panel -------------------------------------------------------------------------------------

Panel::Panel(Component* Owner) : WinControl(Owner)
{
    width_ = 185;
    height_ = 41;
    AttachWidget(new PanelWidget(this));
}

void Panel::SetCaption(const std::string& caption)
{
    caption_ = caption;
    if (widget_)
        widget_->update();
}

void Panel::SetAlignment(TAlignment a)
{
    alignment_ = a;
    if (widget_)
        widget_->update();
}

void Panel::SetBevelOuter(TBevelCut b)
{
    bevelOuter_ = b;
    Realign();
    if (widget_)
        widget_->update();
}

void Panel::SetBevelInner(TBevelCut b)
{
    bevelInner_ = b;
    Realign();
    if (widget_)
        widget_->update();
}

void Panel::SetBevelWidth(int w)
{
    bevelWidth_ = std::max(1, w);
    Realign();
    if (widget_)
        widget_->update();
}

void Panel::SetBorderStyle(TBorderStyle s)
{
    borderStyle_ = s;
    Realign();
    if (widget_)
        widget_->update();
}

void Panel::SetBorderWidth(int w)
{
    borderWidth_ = std::max(0, w);
    Realign();
    if (widget_)
        widget_->update();
}

void Panel::ClientRect(int& left, int& top, int& width, int& height) const
{
    const int inset = borderWidth_ + (borderStyle_ == TBorderStyle::bsSingle ? 1 : 0) +
        (bevelOuter_ != bvNone ? bevelWidth_ : 0) + (bevelInner_ != bvNone ? bevelWidth_ : 0);
    left = inset;
    top = inset;
    width = std::max(0, width_ - 2 * inset);
    height = std::max(0, height_ - 2 * inset);
}

// --- Picture and Image -------------------------------------------------------------------------

void Picture::LoadFromFile(const std::string& path)
{
    try {
        bitmap_.LoadFromFile(ResolvePath(path));
    } catch (const EFOpenError&) {
        throw EFOpenError(CannotOpenFileMessage(path));   // the path as the caller named it
    }
    Changed();
}

void Picture::SaveToFile(const std::string& path) const { bitmap_.SaveToFile(path); }

void Picture::Changed()
{
    if (owner_ && owner_->Widget())
        owner_->Widget()->update();
}

Image::Image(Component* Owner) : Control(Owner), picture_(this)
{
    width_ = 105;
    height_ = 105;
    AttachWidget(new ImageWidget(this));
}

Image::~Image() = default;

void Image::SetCenter(bool v)
{
    center_ = v;
    picture_.Changed();
}

void Image::SetStretch(bool v)
{
    stretch_ = v;
    picture_.Changed();
}

void Image::SetTransparent(bool v)
{
    transparent_ = v;
    picture_.Changed();
}

// --- Label -------------------------------------------------------------------------------------

Label::Label(Component* Owner) : Control(Owner)
{
    parentColor_ = true;
    width_ = 65;
    height_ = 13;
    AttachWidget(new LabelWidget(this));
}

void Label::SetCaption(const std::string& caption)
{
    caption_ = caption;
    if (widget_)
        widget_->update();
}

void Label::SetAlignment(TAlignment a)
{
    alignment_ = a;
    if (widget_)
        widget_->update();
}

void Label::SetTransparent(bool v)
{
    transparent_ = v;
    if (widget_)
        widget_->update();
}

void Label::FontChanged()
{
    if (widget_)
        widget_->update();
}

void Label::ColorChanged()
{
    if (widget_)
        widget_->update();
}

// --- Edit, Button, Memo ------------------------------------------------------------------------

namespace {

// Qt's tab chain follows the controls' tab orders within their parent.
void ApplyTabOrder(WinControl* parent)
{
    if (!parent)
        return;
    std::vector<std::pair<int, QWidget*>> chain;
    for (Control* c : parent->Controls()) {
        if (auto* e = dynamic_cast<Edit*>(c))
            chain.emplace_back(e->TabOrder(), e->Widget());
        else if (auto* b = dynamic_cast<Button*>(c))
            chain.emplace_back(b->TabOrder(), b->Widget());
    }
    std::stable_sort(chain.begin(), chain.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t i = 1; i < chain.size(); ++i)
        QWidget::setTabOrder(chain[i - 1].second, chain[i].second);
}

void SetWidgetColours(QWidget* widget, TColor background, TColor text)
{
    QPalette pal = widget->palette();
    pal.setColor(QPalette::Base, QtColor(background));
    pal.setColor(QPalette::Text, QtColor(text));
    widget->setPalette(pal);
}

}   // namespace

Edit::Edit(Component* Owner) : Control(Owner)
{
    color_ = clWhite;
    width_ = 121;
    height_ = 21;
    auto* line = new QLineEdit();
    line->setFocusPolicy(Qt::StrongFocus);
    QObject::connect(line, &QLineEdit::textEdited, line,
                     [this](const QString& text) { UserEdited(StdString(text)); });
    AttachWidget(line);
    FontChanged();
    ColorChanged();
}

void Edit::SetText(const std::string& text)
{
    if (text == text_)
        return;
    text_ = text;
    if (auto* line = static_cast<QLineEdit*>(widget_))
        line->setText(QtString(text_));   // setText does not count as the user's edit
    if (OnChange)
        OnChange(this);
}

void Edit::UserEdited(const std::string& text)
{
    RunGuarded([this, text] {
        if (text == text_)
            return;
        text_ = text;
        if (auto* line = static_cast<QLineEdit*>(widget_); line && StdString(line->text()) != text)
            line->setText(QtString(text));
        if (OnChange)
            OnChange(this);
    });
}

void Edit::SetFocus()
{
    Control::SetFocus();
    if (auto* line = static_cast<QLineEdit*>(widget_))
        line->selectAll();
}

void Edit::SetTabOrder(int order)
{
    tabOrder_ = order;
    ApplyTabOrder(parent_);
}

void Edit::FontChanged()
{
    if (widget_) {
        widget_->setFont(QtFont(Font()));
        SetWidgetColours(widget_, Color(), Font().Color);
    }
}

void Edit::ColorChanged()
{
    if (widget_)
        SetWidgetColours(widget_, Color(), Font().Color);
}

Button::Button(Component* Owner) : Control(Owner)
{
    width_ = 75;
    height_ = 25;
    auto* button = new QPushButton();
    button->setFocusPolicy(Qt::StrongFocus);
    QObject::connect(button, &QPushButton::clicked, button, [this] { RunGuarded([this] { Click(); }); });
    AttachWidget(button);
    FontChanged();
}

void Button::SetCaption(const std::string& caption)
{
    caption_ = caption;
    if (auto* button = static_cast<QPushButton*>(widget_))
        button->setText(QtString(caption));
}

void Button::SetTabOrder(int order)
{
    tabOrder_ = order;
    ApplyTabOrder(parent_);
}

void Button::SetOkGlyph(bool on)
{
    if (auto* button = static_cast<QPushButton*>(widget_))
        button->setIcon(on ? button->style()->standardIcon(QStyle::SP_DialogOkButton) : QIcon());
}

void Button::Click()
{
    if (enabled_)
        Control::Click();
}

void Button::FontChanged()
{
    if (widget_)
        widget_->setFont(QtFont(Font()));
}

Memo::Memo(Component* Owner) : Control(Owner)
{
    color_ = clWhite;
    width_ = 185;
    height_ = 89;
    auto* edit = new QTextEdit();
    edit->setAcceptRichText(false);
    edit->setFocusPolicy(Qt::StrongFocus);
    AttachWidget(edit);
    FontChanged();
}

void Memo::SetLines(const std::vector<std::string>& lines)
{
    lines_ = lines;
    if (auto* edit = static_cast<QTextEdit*>(widget_)) {
        edit->setPlainText(QtString(Text()));
        SetAlignment(alignment_);
    }
}

std::string Memo::Text() const
{
    std::string text;
    for (size_t i = 0; i < lines_.size(); ++i) {
        if (i)
            text += '\n';
        text += lines_[i];
    }
    return text;
}

void Memo::SetAlignment(TAlignment a)
{
    alignment_ = a;
    auto* edit = static_cast<QTextEdit*>(widget_);
    if (!edit)
        return;
    QTextCursor cursor(edit->document());
    cursor.select(QTextCursor::Document);
    QTextBlockFormat format;
    format.setAlignment(a == taCenter ? Qt::AlignHCenter : a == taRightJustify ? Qt::AlignRight : Qt::AlignLeft);
    cursor.mergeBlockFormat(format);
}

void Memo::FontChanged()
{
    if (widget_) {
        widget_->setFont(QtFont(Font()));
        SetWidgetColours(widget_, Color(), Font().Color);
    }
}

void Memo::ColorChanged()
{
    if (widget_)
        SetWidgetColours(widget_, Color(), Font().Color);
}

// --- Form --------------------------------------------------------------------------------------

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

QScreen* ScreenOf(QWidget* widget)
{
    QScreen* screen = widget ? widget->screen() : nullptr;
    return screen ? screen : QGuiApplication::primaryScreen();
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
    const QWidget* w = widget_;
    if (!w || !w->isVisible())
        return GetSystemMetrics(SM_CYCAPTION);
    return std::max(0, w->geometry().top() - w->frameGeometry().top());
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
    case TWindowState::wsMaximized:
        w->showMaximized();
        // On an X server without a window manager nobody maximises: look again once it had its
        // chance, unless the program has sized the window itself meanwhile. (Other platforms
        // maximise on their own.)
        if (QGuiApplication::platformName() == QLatin1String("xcb")) {
            const uint64_t epoch = ++geometryEpoch_;
            QTimer::singleShot(300, w, [this, epoch] {
                if (epoch == geometryEpoch_)
                    FillScreenIfNotMaximized();
            });
        }
        break;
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
    if (QGuiApplication::platformName() != QLatin1String("offscreen"))   // it cannot, and says so
        w->raise();
    w->activateWindow();
    if (ActiveControl)
        ActiveControl->SetFocus();
    else if (!w->focusWidget())
        w->setFocus();
}

void Form::FillScreenIfNotMaximized()
{
    auto* w = widget_;
    QScreen* screen = ScreenOf(w);
    if (!w || !screen || windowState_ != TWindowState::wsMaximized || !w->isVisible())
        return;
    const QRect avail = screen->availableGeometry();
    const QRect frame = w->frameGeometry();
    // A maximised window's frame covers the available area; allow for a window manager's border.
    // A window larger than the screen (the designed size on a small or scaled screen) is not
    // maximised either.
    if (std::abs(frame.width() - avail.width()) <= 16 && std::abs(frame.height() - avail.height()) <= 16)
        return;
    w->setGeometry(avail);   // its resize event brings the new size back to the form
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
