// The pop-up menu of the real window: captions, order, shortcuts, check marks and enabled states as
// one table, and shortcuts that work while the menu is closed.
#include "window/WindowFixture.h"

#include "window/PopupMenu.h"

#include <QAction>
#include <QMenu>
#include <QtTest/QTest>

#include <vector>

namespace {

// Depth, caption ("-" a separator), shortcut text, enabled and checked before and after a score
// is opened.
struct Row {
    int depth;
    const char* caption;
    const char* shortcut;
    bool enabledAtStart, checkedAtStart, enabledWithScore;
};

const Row kMenu[] = {
    {0, "파일 열기", "Ctrl+F", true, false, true},
    {0, "페이지로 이동", "Ctrl+G", false, false, true},
    {0, "연주 순서", "", false, false, false},
    {0, "표시 방법", "", false, false, true},
    {1, "한 페이지 표시", "", true, false, true},
    {2, "눕혀 보기 (CW)", "Ins", true, false, true},
    {2, "눕혀 보기 (CCW)", "Shift+Ins", true, false, true},
    {2, "-", "", true, false, true},
    {2, "화면 좌측", "Ctrl+L", true, false, true},
    {2, "화면 우측", "Ctrl+R", true, false, true},
    {2, "화면 중앙", "Ctrl+C", true, false, true},
    {1, "두 페이지 표시", "Ctrl+B", true, true, true},
    {1, "-", "", true, false, true},
    {1, "반 페이지씩 넘기기", "", true, false, true},
    {0, "옵션", "", true, false, true},
    {1, "캡션 바 ", "Ctrl+T", true, true, true},
    {1, "자동 크기 조정", "Ctrl+A", false, false, true},
    {1, "비율 유지", "", true, false, true},
    {1, "Coda/Segno 페이지 설정", "", false, false, true},
    {1, "경고음", "Ctrl+W", true, false, true},
    {1, "페달과 키 설정", "", true, false, true},
    {1, "마지막으로 본 페이지에서 열기", "", true, true, true},
    {1, "야간 모드", "Ctrl+I", true, false, true},
    {1, "여백 자르기", "Ctrl+E", true, false, true},
    {1, "연주 전 점검", "", false, false, true},
    {0, "-", "", true, false, true},
    {0, "이미지 크기 조정", "", false, false, true},
    {0, "-", "", true, false, true},
    {0, "음악 듣기", "Ctrl+P", false, false, true},
    {0, "-", "", true, false, true},
    {0, "이전 크기", "Ctrl+N", false, false, true},
    {0, "최대화", "Ctrl+M", false, false, true},
    {0, "최소화", "Ctrl+S", false, false, true},
    {0, "전체 화면", "F11", true, false, true},
    {0, "-", "", true, false, true},
    {0, "도움말", "", true, false, true},
    {1, "사용법", "F1", true, false, true},
    {1, "TALVOR 정보", "F2", true, false, true},
    {1, "About", "F3", true, false, true},
    {0, "-", "", true, false, true},
    {0, "종료", "Ctrl+X", true, false, true},
};

void Flatten(const QMenu* menu, int depth, std::vector<std::pair<int, QAction*>>& out)
{
    for (QAction* action : menu->actions()) {
        out.push_back({depth, action});
        if (action->menu())
            Flatten(action->menu(), depth + 1, out);
    }
}

// The menu as the window shows it against the table, at start or with a score open.
void ExpectMenu(const PopupMenu& menu, bool withScore)
{
    std::vector<std::pair<int, QAction*>> items;
    Flatten(menu.menu(), 0, items);
    ASSERT_EQ(items.size(), std::size(kMenu));
    for (size_t i = 0; i < items.size(); ++i) {
        const Row& row = kMenu[i];
        const QAction* action = items[i].second;
        SCOPED_TRACE(std::string("row ") + std::to_string(i) + " " + row.caption);
        EXPECT_EQ(items[i].first, row.depth);
        if (std::string(row.caption) == "-") {
            EXPECT_TRUE(action->isSeparator());
            continue;
        }
        EXPECT_EQ(action->text().toStdString(), row.caption);
        EXPECT_EQ(action->shortcut().toString(QKeySequence::NativeText).toStdString(), row.shortcut);
        EXPECT_EQ(action->isEnabled(), withScore ? row.enabledWithScore : row.enabledAtStart);
        // Only a checked item carries a check mark; no empty box for the others.
        EXPECT_EQ(action->isChecked(), row.checkedAtStart);
        EXPECT_EQ(action->isCheckable(), row.checkedAtStart);
    }
}

}   // namespace

TEST_F(WindowTest, MenuCaptionsOrderShortcutsChecksAndEnabledStates)
{
    Start();
    ExpectMenu(window->menu(), false);
    Open(MakeScore("Etude", 2));
    ExpectMenu(window->menu(), true);
    // A mode command moves the one check mark among the six mode items.
    Choose(Command::CentrePage);
    EXPECT_TRUE(window->menu().action(Command::CentrePage)->isChecked());
    EXPECT_FALSE(window->menu().action(Command::TwoPages)->isChecked());
    EXPECT_FALSE(window->menu().action(Command::TwoPages)->isCheckable());
}

// The shortcuts shown in the menu work while it is closed, only for items within reach (enabled,
// under enabled submenus), and a click does not toggle a check mark behind the viewer's back.
TEST_F(WindowTest, ShortcutsWorkWithTheMenuClosedAndOnlyWithinReach)
{
    Start();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));

    QTest::keyClick(window.get(), Qt::Key_W, Qt::ControlModifier);
    EXPECT_TRUE(viewer->Checked(Command::WarningBeep));
    EXPECT_TRUE(window->menu().action(Command::WarningBeep)->isChecked());

    // Insert belongs to a mode item under the display submenu, which waits for a score.
    QTest::keyClick(window.get(), Qt::Key_Insert);
    EXPECT_TRUE(viewer->Checked(Command::TwoPages));
    EXPECT_FALSE(viewer->Checked(Command::TurnedCW));
    // Ctrl+S belongs to a disabled item.
    QTest::keyClick(window.get(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_FALSE(window->isMinimized());

    Open(MakeScore("Etude", 2));
    QTest::keyClick(window.get(), Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_TRUE(viewer->Checked(Command::TurnedCCW));
    EXPECT_EQ(viewer->Mode(), DisplayMode::TurnedCCW);
}
