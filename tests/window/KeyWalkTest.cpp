// Keys pressed in the real window: what each slot paints and its header, in the two-page and a
// turned mode; the page drawn one page pixel per screen pixel where the layout puts it; auto-scale
// overlays painted exactly as the viewer made them.
#include "window/WindowFixture.h"

#include "window/PageView.h"
#include "window/SlotFrame.h"

#include <QPixmap>
#include <QWidget>
#include <QtTest/QTest>

namespace {

bool IsBlack(QRgb c) { return qRed(c) == 0 && qGreen(c) == 0 && qBlue(c) == 0; }

// The first pixel where the painted image differs from the bitmap placed at (left, top), or "".
std::string FirstDifference(const QImage& painted, const Bitmap& bitmap, int left, int top)
{
    for (int y = 0; y < bitmap.Height(); ++y)
        for (int x = 0; x < bitmap.Width(); ++x) {
            const RGBQuad c = bitmap.PixelColor(x, y);
            const QRgb s = painted.pixel(left + x, top + y);
            if (qRed(s) != c.Red || qGreen(s) != c.Green || qBlue(s) != c.Blue)
                return "bitmap pixel (" + std::to_string(x) + ", " + std::to_string(y) + ")";
        }
    return "";
}

}   // namespace

TEST_F(WindowTest, PageKeysInTheTwoPageModeShowPagesAndHeaders)
{
    Start(MakeScore("Walk", 5));
    struct Step {
        int key;
        int left, right;   // pages painted (0: the slot shows no page)
        const char* leftHeader;
        const char* rightHeader;
    };
    const Step steps[] = {
        {0, 1, 2, "Page #1", "Page #2"},
        {Qt::Key_PageDown, 2, 3, "Page #2", "Page #3"},
        {Qt::Key_PageDown, 3, 4, "Page #3", "Page #4"},
        {Qt::Key_PageDown, 4, 5, "Page #4", "Page #5"},
        {Qt::Key_PageDown, 5, 0, "Page #5", ""},
        {Qt::Key_PageDown, 5, 0, "End Page", ""},
        {Qt::Key_PageUp, 4, 5, "Page #4", "Page #5"},
        {Qt::Key_Home, 1, 2, "Page #1", "Page #2"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.leftHeader);
        if (step.key)
            Press(step.key);
        EXPECT_EQ(PageIn(Painted(Slot::Left)), step.left);
        EXPECT_EQ(PageIn(Painted(Slot::Right)), step.right);
        EXPECT_EQ(Header(Slot::Left), step.leftHeader);
        EXPECT_EQ(Header(Slot::Right), step.rightHeader);
    }
}

// The page is drawn at its own size, centred in the page area, which lies inside the frame's border
// (a line, a raised edge and a border width of 1) and the 15-pixel header and margins: 18 pixels
// from the frame's edges, and 18 from its bottom and right.
TEST_F(WindowTest, PagesAreDrawnOneToOneWhereTheLayoutPutsThem)
{
    Start(MakeScore("Place", 2, 41, 31), true, 900, 700);
    ASSERT_EQ(window->width(), 900);
    const QImage whole = window->grab().toImage();
    // Two slots of 450: the left page area is 414 x 664 at (18, 18).
    EXPECT_EQ(window->slot(Slot::Left)->page()->geometry(), QRect(18, 18, 414, 664));
    EXPECT_EQ(window->slot(Slot::Right)->page()->geometry(), QRect(18, 18, 414, 664));
    const int left = 18 + (414 - 41) / 2, top = 18 + (664 - 31) / 2;
    EXPECT_TRUE(IsBlack(whole.pixel(left, top)));
    EXPECT_EQ(FirstDifference(whole, viewer->Shows(Slot::Left).bitmap, left, top), "");
    // The frame: a black line at its edge, the raised edge's shadow inside it on the right.
    EXPECT_TRUE(IsBlack(whole.pixel(0, 300)));
    EXPECT_TRUE(IsBlack(whole.pixel(449, 300)));
    EXPECT_EQ(QColor(whole.pixel(448, 300)), QColor(160, 160, 160));
    EXPECT_EQ(QColor(whole.pixel(17, 300)), QColor(Qt::white));
}

