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

// Night mode from its shortcut: the page painted inverted, the frame around it black; off again,
// white.
TEST_F(WindowTest, NightModePaintsInvertedPagesOnBlack)
{
    Start(MakeScore("Night", 2, 41, 31), true, 900, 700);
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QTest::keyClick(window.get(), Qt::Key_I, Qt::ControlModifier);
    ASSERT_TRUE(viewer->Checked(Command::NightMode));
    const QImage whole = window->grab().toImage();
    // The left page area is 414 x 664 at (18, 18); the page is centred in it.
    const int left = 18 + (414 - 41) / 2, top = 18 + (664 - 31) / 2;
    const RGBQuad page = PageColour(1);
    EXPECT_EQ(QColor(whole.pixel(left, top)), QColor(Qt::white));   // the page's black corner
    EXPECT_EQ(QColor(whole.pixel(left + 20, top + 15)), QColor(255 - page.Red, 255 - page.Green, 255 - page.Blue));
    EXPECT_EQ(QColor(whole.pixel(17, 300)), QColor(Qt::black));      // the margin
    EXPECT_EQ(QColor(whole.pixel(100, 25)), QColor(Qt::black));      // the page area around the page
    QTest::keyClick(window.get(), Qt::Key_I, Qt::ControlModifier);
    const QImage day = window->grab().toImage();
    EXPECT_EQ(QColor(day.pixel(left + 20, top + 15)), QColor(page.Red, page.Green, page.Blue));
    EXPECT_EQ(QColor(day.pixel(17, 300)), QColor(Qt::white));
}

// A concert programme named on the command line: its pieces in the title and in their submenu, the
// page keys going on to the next piece, a missing piece reported once with its line; the open
// dialog offers programme files.
TEST_F(WindowTest, ProgrammeFromTheCommandLine)
{
    MakeScore("Prelude", 1, 40, 30, "one");
    MakeScore("Fugue", 2, 40, 30, "two");
    const std::string file = ScoresDir() + "Recital.setlist";
    WriteText(file, "# Recital\none/Prelude.BMP\nmissing/Toccata.BMP\ntwo/Fugue.BMP\n");
    Start(file);
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    EXPECT_EQ(window->windowTitle().toStdString(), "폴리반(Folivant)...Prelude — 1/3");
    EXPECT_TRUE(window->menu().action(Command::Programme)->isEnabled());
    const QList<QAction*> pieces = window->menu().pieceActions();
    ASSERT_EQ(pieces.size(), 3);
    EXPECT_EQ(pieces[2]->text().toStdString(), "3. Fugue");
    EXPECT_TRUE(pieces[0]->isChecked());

    QTest::keyClick(window.get(), Qt::Key_PageDown);
    EXPECT_EQ(Header(Slot::Left), "End Page");
    QTest::keyClick(window.get(), Qt::Key_PageDown);
    EXPECT_EQ(window->windowTitle().toStdString(), "폴리반(Folivant)...Fugue — 3/3");
    EXPECT_EQ(PageIn(Painted(Slot::Left)), 1);
    EXPECT_EQ(PageIn(Painted(Slot::Right)), 2);
    ASSERT_EQ(services.boxes.size(), 1u);
    EXPECT_NE(services.boxes[0].text.find("Recital.setlist의 3번째 줄"), std::string::npos) << services.boxes[0].text;
    EXPECT_NE(services.boxes[0].text.find("missing/Toccata.BMP"), std::string::npos);
    EXPECT_TRUE(window->menu().pieceActions()[2]->isChecked());

    window->menu().pieceActions()[0]->trigger();
    EXPECT_EQ(window->windowTitle().toStdString(), "폴리반(Folivant)...Prelude — 1/3");
    EXPECT_EQ(services.boxes.size(), 1u);

    Choose(Command::OpenScore);
    ASSERT_FALSE(services.fileRequests.empty());
    EXPECT_NE(services.fileRequests.back().filter.find("*.setlist"), std::string::npos);
}
