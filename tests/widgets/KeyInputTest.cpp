// Keys as a person reads and writes them, a key caught before the controls see it, the repeat
// flag of a held key, the choice controls, and the keyboard taken back from another program.
#include "desktop/Application.h"
#include "widgets/Choices.h"
#include "widgets/Controls.h"
#include "widgets/KeyCatcher.h"
#include "widgets/Menus.h"
#include "support/RecordingServices.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QTest>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

TEST(PortableKeyText, NamesAndBack)
{
    const struct {
        TShortCut key;
        const char* text;
    } pairs[] = {
        {VK_NEXT, "PgDown"},
        {VK_PRIOR, "PgUp"},
        {ShortCut(VK_LEFT, scCtrl), "Ctrl+Left"},
        {32, "Space"},
        {8, "Backspace"},
        {13, "Return"},
        {'1', "1"},
        {'B', "B"},
        {ShortCut(VK_F1 + 4, scShift), "Shift+F5"},
        {ShortCut(VK_HOME, scCtrl | scAlt | scShift), "Ctrl+Alt+Shift+Home"},
    };
    for (const auto& p : pairs) {
        EXPECT_EQ(ShortCutToPortableText(p.key), p.text);
        EXPECT_EQ(PortableTextToShortCut(p.text), p.key) << p.text;
    }
    EXPECT_EQ(PortableTextToShortCut("  Right "), VK_RIGHT);
    // Text that names no single key the program knows.
    for (const char* text : {"", "Pedal", "Shift", "Ctrl+", "Meta+Right", "PgDown, Right", "Ctrl+Shift"})
        EXPECT_EQ(PortableTextToShortCut(text), 0u) << '"' << text << '"';
}

class KeyInputTest : public ::testing::Test {
protected:
    KeyInputTest()
    {
        app.SetServices(&services);
        form = new Form(&root);
        button = new Button(&root);
        button->SetParent(form);
        button->OnClick = [this](Component*) { ++clicks; };
        form->Show();
        QApplication::setActiveWindow(form->Widget());
        button->Widget()->setFocus();
    }
    bool Active() { return QTest::qWaitForWindowActive(form->Widget()); }

    RecordingServices services;
    TApplication app;
    Component root{nullptr};
    Form* form = nullptr;
    Button* button = nullptr;
    int clicks = 0;
};

TEST_F(KeyInputTest, TheNextKeyIsCaughtBeforeTheFocusedControl)
{
    ASSERT_TRUE(Active());
    ASSERT_EQ(QApplication::focusWidget(), button->Widget());
    KeyCatcher catcher(*form);
    struct Got {
        uint16_t key;
        bool ctrl;
    };
    std::vector<Got> got;
    auto record = [&](uint16_t key, TShiftState shift) { got.push_back({key, shift.Ctrl}); };

    // Space would click the button; it is caught instead, once.
    catcher.CatchNext(record);
    EXPECT_TRUE(catcher.Catching());
    QTest::keyClick(button->Widget(), Qt::Key_Space);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].key, 32);
    EXPECT_EQ(clicks, 0);
    EXPECT_FALSE(catcher.Catching());
    QTest::keyClick(button->Widget(), Qt::Key_Space);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(got.size(), 1u);

    // A modifier alone waits for its key; a key unknown to the program comes as 0.
    catcher.CatchNext(record);
    QTest::keyClick(button->Widget(), Qt::Key_Left, Qt::ControlModifier);
    catcher.CatchNext(record);
    QTest::keyClick(button->Widget(), Qt::Key_Comma);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[1].key, VK_LEFT);
    EXPECT_TRUE(got[1].ctrl);
    EXPECT_EQ(got[2].key, 0);

    // Stopped, nothing is caught.
    catcher.CatchNext(record);
    catcher.Stop();
    QTest::keyClick(button->Widget(), Qt::Key_Space);
    EXPECT_EQ(got.size(), 3u);
    EXPECT_EQ(clicks, 2);
}

TEST_F(KeyInputTest, AHeldKeyReachesTheFormAsRepeats)
{
    ASSERT_TRUE(Active());
    form->Widget()->setFocus();
    std::vector<bool> repeats;
    form->OnKeyDown = [&](Component*, uint16_t& key, TShiftState s) {
        if (key == VK_NEXT)
            repeats.push_back(s.Repeat);
    };
    for (bool autoRepeat : {false, true, true}) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier, QString(), autoRepeat);
        QApplication::sendEvent(form->Widget(), &press);
    }
    EXPECT_EQ(repeats, (std::vector<bool>{false, true, true}));
}

TEST_F(KeyInputTest, ChoiceControls)
{
    auto* box = new CheckBox(&root);
    box->SetParent(form);
    int boxClicks = 0;
    box->SetCaption("Option");
    box->OnClick = [&](Component*) { ++boxClicks; };
    QTest::mouseClick(box->Widget(), Qt::LeftButton, {}, QPoint(6, box->Height() / 2));
    EXPECT_TRUE(box->Checked());
    EXPECT_EQ(boxClicks, 1);
    box->SetChecked(false);   // the program's change runs no handler
    EXPECT_FALSE(box->Checked());
    EXPECT_EQ(boxClicks, 1);

    auto* list = new ListBox(&root);
    list->SetParent(form);
    list->SetItems({"PgDown", "Right"});
    EXPECT_EQ(list->ItemIndex(), -1);
    // The user picks a line.
    static_cast<QListWidget*>(list->Widget())->setCurrentRow(1);
    EXPECT_EQ(list->ItemIndex(), 1);
    list->SetItems({"PgDown"});
    EXPECT_EQ(list->ItemIndex(), -1);
    list->SetItemIndex(5);
    EXPECT_EQ(list->ItemIndex(), -1);
}

TEST_F(KeyInputTest, TheKeyboardComesBackOnlyWithinTheWait)
{
    ASSERT_TRUE(Active());
    QtServices desktop;
    // Stands in for the other program's window; the application's state change is the desktop's
    // word that the keyboard went to another program.
    QWidget player;
    player.show();
    auto otherProgramTakesTheKeyboard = [&] {
        QApplication::setActiveWindow(&player);
        emit qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
        QCoreApplication::processEvents();
    };

    desktop.reclaimFocus(*form, 5000);
    otherProgramTakesTheKeyboard();
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == form->Widget(); }));

    // Once given back, a later loss is left alone.
    otherProgramTakesTheKeyboard();
    QTest::qWait(50);
    EXPECT_EQ(QApplication::activeWindow(), &player);

    // Past the wait, too.
    QApplication::setActiveWindow(form->Widget());
    desktop.reclaimFocus(*form, 10);
    QTest::qWait(100);
    otherProgramTakesTheKeyboard();
    QTest::qWait(50);
    EXPECT_EQ(QApplication::activeWindow(), &player);
}

}   // namespace
