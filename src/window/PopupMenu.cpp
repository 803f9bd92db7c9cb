/*
 * Builds the popup menu from one flat table of rows and keeps it in step with the viewer's
 * MenuState. The constructor turns row depths into nested menus and records each command's action
 * and the submenu item above it. show() stores the state and applies it to the actions; a
 * triggered action restores the marks from that state and passes its command on only if
 * reachable() agrees. showPieces() fills the programme submenu separately, as its entries are
 * names known only at run time.
 */
#include "window/PopupMenu.h"

#include <QAction>
#include <QMenu>
#include <QWidget>

namespace {

MenuRow Item(int depth, Command command, const char* caption) { return {depth, false, command, caption}; }

// The command is only a filler: the constructor moves on to the next row before reading it.
MenuRow Separator(int depth) { return {depth, true, Command::OpenScore, ""}; }

// Every row of MenuRows() with deeper rows below it must be named here. Otherwise the
// constructor's resize would pad its menu stack with a null pointer and then use it. Programme has
// no deeper rows but is listed because showPieces() fills it.
bool IsSubmenu(Command command)
{
    return command == Command::DisplayModes || command == Command::SinglePage || command == Command::Options ||
        command == Command::Programme || command == Command::Help;
}

}   // namespace

// Order matters: a row belongs to the nearest submenu row above it that is one level shallower.
const std::vector<MenuRow>& MenuRows()
{
    static const std::vector<MenuRow> rows = {
        Item(0, Command::OpenScore, "파일 열기"),
        Item(0, Command::GoToPage, "페이지로 이동"),
        Item(0, Command::Programme, "연주 순서"),
        Item(0, Command::DisplayModes, "표시 방법"),
        Item(1, Command::SinglePage, "한 페이지 표시"),
        Item(2, Command::TurnedCW, "눕혀 보기 (CW)"),
        Item(2, Command::TurnedCCW, "눕혀 보기 (CCW)"),
        Separator(2),
        Item(2, Command::LeftPage, "화면 좌측"),
        Item(2, Command::RightPage, "화면 우측"),
        Item(2, Command::CentrePage, "화면 중앙"),
        Item(1, Command::TwoPages, "두 페이지 표시"),
        Separator(1),
        Item(1, Command::HalfPageTurns, "반 페이지씩 넘기기"),
        Item(0, Command::Options, "옵션"),
        Item(1, Command::CaptionBar, "캡션 바 "),
        Item(1, Command::AutoScale, "자동 크기 조정"),
        Item(1, Command::KeepProportions, "비율 유지"),
        Item(1, Command::SegnoCoda, "Coda/Segno 페이지 설정"),
        Item(1, Command::WarningBeep, "경고음"),
        Item(1, Command::PedalKeys, "페달과 키 설정"),
        Item(1, Command::ResumeScores, "마지막으로 본 페이지에서 열기"),
        Item(1, Command::NightMode, "야간 모드"),
        Item(1, Command::MarginCrop, "여백 자르기"),
        Item(1, Command::ConcertCheck, "연주 전 점검"),
        Separator(0),
        Item(0, Command::ImageResizing, "이미지 크기 조정"),
        Separator(0),
        Item(0, Command::Music, "음악 듣기"),
        Separator(0),
        Item(0, Command::WindowNormal, "이전 크기"),
        Item(0, Command::WindowMaximised, "최대화"),
        Item(0, Command::WindowMinimised, "최소화"),
        Item(0, Command::FullScreen, "전체 화면"),
        Separator(0),
        Item(0, Command::Help, "도움말"),
        Item(1, Command::Manual, "사용법"),
        Item(1, Command::MakerInfo, "TALVOR 정보"),
        Item(1, Command::About, "About"),
        Separator(0),
        Item(0, Command::Exit, "종료"),
    };
    return rows;
}

QKeySequence CommandShortcut(Command command)
{
    // The first binding found is the one shown; a command without any gets an empty sequence,
    // which means no shortcut.
    for (const CommandBinding& binding : CommandBindings())
        if (binding.command == command)
            return QKeySequence(QKeyCombination::fromCombined(binding.key.modifiers | binding.key.key));
    return QKeySequence();
}

