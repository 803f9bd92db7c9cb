#pragma once
// The pop-up menu that holds every command: its items as rows of data (command, caption, place in
// the tree; the shortcut is the command's key in the viewer's bindings), made into QMenus and
// QActions. The actions are also the window's own, so a shortcut
// works while the menu is closed; an item under a disabled submenu is out of reach then as well.
#include "viewer/Bindings.h"

#include <QKeySequence>
#include <QList>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QMenu;
class QWidget;

// One row of the menu: an item (or a separator) at a depth of the tree.
struct MenuRow {
    int depth;         // 0: the menu itself; 1: in the submenu above; 2: in its submenu
    bool separator;
    Command command;   // unused for a separator
    const char* caption;
};
const std::vector<MenuRow>& MenuRows();
// The key of a command as the menu shows it and as the window's shortcut; empty for none.
QKeySequence CommandShortcut(Command command);

// What the menu shows of an item: enabled, checked.
struct MenuItemState {
    bool enabled = true;
    bool checked = false;
};
using MenuState = std::array<MenuItemState, kCommandCount>;

class PopupMenu {
public:
    // The actions become the window's own; chosen runs for an item chosen in the menu or by its
    // shortcut, when the item and every submenu above it are enabled.
    PopupMenu(QWidget& window, std::function<void(Command)> chosen);
    ~PopupMenu();
    PopupMenu(const PopupMenu&) = delete;
    PopupMenu& operator=(const PopupMenu&) = delete;

    void show(const MenuState& state);   // check marks and enabled states as given
    // The programme's submenu: one item a piece ("2. Sonata"), the piece on show checked; picked
    // runs with the piece's index. Only rebuilt when the names or the piece on show change.
    void showPieces(const std::vector<std::string>& names, int current, std::function<void(int)> picked);
    QList<QAction*> pieceActions() const;
    QMenu* menu() const { return root_.get(); }
    QAction* action(Command command) const { return actions_[static_cast<size_t>(command)]; }
    const MenuState& state() const { return state_; }

private:
    bool reachable(Command command) const;
    std::unique_ptr<QMenu> root_;
    std::array<QAction*, kCommandCount> actions_{};
    std::array<int, kCommandCount> parent_{};   // index of the submenu item above, -1 at the top
    MenuState state_{};
    std::vector<std::string> pieces_;
    int currentPiece_ = -1;
};
