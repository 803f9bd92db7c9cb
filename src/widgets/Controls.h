#pragma once
// The control classes: panels, image controls with their pictures, labels, edit boxes, buttons
// and memos. Each creates its Qt widget and keeps its own state; painting and input are the
// widgets' (QtWidgets.h). Including this header brings the whole control set: the base classes
// (Control.h), forms (Form.h) and the key codes (Keys.h).
#include "image/Bitmap.h"
#include "widgets/Control.h"
#include "widgets/Form.h"
#include "widgets/Keys.h"

#include <cstdint>
#include <string>
#include <vector>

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
