// What a performer reaches for in the real window: go to page, the page count in the headers.
#include "window/WindowFixture.h"

#include <QInputDialog>
#include <QtTest/QTest>

TEST_F(WindowTest, CtrlGAsksForAPageAndShowsIt)
{
    Start(MakeScore("Stage", 5));
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    EXPECT_EQ(FullHeader(Slot::Left), "Page #1 / 5");
    QTest::keyClick(window.get(), Qt::Key_G, Qt::ControlModifier);
    QInputDialog* box = window->goToPageDialog();
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(box->isVisible());
    EXPECT_EQ(box->intMaximum(), 5);
    EXPECT_EQ(box->intValue(), 1);
    box->setIntValue(4);
    box->accept();
    EXPECT_EQ(FullHeader(Slot::Left), "Page #4 / 5");
    EXPECT_EQ(FullHeader(Slot::Right), "Page #5 / 5");
    EXPECT_EQ(PageIn(Painted(Slot::Left)), 4);
    // Cancelled: nothing changes.
    Choose(Command::GoToPage);
    EXPECT_EQ(box->intValue(), 4);
    box->setIntValue(2);
    box->reject();
    EXPECT_EQ(PageIn(Painted(Slot::Left)), 4);
}
