// Forms: the frame around the client area, the window style word, resizing, window states and
// the keys of the main window.
#include "desktop/Application.h"
#include "widgets/Controls.h"
#include "image/Exception.h"
#include "support/RecordingServices.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>
#include <vector>

namespace {

class FormTest : public ::testing::Test {
public:
    struct Size {
        int w, h;
        bool operator==(const Size& o) const { return w == o.w && h == o.h; }
    };

protected:
    FormTest()
    {
        app.SetServices(&services);
        form = new Form(&root);
        form->OnResize = [this](Component*) { resizes.push_back({form->ClientWidth(), form->ClientHeight()}); };
    }

    RecordingServices services;
    TApplication app;
    Component root{nullptr};
    Form* form = nullptr;
    std::vector<Size> resizes;
};

std::ostream& operator<<(std::ostream& os, const FormTest::Size& s) { return os << s.w << "x" << s.h; }

}   // namespace

TEST_F(FormTest, OuterSizeIsClientPlusFrame)
{
    const struct {
        TFormBorderStyle style;
        int side, caption;
    } cases[] = {
        {TFormBorderStyle::bsSizeable, 4, 19},
        {TFormBorderStyle::bsSingle, 3, 19},
        {TFormBorderStyle::bsDialog, 3, 19},
        {TFormBorderStyle::bsNone, 0, 0},
    };
    EXPECT_EQ(GetSystemMetrics(SM_CYCAPTION), 19);
    for (const auto& c : cases) {
        form->SetBorderStyle(c.style);
        form->SetClientSize(202, 101);
        EXPECT_EQ(form->Width(), 202 + 2 * c.side);
        EXPECT_EQ(form->Height(), 101 + 2 * c.side + c.caption);
        // The Qt window is the client area.
        EXPECT_EQ(form->Widget()->size(), QSize(202, 101));
        // A new border style keeps the client area.
        form->SetBorderStyle(TFormBorderStyle::bsSizeable);
        EXPECT_EQ(form->ClientWidth(), 202);
        EXPECT_EQ(form->ClientHeight(), 101);
    }
    form->SetBorderStyle(TFormBorderStyle::bsDialog);
    EXPECT_EQ(form->GetWindowLong(GWL_STYLE) & (WS_CAPTION | DS_MODALFRAME), WS_CAPTION | DS_MODALFRAME);
    form->SetBorderStyle(TFormBorderStyle::bsNone);
    EXPECT_EQ(form->GetWindowLong(GWL_STYLE) & WS_CAPTION, 0u);
    EXPECT_TRUE(form->Widget()->windowFlags() & Qt::FramelessWindowHint);
}

// A style word without the caption: the window keeps its outer size, the client area takes the
// caption's room, the window goes frameless and the form hears of its new client size; the frame
// is then the border alone. The caption back gives the room back.
TEST_F(FormTest, CaptionOffAndOnThroughTheStyleWord)
{
    form->SetClientSize(852, 573);
    resizes.clear();
    ASSERT_EQ(form->Height(), 573 + 8 + 19);
    const uint32_t style = form->GetWindowLong(GWL_STYLE);
    ASSERT_EQ(style & WS_CAPTION, WS_CAPTION);
    EXPECT_EQ(form->CaptionHeightOnScreen(), 19);   // not on screen: the system's caption height

    form->SetWindowLong(GWL_STYLE, (style & ~WS_CAPTION) | WS_BORDER);
    EXPECT_EQ(form->GetWindowLong(GWL_STYLE) & WS_CAPTION, WS_BORDER);
    EXPECT_EQ(form->Height(), 600);
    EXPECT_EQ(form->ClientHeight(), 573 + 19);
    EXPECT_EQ(form->ClientWidth(), 852);
    EXPECT_TRUE(form->Widget()->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(form->Widget()->height(), 592);
    EXPECT_EQ(form->CaptionHeightOnScreen(), 0);
    ASSERT_FALSE(resizes.empty());
    EXPECT_EQ(resizes.back(), (Size{852, 592}));

    form->SetHeight(605);
    EXPECT_EQ(form->ClientHeight(), 597);
    EXPECT_EQ(form->Widget()->height(), 597);
    EXPECT_EQ(resizes.back(), (Size{852, 597}));

    form->SetWindowLong(GWL_STYLE, style);
    EXPECT_EQ(form->GetWindowLong(GWL_STYLE), style);
    EXPECT_EQ(form->Height(), 605);
    EXPECT_EQ(form->ClientHeight(), 597 - 19);
    EXPECT_FALSE(form->Widget()->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(resizes.back(), (Size{852, 578}));
    EXPECT_EQ(form->CaptionHeightOnScreen(), 19);
}

TEST_F(FormTest, ProgramSizeChangesRealignAndRunOnResize)
{
    auto* panel = new Panel(&root);
    panel->SetAlign(alClient);
    panel->SetParent(form);
    form->SetClientWidth(640);
    form->SetClientHeight(480);
    EXPECT_EQ(resizes, (std::vector<Size>{{640, 240}, {640, 480}}));
    EXPECT_EQ(panel->Width(), 640);
    EXPECT_EQ(panel->Height(), 480);
    form->SetLeft(30);   // a move is no resize
    EXPECT_EQ(resizes.size(), 2u);

    // An error in the resize handler reaches the program's caller; from the window system it
    // is reported.
    form->OnResize = [](Component*) { throw Exception("resize failed"); };
    EXPECT_THROW(form->SetClientWidth(500), Exception);
    form->WindowResized(700, 400);
    EXPECT_EQ(services.errors, std::vector<std::string>{"resize failed"});
    EXPECT_EQ(panel->Width(), 700);
    EXPECT_EQ(form->Width(), 708);
}

TEST_F(FormTest, MaximisedFormFillsTheScreenAndRunsOnResize)
{
    form->SetClientSize(852, 573);
    resizes.clear();
    form->SetWindowState(TWindowState::wsMaximized);
    form->Show();
    // A window manager maximises it; without one (bare X server) the form fills the screen itself.
    const QRect avail = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !resizes.empty() && form->ClientHeight() >= avail.height() - 40; }, 3000));
    EXPECT_GE(form->ClientWidth(), avail.width() - 16);
    EXPECT_GE(form->ClientHeight(), avail.height() - 40);
    EXPECT_EQ(form->Widget()->size(), QSize(form->ClientWidth(), form->ClientHeight()));
    ASSERT_FALSE(resizes.empty());
    EXPECT_EQ(resizes.back(), (Size{form->ClientWidth(), form->ClientHeight()}));
    EXPECT_EQ(form->WindowState(), TWindowState::wsMaximized);
    form->Hide();
}

