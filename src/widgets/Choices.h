#pragma once
// Controls for choices: a check box and a list box.
#include "widgets/Controls.h"

#include <string>
#include <vector>

class CheckBox : public Control {
public:
    explicit CheckBox(Component* Owner);
    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& caption);
    bool Checked() const { return checked_; }
    void SetChecked(bool checked);
    // The user's click (or the program's): the check mark flips, then OnClick runs.
    void Click() override;

protected:
    void FontChanged() override;

private:
    std::string caption_;
    bool checked_ = false;
};

// A list of text lines, at most one selected.
class ListBox : public Control {
public:
    explicit ListBox(Component* Owner);
    const std::vector<std::string>& Items() const { return items_; }
    // Replaces the lines; nothing is selected afterwards.
    void SetItems(const std::vector<std::string>& items);
    // The selected line, -1 for none.
    int ItemIndex() const { return itemIndex_; }
    void SetItemIndex(int index);

protected:
    void FontChanged() override;
    void ColorChanged() override;

private:
    std::vector<std::string> items_;
    int itemIndex_ = -1;
};
