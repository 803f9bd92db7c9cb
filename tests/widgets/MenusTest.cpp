// The pop-up menu: items over Qt actions, check marks, shortcut texts, and shortcuts that work
// while the menu is closed.
#include "desktop/Application.h"
#include "image/Exception.h"
#include "widgets/Menus.h"
#include "widgets/QtKeys.h"
#include "support/RecordingServices.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Builds pop-up menus on a form and checks them from two sides: through the MenuItem calls and
// through the QAction under each item, which its Handle() gives. The fixture's items note their
// caption in clicks and the form's key handler notes its keys in formKeys, so a test can tell
// which of the two a key press reached. Tests that send keys or open the menu first call
// ShowActive(). Two tests build no items and compare the program's key codes and shortcut texts
// with Qt's.
QAction* ActionOf(const MenuItem* item) { return static_cast<QAction*>(item->Handle()); }

class MenusTest : public ::testing::Test {
protected:
    MenusTest()
    {
        app.SetServices(&services);
        form = new Form(&root);
        form->OnKeyDown = [this](Component*, uint16_t& key, TShiftState) { formKeys.push_back(key); };
        menu = new PopupMenu(form);
    }

    // The properties and the handler are set before Add(), so the parent receives a finished item.
    // A shortcut of 0, the default, means none.
    MenuItem* Item(MenuItem* parent, const std::string& caption, TShortCut shortcut = 0)
    {
        auto* item = new MenuItem(form);
        item->SetCaption(caption);
        item->SetShortCut(shortcut);
        item->OnClick = [this, item](Component* sender) {
            EXPECT_EQ(sender, item);
            clicks.push_back(item->Caption());
        };
        parent->Add(item);
        return item;
    }

    // Shows the form as the active window, so its window shortcuts are live.
    void ShowActive()
    {
        form->Show();
        QApplication::setActiveWindow(form->Widget());
        ASSERT_TRUE(QTest::qWaitForWindowActive(form->Widget()));
    }

    RecordingServices services;
    TApplication app;
    Component root{nullptr};
    Form* form = nullptr;
    PopupMenu* menu = nullptr;
    std::vector<std::string> clicks;
    std::vector<uint16_t> formKeys;
};

}   // namespace

TEST_F(MenusTest, ShortCutTextsMatchWhatTheMenuShows)
{
    const struct {
        TShortCut shortcut;
        const char* text;
    } cases[] = {
        {ShortCut('F', scCtrl), "Ctrl+F"},      {ShortCut(VK_INSERT, scShift), "Shift+Ins"},
        {ShortCut(VK_INSERT), "Ins"},           {ShortCut(VK_F1), "F1"},
        {ShortCut(VK_F3), "F3"},                {ShortCut('B', scCtrl), "Ctrl+B"},
        {ShortCut(VK_NEXT), "PgDown"},          {ShortCut(VK_PRIOR, scCtrl), "Ctrl+PgUp"},
        {ShortCut('7', scAlt), "Alt+7"},        {ShortCut('X', scCtrl | scShift), "Ctrl+Shift+X"},
        {ShortCut(VK_HOME, scCtrl | scAlt | scShift), "Ctrl+Alt+Shift+Home"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ShortCutToText(c.shortcut), c.text);
        // Both texts are held against one literal, so the program's own naming cannot drift from
        // what Qt draws beside an item. NativeText follows the platform: these literals suit one
        // that writes modifiers as words, not as the symbols macOS uses.
        EXPECT_EQ(QtKeySequence(c.shortcut).toString(QKeySequence::NativeText).toStdString(), c.text);
    }
    EXPECT_EQ(ShortCutToText(0), "");
    EXPECT_TRUE(QtKeySequence(0).isEmpty());
}