TEST_F(FormTest, ScreenCentredFormIsPlacedInTheMiddle)
{
    form->SetBorderStyle(TFormBorderStyle::bsSingle);
    form->SetClientSize(202, 101);
    form->SetPosition(TPosition::poScreenCenter);
    form->Show();
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_EQ(form->Left(), screen.x() + (screen.width() - form->Width()) / 2);
    EXPECT_EQ(form->Top(), screen.y() + (screen.height() - form->Height()) / 2);

    // Moved by the user, it stays there when the program changes its size.
    form->Widget()->move(40, 50);
    EXPECT_TRUE(QTest::qWaitFor([&] { return form->Left() == 40; }, 2000));
    EXPECT_EQ(form->Top(), 50);
    form->SetClientSize(300, 200);
    EXPECT_EQ(form->Widget()->pos(), QPoint(40, 50));
    form->Hide();
}

TEST_F(FormTest, KeysReachTheFormThroughItsControlsAsVirtualKeys)
{
    // The main window is covered by panels and images; the keys still come to the form.
    auto* panel = new Panel(&root);
    panel->SetAlign(alClient);
    panel->SetParent(form);
    auto* image = new Image(&root);
    image->SetAlign(alClient);
    image->SetParent(panel);
    struct Press {
        uint16_t key;
        bool shift, ctrl, alt;
        bool operator==(const Press& o) const
        {
            return key == o.key && shift == o.shift && ctrl == o.ctrl && alt == o.alt;
        }
    };
    std::vector<Press> got;
    form->OnKeyDown = [&](Component* sender, uint16_t& key, TShiftState s) {
        EXPECT_EQ(sender, form);
        got.push_back({key, s.Shift, s.Ctrl, s.Alt});
    };
    form->Show();
    QApplication::setActiveWindow(form->Widget());
    ASSERT_TRUE(QTest::qWaitForWindowActive(form->Widget()));
    EXPECT_EQ(QApplication::focusWidget(), form->Widget());

    const struct {
        Qt::Key qt;
        Qt::KeyboardModifiers mods;
        Press expected;
    } cases[] = {
        {Qt::Key_PageUp, {}, {VK_PRIOR, false, false, false}},
        {Qt::Key_PageDown, {}, {VK_NEXT, false, false, false}},
        {Qt::Key_End, {}, {VK_END, false, false, false}},
        {Qt::Key_Home, {}, {VK_HOME, false, false, false}},
        {Qt::Key_Left, {}, {VK_LEFT, false, false, false}},
        {Qt::Key_Up, {}, {VK_UP, false, false, false}},
        {Qt::Key_Right, {}, {VK_RIGHT, false, false, false}},
        {Qt::Key_Down, Qt::ShiftModifier, {VK_DOWN, true, false, false}},
        {Qt::Key_Insert, {}, {VK_INSERT, false, false, false}},
        {Qt::Key_F1, {}, {VK_F1, false, false, false}},
        {Qt::Key_F3, Qt::AltModifier, {VK_F3, false, false, true}},
        {Qt::Key_Q, Qt::ControlModifier, {'Q', false, true, false}},
        {Qt::Key_5, {}, {'5', false, false, false}},
    };
    for (const auto& c : cases) {
        got.clear();
        QTest::keyClick(QApplication::focusWidget(), c.qt, c.mods);
        // Modifier keys arrive first, as their own presses (Shift 16, Ctrl 17, Alt 18).
        ASSERT_FALSE(got.empty()) << c.expected.key;
        EXPECT_TRUE(got.back() == c.expected) << c.expected.key << " got " << got.back().key;
        for (size_t i = 0; i + 1 < got.size(); ++i)
            EXPECT_TRUE(got[i].key >= 16 && got[i].key <= 18) << got[i].key;
        EXPECT_EQ(got.size(), 1u + c.mods.testFlag(Qt::ShiftModifier) + c.mods.testFlag(Qt::ControlModifier) +
                      c.mods.testFlag(Qt::AltModifier));
    }
    form->Hide();
}

TEST_F(FormTest, CloseButtonClosesThroughTheForm)
{
    auto* dialog = new Form(&root);   // not the main form
    dialog->Show();
    int closes = 0;
    dialog->OnClose = [&](Component*, TCloseAction&) { ++closes; };
    dialog->Widget()->close();
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(dialog->Visible());
    EXPECT_FALSE(dialog->Widget()->isVisible());
}