TEST_F(WindowTest, PageKeysInATurnedModeShowTheTurnedPage)
{
    Start();
    Open(MakeScore("Turn", 3));
    Press(Qt::Key_Insert);   // "(CW)": one page in the right slot, a quarter turn clockwise
    ASSERT_EQ(viewer->Mode(), DisplayMode::TurnedCW);
    EXPECT_FALSE(window->slot(Slot::Left)->isVisible());
    Press(Qt::Key_PageDown);
    EXPECT_EQ(Header(Slot::Right), "Page #2");
    const QImage painted = Painted(Slot::Right);
    EXPECT_EQ(PageIn(painted), 2);
    // 40 x 30 turned is 30 x 40; the black corner went from the top left to the top right.
    const int left = (painted.width() - 30) / 2, top = (painted.height() - 40) / 2;
    EXPECT_TRUE(IsBlack(painted.pixel(left + 29, top)));
    EXPECT_FALSE(IsBlack(painted.pixel(left, top)));
}

TEST_F(WindowTest, AutoScaleOverlaysArePaintedAsMadeOnePixelForOne)
{
    Start();
    Open(MakeScore("Fit", 3, 300, 420));
    Choose(Command::AutoScale);
    ASSERT_TRUE(viewer->AutoScaleOn());
    for (Slot slot : {Slot::Left, Slot::Right}) {
        const SlotView& shown = viewer->Shows(slot);
        ASSERT_EQ(shown.content, SlotView::Content::Overlay);
        PageView* view = window->slot(slot)->page();
        EXPECT_EQ(shown.bitmap.Width(), view->deviceSize().width());
        EXPECT_EQ(shown.bitmap.Height(), view->deviceSize().height());
        const QImage painted = Painted(slot);
        ASSERT_EQ(painted.size(), view->deviceSize());
        EXPECT_EQ(FirstDifference(painted, shown.bitmap, 0, 0), "");
    }
    // The pointer is the pointing hand over the whole slot, the fitted page as much as its margins.
    EXPECT_EQ(window->slot(Slot::Left)->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_TRUE(window->slot(Slot::Left)->page()->testAttribute(Qt::WA_TransparentForMouseEvents));

    // A smaller window: the overlay is not made again but stretched over the smaller page area,
    // corner to corner, until the next page is shown.
    const Bitmap overlay = viewer->Shows(Slot::Left).bitmap;
    window->resize(700, 500);
    const QImage shrunk = Painted(Slot::Left);
    ASSERT_EQ(shrunk.size(), window->slot(Slot::Left)->page()->deviceSize());
    ASSERT_LT(shrunk.width(), overlay.Width());
    const RGBQuad first = overlay.PixelColor(0, 0), last = overlay.PixelColor(overlay.Width() - 1, overlay.Height() - 1);
    EXPECT_EQ(QColor(shrunk.pixel(0, 0)), QColor(first.Red, first.Green, first.Blue));
    EXPECT_EQ(QColor(shrunk.pixel(shrunk.width() - 1, shrunk.height() - 1)), QColor(last.Red, last.Green, last.Blue));

    // The next page comes up scaled as well, at the new size.
    Press(Qt::Key_PageDown);
    EXPECT_EQ(Header(Slot::Left), "Page #2");
    EXPECT_EQ(FirstDifference(Painted(Slot::Left), viewer->Shows(Slot::Left).bitmap, 0, 0), "");
}

// Keys with no pause between them, fitted pages and pages made ahead: each is handled whole before
// the next, so Home and three Page Downs end on pages 4 and 5, painted.
TEST_F(WindowTest, KeysWithNoPauseShowTheRightPages)
{
    Start(MakeScore("Burst", 6, 300, 420));
    Choose(Command::AutoScale);
    Press(Qt::Key_PageDown);
    for (int key : {Qt::Key_Home, Qt::Key_PageDown, Qt::Key_PageDown, Qt::Key_PageDown})
        QTest::keyClick(window.get(), static_cast<Qt::Key>(key));
    EXPECT_EQ(Header(Slot::Left), "Page #4");
    EXPECT_EQ(Header(Slot::Right), "Page #5");
    EXPECT_EQ(FirstDifference(Painted(Slot::Left), viewer->Shows(Slot::Left).bitmap, 0, 0), "");
    EXPECT_EQ(FirstDifference(Painted(Slot::Right), viewer->Shows(Slot::Right).bitmap, 0, 0), "");
}
