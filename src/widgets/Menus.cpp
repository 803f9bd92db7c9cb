/*
 * Keeps a tree of menu items, each backed by its own QAction, and mirrors the program's state into
 * Qt. The setters store a value and push the whole state through Sync, so the fields here stay the
 * authority and Qt only displays them. A pop-up menu owns a root item whose submenu is the menu
 * that opens. Attaching it to a form adds the leaf actions to the form's widget, which lets their
 * shortcuts fire while the menu is closed; Triggered then checks the item's ancestors before
 * running OnClick.
 */
#include "widgets/Menus.h"

#include "widgets/QtKeys.h"
#include "widgets/QtWidgets.h"

#include <QAction>
#include <QMenu>
#include <algorithm>

// --- MenuItem ----------------------------------------------------------------------------------

MenuItem::MenuItem(Component* Owner) : Component(Owner)
{
    action_ = new QAction();
    action_->setShortcutContext(Qt::WindowShortcut);
    handle_ = action_;
    QObject::connect(action_, &QAction::triggered, action_, [this] { Triggered(); });
    Sync();
}

MenuItem::~MenuItem()
{
    // Unlink both ways, so that neither the parent's list nor a child's parent_ points to this
    // item afterwards. The loop does not delete the children; their actions have no Qt parent, so
    // deleting submenu_ leaves them alive.
    if (parent_) {
        auto& list = parent_->items_;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
    for (MenuItem* child : items_)
        child->parent_ = nullptr;
    delete action_;   // leaves every menu and window it was added to
    delete submenu_;
}

void MenuItem::Sync()
{
    action_->setSeparator(IsLine());
    // A separator with text would be drawn as a titled section.
    action_->setText(IsLine() ? QString() : QtString(caption_));
    // Check marks are the program's to set: Qt must not toggle them on its own (Triggered undoes
    // that). Only a checked item is made checkable, so unchecked items show no empty box.
    action_->setCheckable(!submenu_ && !IsLine() && checked_);
    action_->setChecked(checked_);
    action_->setEnabled(enabled_);
    action_->setVisible(visible_);
    // A shortcut of 0 gives an empty key sequence, which clears an earlier one.
    action_->setShortcut(QtKeySequence(shortcut_));
}

void MenuItem::SetCaption(const std::string& caption)
{
    caption_ = caption;
    Sync();
}

void MenuItem::SetChecked(bool v)
{
    checked_ = v;
    Sync();
}

void MenuItem::SetEnabled(bool v)
{
    enabled_ = v;
    Sync();
}

void MenuItem::SetVisible(bool v)
{
    visible_ = v;
    Sync();
}

void MenuItem::SetShortCut(TShortCut s)
{
    shortcut_ = s;
    Sync();
}

void MenuItem::EnsureSubmenu()
{
    if (submenu_)
        return;
    submenu_ = new QMenu();
    if (!popup_)
        action_->setMenu(submenu_);
    // An item with a submenu can't be checkable, so the action is refreshed once submenu_ is set.
    Sync();
}

void MenuItem::Add(MenuItem* item)
{
    // An item has one parent at a time: adding it elsewhere moves it out of the old list and the
    // old menu.
    if (item->parent_) {
        auto& list = item->parent_->items_;
        list.erase(std::remove(list.begin(), list.end(), item), list.end());
        if (item->parent_->submenu_)
            item->parent_->submenu_->removeAction(item->action_);
    }
    item->parent_ = this;
    items_.push_back(item);
    EnsureSubmenu();
    submenu_->addAction(item->action_);
    // A branch built before it hangs under a pop-up menu has no root menu yet; its shortcuts are
    // registered when the branch itself is added, since AddActions walks down it.
    if (PopupMenu* menu = RootMenu())
        menu->AttachItem(item);
}

PopupMenu* MenuItem::RootMenu() const
{
    const MenuItem* item = this;
    while (item->parent_)
        item = item->parent_;
    return item->popup_;
}

bool MenuItem::ReachableEnabled() const
{
    for (const MenuItem* item = this; item; item = item->parent_)
        if (!item->enabled_ || !item->visible_)
            return false;
    return true;
}

void MenuItem::Click()
{
    if (enabled_ && OnClick)
        OnClick(this);
}

void MenuItem::Triggered()
{
    // Qt has already flipped a checked item by the time this runs. Restoring the state before the
    // handler leaves a SetChecked made in OnClick standing.
    action_->setCheckable(!submenu_ && !IsLine() && checked_);
    action_->setChecked(checked_);   // undo Qt's own toggle
    RunGuarded([this] {
        if (ReachableEnabled())
            Click();
    });
}

// --- PopupMenu ---------------------------------------------------------------------------------

PopupMenu::PopupMenu(Component* Owner) : Component(Owner), root_(nullptr)
{
    // popup_ must be set first: EnsureSubmenu reads it to keep the root's menu off the root's
    // action.
    root_.popup_ = this;
    root_.EnsureSubmenu();
}

PopupMenu::~PopupMenu() = default;

void PopupMenu::Popup(int x, int y) { root_.submenu_->exec(QPoint(x, y)); }

namespace {

void AddActions(QWidget* widget, MenuItem* item)
{
    // Only leaves are added: for a submenu with two plain items, the two go to the widget and the
    // submenu's own action does not.
    if (!item->IsLine() && item->Count() == 0)
        widget->addAction(static_cast<QAction*>(item->Handle()));
    for (int i = 0; i < item->Count(); ++i)
        AddActions(widget, item->Items(i));
}

}   // namespace

void PopupMenu::AttachTo(Form* form)
{
    if (!form || !form->Widget() || std::find(forms_.begin(), forms_.end(), form) != forms_.end())
        return;
    // The root's action is the context of this connection, so the connection ends with the menu
    // and can't reach a destroyed forms_.
    forms_.push_back(form);
    // A form that goes first leaves the list.
    QObject::connect(form->Widget(), &QObject::destroyed, root_.action_,
                     [this, form] { forms_.erase(std::remove(forms_.begin(), forms_.end(), form), forms_.end()); });
    for (int i = 0; i < root_.Count(); ++i)
        AddActions(form->Widget(), root_.Items(i));
}

void PopupMenu::AttachItem(MenuItem* item)
{
    for (Form* form : forms_)
        if (form->Widget())
            AddActions(form->Widget(), item);
}

MenuItem* PopupMenu::FindShortCut(TShortCut shortcut)
{
    // Items under a disabled or hidden submenu are out of reach, as they are in the open menu.
    std::function<MenuItem*(MenuItem*)> find = [&](MenuItem* parent) -> MenuItem* {
        for (int i = 0; i < parent->Count(); ++i) {
            MenuItem* item = parent->Items(i);
            if (!item->Enabled() || !item->Visible() || item->IsLine())
                continue;
            if (item->ShortCut() == shortcut)
                return item;
            if (MenuItem* found = find(item))
                return found;
        }
        return nullptr;
    };
    // Items without a shortcut hold 0, so a search for 0 would match the first of them. Otherwise
    // the search goes depth first in menu order and the first exact match wins.
    return shortcut ? find(&root_) : nullptr;
}