PopupMenu::PopupMenu(QWidget& window, std::function<void(Command)> chosen) : root_(std::make_unique<QMenu>())
{
    // -1 means no submenu item above and ends the walk in reachable().
    parent_.fill(-1);
    // The menus open at each depth while the rows are read, and the submenu item above each.
    std::vector<QMenu*> menus = {root_.get()};
    std::vector<int> above = {-1};
    for (const MenuRow& row : MenuRows()) {
        // Shrinking closes the deeper menus. After the depth 2 rows the stack holds the root,
        // DisplayModes and SinglePage; TwoPages at depth 1 cuts it to two entries and so lands in
        // the DisplayModes menu.
        menus.resize(static_cast<size_t>(row.depth) + 1);
        above.resize(static_cast<size_t>(row.depth) + 1);
        QMenu* into = menus.back();
        if (row.separator) {
            into->addSeparator();
            continue;
        }
        const auto index = static_cast<size_t>(row.command);
        parent_[index] = above.back();
        if (IsSubmenu(row.command)) {
            QMenu* sub = into->addMenu(QString::fromUtf8(row.caption));
            actions_[index] = sub->menuAction();
            menus.push_back(sub);
            above.push_back(static_cast<int>(index));
            continue;
        }
        QAction* action = into->addAction(QString::fromUtf8(row.caption));
        action->setShortcut(CommandShortcut(row.command));
        action->setShortcutContext(Qt::WindowShortcut);
        actions_[index] = action;
        // A window shortcut works through the widgets its action belongs to, so the window needs
        // the action too for the key to work while the menu is closed.
        window.addAction(action);
        const Command command = row.command;
        QObject::connect(action, &QAction::triggered, action, [this, command, chosen] {
            // The check marks are the viewer's to set: Qt's own toggle is undone.
            show(state_);
            // A shortcut can fire although a submenu above the item is disabled, so the action's
            // own enabled flag is not enough.
            if (reachable(command))
                chosen(command);
        });
    }
}

PopupMenu::~PopupMenu() = default;

void PopupMenu::show(const MenuState& state)
{
    // Kept because the triggered handlers and reachable() consult it later.
    state_ = state;
    for (size_t i = 0; i < actions_.size(); ++i) {
        QAction* action = actions_[i];
        // A command without a row in the table has no action.
        if (!action)
            continue;
        // Only a checked item is checkable, so an unchecked one shows no empty box.
        const bool submenu = action->menu() != nullptr;
        action->setCheckable(!submenu && state[i].checked);
        action->setChecked(!submenu && state[i].checked);
        action->setEnabled(state[i].enabled);
    }
}

void PopupMenu::showPieces(const std::vector<std::string>& names, int current, std::function<void(int)> picked)
{
    // Unchanged names and current piece keep the existing items, along with the `picked` callback
    // they were made with.
    if (names == pieces_ && current == currentPiece_)
        return;
    pieces_ = names;
    currentPiece_ = current;
    QMenu* sub = action(Command::Programme)->menu();
    sub->clear();
    for (size_t i = 0; i < names.size(); ++i) {
        // Numbered from 1 for the reader, while picked() receives the index from 0: "1. " passes
        // 0.
        QAction* item = sub->addAction(QString::number(i + 1) + QStringLiteral(". ") + QString::fromUtf8(names[i]));
        const int index = static_cast<int>(i);
        item->setCheckable(index == current);
        item->setChecked(index == current);
        QObject::connect(item, &QAction::triggered, item, [this, index, picked] {
            // Pieces have no state of their own, so they follow the submenu's.
            if (reachable(Command::Programme))
                picked(index);
        });
    }
}

QList<QAction*> PopupMenu::pieceActions() const { return action(Command::Programme)->menu()->actions(); }

// Climbs from the item to the top level. TurnedCW needs itself, SinglePage and DisplayModes
// enabled; one disabled link refuses the command.
bool PopupMenu::reachable(Command command) const
{
    for (int i = static_cast<int>(command); i >= 0; i = parent_[static_cast<size_t>(i)])
        if (!state_[static_cast<size_t>(i)].enabled)
            return false;
    return true;
}
