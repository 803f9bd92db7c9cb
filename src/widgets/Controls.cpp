// The control classes: panels (frame, bevels, caption), pictures and image controls, labels, edit
// boxes, buttons and memos, each keeping its state and pushing it into its Qt widget.
#include "widgets/Controls.h"

#include "core/Files.h"
#include "image/Exception.h"
#include "widgets/FormHost.h"
#include "widgets/QtWidgets.h"

#include <QIcon>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTextCursor>
#include <QTextEdit>
#include <algorithm>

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
    // The new bevel has to be stored first: it changes the inset that ClientRect reports, and the
    // aligned children are laid out again inside that new area.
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
    // A bevel is turned off with bvNone, not with a width of zero, so the width stays at least 1.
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
    // A negative width counts as 0; otherwise it could make the inset negative and the client area
    // larger than the panel.
    borderWidth_ = std::max(0, w);
    Realign();
    if (widget_)
        widget_->update();
}

void Panel::ClientRect(int& left, int& top, int& width, int& height) const
{
    // A new panel has only the raised outer bevel of width 1, so its inset is 1 and its 185 x 41
    // leaves 183 x 39 at (1, 1). With border width 2, bsSingle and both bevels at width 3, the
    // inset is 2 + 1 + 3 + 3 = 9 and 167 x 23 is left.
    const int inset = borderWidth_ + (borderStyle_ == TBorderStyle::bsSingle ? 1 : 0) +
        (bevelOuter_ != bvNone ? bevelWidth_ : 0) + (bevelInner_ != bvNone ? bevelWidth_ : 0);
    left = inset;
    top = inset;
    // A panel smaller than its own frame gets an empty area, not a negative one.
    width = std::max(0, width_ - 2 * inset);
    height = std::max(0, height_ - 2 * inset);
}

// --- Picture and Image -------------------------------------------------------------------------

void Picture::LoadFromFile(const std::string& path)
{
    try {
        // Only a failure to open the file is caught and reworded; other errors pass through as
        // they are. Any exception also skips the repaint below.
        bitmap_.LoadFromFile(ResolvePath(path));
    } catch (const EFOpenError&) {
        throw EFOpenError(CannotOpenFileMessage(path));   // the path as the caller named it
    }
    Changed();
}

void Picture::SaveToFile(const std::string& path) const { bitmap_.SaveToFile(path); }

void Picture::Changed()
{
    // Bitmap() hands out a reference and the bitmap has no link back to its picture, so code that
    // draws into it directly must call Changed itself to see the result.
    if (owner_ && owner_->Widget())
        owner_->Widget()->update();
}

// The picture receives this while the image is still being built, which works because its
// constructor only stores the pointer.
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
    // Labels start out showing their parent's colour, where the base class default is a colour of
    // their own.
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
        // Only edit boxes and buttons directly in this parent join the chain; children of nested
        // containers are not visited.
        if (auto* e = dynamic_cast<Edit*>(c))
            chain.emplace_back(e->TabOrder(), e->Widget());
        else if (auto* b = dynamic_cast<Button*>(c))
            chain.emplace_back(b->TabOrder(), b->Widget());
    }
    // Controls with equal orders, such as the initial 0, keep their sequence in Controls().
    std::stable_sort(chain.begin(), chain.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    // Each call links one pair, so the pairs must run in ascending order: orders 2, 0, 1 are
    // linked as 0 to 1, then 1 to 2.
    for (size_t i = 1; i < chain.size(); ++i)
        QWidget::setTabOrder(chain[i - 1].second, chain[i].second);
}

void SetWidgetColours(QWidget* widget, TColor background, TColor text)
{
    // Starts from the widget's current palette so that the other colour roles survive.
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
    // The line edit is also the connection's context object, so the connection ends with the
    // widget.
    QObject::connect(line, &QLineEdit::textEdited, line,
                     [this](const QString& text) { UserEdited(StdString(text)); });
    AttachWidget(line);
    FontChanged();
    ColorChanged();
}

void Edit::SetText(const std::string& text)
{
    // This also ends recursion: an OnChange handler that sets the text again comes back here, and
    // setting the same text stops.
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
    // The text is captured by value, so the guarded body works on its own copy.
    RunGuarded([this, text] {
        if (text == text_)
            return;
        text_ = text;
        // Rewrites the widget only when it shows something else, because setText moves the cursor
        // to the end and would disturb typing in the middle.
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
    // Stored before the chain is rebuilt, which reads the order back from this control along with
    // its siblings.
    tabOrder_ = order;
    ApplyTabOrder(parent_);
}

void Edit::FontChanged()
{
    if (widget_) {
        widget_->setFont(QtFont(Font()));
        // The text colour is part of TFont but not of QFont, so a font change must refresh the
        // palette too.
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
    // An empty icon removes the glyph again.
    if (auto* button = static_cast<QPushButton*>(widget_))
        button->setIcon(on ? button->style()->standardIcon(QStyle::SP_DialogOkButton) : QIcon());
}

void Button::Click()
{
    // Looks at the button's own flag only; a disabled parent does not stop a click made by the
    // program.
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
    // Pushes the colours as well as the font, so no separate ColorChanged call is needed. It must
    // follow AttachWidget, since it does nothing without a widget.
    FontChanged();
}

void Memo::SetLines(const std::vector<std::string>& lines)
{
    lines_ = lines;
    if (auto* edit = static_cast<QTextEdit*>(widget_)) {
        edit->setPlainText(QtString(Text()));
        // setPlainText builds new paragraphs without the earlier alignment, so it is applied
        // again.
        SetAlignment(alignment_);
    }
}

std::string Memo::Text() const
{
    std::string text;
    for (size_t i = 0; i < lines_.size(); ++i) {
        // The separator goes before every line but the first, so there is no trailing newline:
        // "a", "", "b" gives a, an empty line, then b. No lines give an empty string.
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
    // A separate cursor selects the whole document, leaving the user's own cursor and selection
    // alone.
    QTextCursor cursor(edit->document());
    cursor.select(QTextCursor::Document);
    QTextBlockFormat format;
    format.setAlignment(a == taCenter ? Qt::AlignHCenter : a == taRightJustify ? Qt::AlignRight : Qt::AlignLeft);
    // Merging changes just the alignment and keeps the paragraphs' other block properties.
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
