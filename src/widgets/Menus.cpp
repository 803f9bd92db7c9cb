#include "widgets/Menus.h"

#include "widgets/QtKeys.h"
#include "widgets/QtWidgets.h"

#include <QAction>
#include <QMenu>
#include <algorithm>

namespace {

// Names of the keys as the menus show them (the same words Qt uses for these keys).
const char* KeyName(uint16_t vk)
{
    switch (vk) {
    case 8:
        return "Backspace";
    case 9:
        return "Tab";
    case 13:
        return "Return";
    case 27:
        return "Esc";
    case 32:
        return "Space";
    case VK_PRIOR:
        return "PgUp";
    case VK_NEXT:
        return "PgDown";
    case VK_END:
        return "End";
    case VK_HOME:
        return "Home";
    case VK_LEFT:
        return "Left";
    case VK_UP:
        return "Up";
    case VK_RIGHT:
        return "Right";
    case VK_DOWN:
        return "Down";
    case VK_INSERT:
        return "Ins";
    case 46:
        return "Del";
    default:
        return nullptr;
    }
}

}   // namespace

std::string ShortCutToText(TShortCut shortcut)
{
    const uint16_t vk = shortcut & 0xFF;
    std::string name;
    if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9'))
        name = std::string(1, static_cast<char>(vk));
    else if (vk >= VK_F1 && vk < VK_F1 + 24)
        name = "F" + std::to_string(vk - VK_F1 + 1);
    else if (const char* n = KeyName(vk))
        name = n;
    else
        return "";
    std::string text;
    if (shortcut & scCtrl)
        text += "Ctrl+";
    if (shortcut & scAlt)
        text += "Alt+";
    if (shortcut & scShift)
        text += "Shift+";
    return text + name;
}

std::string ShortCutToPortableText(TShortCut shortcut)
{
    return StdString(QtKeySequence(shortcut).toString(QKeySequence::PortableText));
}

TShortCut PortableTextToShortCut(const std::string& text)
{
    const QKeySequence sequence = QKeySequence::fromString(QtString(text).trimmed(), QKeySequence::PortableText);
    if (sequence.count() != 1)
        return 0;
    const QKeyCombination combination = sequence[0];
    const Qt::KeyboardModifiers mods = combination.keyboardModifiers();
    // Meta has no place in a shortcut; the keypad bit names no key of its own.
    if (mods & ~(Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::KeypadModifier))
        return 0;
    const uint16_t vk = VirtualKeyFromQt(combination.key());
    if (vk == 0 || vk == 16 || vk == 17 || vk == 18)   // none, or a modifier key alone
        return 0;
    TShortCut shortcut = vk;
    if (mods & Qt::ShiftModifier)
        shortcut |= scShift;
    if (mods & Qt::ControlModifier)
        shortcut |= scCtrl;
    if (mods & Qt::AltModifier)
        shortcut |= scAlt;
    return shortcut;
}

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
    Sync();
}

void MenuItem::Add(MenuItem* item)
{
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
    root_.popup_ = this;
    root_.EnsureSubmenu();
}

PopupMenu::~PopupMenu() = default;

void PopupMenu::Popup(int x, int y) { root_.submenu_->exec(QPoint(x, y)); }

namespace {

void AddActions(QWidget* widget, MenuItem* item)
{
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
    return shortcut ? find(&root_) : nullptr;
}