TEST(KeyTable, EveryCodeGoesToItsQtKeyAndBackAndIsNamedAsQtWritesIt)
{
    int keys = 0;
    for (int code = 1; code < 256; ++code) {
        const auto vk = static_cast<uint16_t>(code);
        const int qt = QtKeyFromVirtualKey(vk);
        if (qt == 0) {
            EXPECT_EQ(ShortCutToText(vk), "") << code;
            continue;
        }
        ++keys;
        // The round trip also proves that no two codes share a Qt key: one of them would come back
        // as the other.
        EXPECT_EQ(VirtualKeyFromQt(qt), vk) << code;
        const std::string text = ShortCutToText(ShortCut(vk, scCtrl));
        // A modifier cannot be the key of a shortcut, so Ctrl with it has no text.
        if (!IsModifierKey(qt))
            EXPECT_EQ(text, ShortCutToPortableText(ShortCut(vk, scCtrl)));
        else
            EXPECT_EQ(text, "") << code;
    }
    // 78 in all. Without this count a code lost from the table would pass unnoticed through the
    // continue above.
    EXPECT_EQ(keys, 26 + 10 + 24 + 18);   // letters, digits, F1 to F24, the named keys and modifiers
    // Cases the loop cannot reach, as it starts from the program's codes: 13 already pairs with
    // Return, so the keypad's key is a second way to it, and AltGr has no code yet counts as a
    // modifier.
    EXPECT_EQ(VirtualKeyFromQt(Qt::Key_Enter), 13);   // the keypad's Enter
    EXPECT_EQ(VirtualKeyFromQt(Qt::Key_AltGr), 0);
    EXPECT_TRUE(IsModifierKey(Qt::Key_AltGr));
}

TEST_F(MenusTest, ItemsBuildTheQtMenu)
{
    MenuItem* open = Item(menu->Items(), "파일 열기", ShortCut('F', scCtrl));
    MenuItem* line = Item(menu->Items(), "-");
    MenuItem* options = Item(menu->Items(), "옵션");
    MenuItem* warn = Item(options, "경고음", ShortCut('W', scCtrl));
    warn->SetChecked(true);
    options->SetEnabled(false);

    EXPECT_EQ(ActionOf(open)->text(), QString("파일 열기"));
    EXPECT_EQ(ActionOf(open)->shortcut().toString(), QString("Ctrl+F"));
    // Unchecked items draw no empty check box; a checked one shows its mark.
    EXPECT_FALSE(ActionOf(open)->isCheckable());
    EXPECT_FALSE(ActionOf(open)->isChecked());
    EXPECT_TRUE(ActionOf(warn)->isCheckable());
    EXPECT_TRUE(ActionOf(line)->isSeparator());
    EXPECT_TRUE(ActionOf(line)->text().isEmpty());   // not a titled section with a stray "-"
    ASSERT_NE(ActionOf(options)->menu<QMenu*>(), nullptr);
    EXPECT_EQ(ActionOf(options)->menu<QMenu*>()->actions(), QList<QAction*>{ActionOf(warn)});
    EXPECT_FALSE(ActionOf(options)->isEnabled());
    EXPECT_TRUE(ActionOf(warn)->isChecked());
    EXPECT_EQ(warn->Parent(), options);
    EXPECT_EQ(options->Count(), 1);
}

TEST_F(MenusTest, ClickRunsOnlyEnabledItemsAndLeavesCheckMarksToTheProgram)
{
    MenuItem* scale = Item(menu->Items(), "자동 크기 조정");
    scale->SetEnabled(false);
    // Click() itself respects the enabled flag, so callers need not test it first.
    scale->Click();
    EXPECT_TRUE(clicks.empty());
    scale->SetEnabled(true);
    scale->Click();
    EXPECT_EQ(clicks, std::vector<std::string>{"자동 크기 조정"});

    // Chosen in the open menu: the handler runs, the mark stays as the program left it.
    ActionOf(scale)->trigger();
    EXPECT_EQ(clicks.size(), 2u);
    EXPECT_FALSE(scale->Checked());
    EXPECT_FALSE(ActionOf(scale)->isChecked());
}

TEST_F(MenusTest, TriggeredItemErrorsAreReported)
{
    MenuItem* item = Item(menu->Items(), "음악 듣기");
    // Replaces the handler set by Item(). The exception has to be caught before it unwinds into
    // Qt's signal code, which does not support that; its message then arrives in services.errors,
    // once and unaltered.
    item->OnClick = [](Component*) { throw Exception("Cannot open file /x.mp3"); };
    ActionOf(item)->trigger();
    EXPECT_EQ(services.errors, std::vector<std::string>{"Cannot open file /x.mp3"});
}

