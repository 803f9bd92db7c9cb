#pragma once
// A label that shows another font while the mouse is over it and opens its link when clicked.
#include "widgets/Controls.h"

#include <string>

class TURLLink : public Label {
public:
    explicit TURLLink(Component* Owner);
    ~TURLLink() override;

    const TFont& FocusFont() const { return focusFont_; }
    void SetFocusFont(const TFont& font) { focusFont_ = font; }
    const std::string& Link() const { return link_; }
    void SetLink(const std::string& link) { link_ = link; }
    TNotifyEvent OnMouseEnter;
    TNotifyEvent OnMouseLeave;

    void MouseEnter() override;
    void MouseLeave() override;
    // The label's own click handler, installed as OnClick at construction.
    void LinkClick(Component* Sender);

private:
    TFont focusFont_;
    TFont normalFont_;   // the label's font while the mouse is over it
    std::string link_;
};
