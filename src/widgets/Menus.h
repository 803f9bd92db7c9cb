#pragma once
// Pop-up menu with check marks and shortcut texts. The items' shortcuts also work while the menu
// is closed: the menu registers them with the form it is attached to (PopupMenu::AttachTo).
#include "widgets/Controls.h"
#include "widgets/Keys.h"

#include <string>
#include <vector>

class QAction;
class QMenu;

class MenuItem : public Component {
public:
    explicit MenuItem(Component* Owner);
    ~MenuItem() override;

    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& caption);   // "-" makes a separator
    bool Checked() const { return checked_; }
    void SetChecked(bool v);
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool v);
    bool Visible() const { return visible_; }
    void SetVisible(bool v);
    TShortCut ShortCut() const { return shortcut_; }
    void SetShortCut(TShortCut s);
    bool IsLine() const { return caption_ == "-"; }

    void Add(MenuItem* item);
    int Count() const { return static_cast<int>(items_.size()); }
    MenuItem* Items(int index) const { return items_.at(static_cast<size_t>(index)); }
    MenuItem* Parent() const { return parent_; }

    TNotifyEvent OnClick;
    // Runs OnClick when the item is enabled (a disabled item does nothing).
    void Click();

    // Platform use: the Qt action (or submenu) showing this item.
    void* Handle() const { return handle_; }

private:
    friend class PopupMenu;
    void Sync();
    void EnsureSubmenu();
    // The user chose the item (menu or shortcut): it runs only if every menu above it is enabled.
    void Triggered();
    bool ReachableEnabled() const;
    PopupMenu* RootMenu() const;
    QAction* action_ = nullptr;
    QMenu* submenu_ = nullptr;
    PopupMenu* popup_ = nullptr;   // set on a pop-up menu's root item
    std::string caption_;
    bool checked_ = false, enabled_ = true, visible_ = true;
    TShortCut shortcut_ = 0;
    std::vector<MenuItem*> items_;
    MenuItem* parent_ = nullptr;
    void* handle_ = nullptr;
};

class PopupMenu : public Component {
public:
    explicit PopupMenu(Component* Owner);
    ~PopupMenu() override;
    MenuItem* Items() { return &root_; }
    // Opens the menu at a screen position (modal until closed).
    void Popup(int x, int y);
    // Makes the items' shortcuts work in this form while the menu is closed.
    void AttachTo(Form* form);
    // Finds the enabled, visible item with this shortcut (nullptr if none).
    MenuItem* FindShortCut(TShortCut shortcut);

private:
    friend class MenuItem;
    void AttachItem(MenuItem* item);   // an item added after AttachTo joins the attached forms
    MenuItem root_;
    std::vector<Form*> forms_;
};