TEST_F(MenusTest, FindShortCutSkipsWhatTheMenuWouldNotOffer)
{
    MenuItem* open = Item(menu->Items(), "파일 열기", ShortCut('F', scCtrl));
    MenuItem* method = Item(menu->Items(), "표시 방법");
    MenuItem* dual = Item(method, "두 페이지 표시", ShortCut('B', scCtrl));
    MenuItem* music = Item(menu->Items(), "음악 듣기", ShortCut('P', scCtrl));
    music->SetEnabled(false);
    EXPECT_EQ(menu->FindShortCut(ShortCut('F', scCtrl)), open);
    EXPECT_EQ(menu->FindShortCut(ShortCut('B', scCtrl)), dual);
    EXPECT_EQ(menu->FindShortCut(ShortCut('P', scCtrl)), nullptr);
    // dual stays enabled itself; the search must stop at its disabled parent.
    method->SetEnabled(false);
    EXPECT_EQ(menu->FindShortCut(ShortCut('B', scCtrl)), nullptr);
    // Items without a shortcut carry 0, so 0 must not be looked up as if it were a key.
    EXPECT_EQ(menu->FindShortCut(0), nullptr);
}

TEST_F(MenusTest, ShortcutsWorkWhileTheMenuIsClosed)
{
    MenuItem* open = Item(menu->Items(), "파일 열기", ShortCut('F', scCtrl));
    MenuItem* method = Item(menu->Items(), "표시 방법");
    MenuItem* single = Item(method, "한 페이지 표시");
    // Sits two submenus deep, so attaching has to reach the whole tree and not just the top level.
    MenuItem* turned = Item(single, "눕혀 보기 (CW)", ShortCut(VK_INSERT));
    MenuItem* music = Item(menu->Items(), "음악 듣기", ShortCut('P', scCtrl));
    music->SetEnabled(false);
    menu->AttachTo(form);
    MenuItem* later = Item(menu->Items(), "종료", ShortCut('X', scCtrl));   // added after attaching
    ShowActive();

    QTest::keyClick(form->Widget(), Qt::Key_F, Qt::ControlModifier);
    QTest::keyClick(form->Widget(), Qt::Key_Insert);
    QTest::keyClick(form->Widget(), Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(clicks, (std::vector<std::string>{open->Caption(), turned->Caption(), later->Caption()}));

    // A disabled item does nothing, nor does one under a disabled submenu.
    clicks.clear();
    QTest::keyClick(form->Widget(), Qt::Key_P, Qt::ControlModifier);
    // Two levels above turned, which stays enabled itself, so the disabled state has to carry down
    // through single.
    method->SetEnabled(false);
    QTest::keyClick(form->Widget(), Qt::Key_Insert);
    EXPECT_TRUE(clicks.empty());

    // Keys that are no shortcut reach the form's key handler.
    formKeys.clear();
    QTest::keyClick(form->Widget(), Qt::Key_PageDown);
    EXPECT_EQ(formKeys, std::vector<uint16_t>{VK_NEXT});
    form->Hide();
}

TEST_F(MenusTest, RightClickOnADisabledPictureOpensItsFramesMenu)
{
    // The page pictures start disabled so that a right-click anywhere on a slot reaches the frame,
    // which carries the pop-up menu.
    Item(menu->Items(), "파일 열기");
    Item(menu->Items(), "-");
    Item(menu->Items(), "종료");
    auto* frame = new Panel(form);
    frame->SetAlign(alClient);
    frame->SetParent(form);
    frame->SetPopupMenu(menu);
    auto* picture = new Image(form);
    picture->SetAlign(alClient);
    picture->SetParent(frame);
    picture->SetEnabled(false);
    ShowActive();

    // Tells a menu that never opened (-1) from one that opened empty (0).
    int shownActions = -1;
    // Has to be queued before the right-click is sent. shownActions is read as soon as sendEvent
    // returns, so this can only run in time inside the event loop of the open menu, and closing
    // the menu there lets sendEvent return.
    QTimer::singleShot(0, [&] {
        if (auto* open = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            shownActions = static_cast<int>(open->actions().size());
            open->close();
        }
    });
    const QPoint at = picture->Widget()->rect().center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, picture->Widget()->mapToGlobal(at));
    // A disabled widget leaves the event unaccepted, and QApplication then offers it to the
    // parent, here the frame.
    QApplication::sendEvent(picture->Widget(), &event);
    // Two commands and the separator, which is an action too.
    EXPECT_EQ(shownActions, 3);
    EXPECT_TRUE(clicks.empty());
    form->Hide();
}
