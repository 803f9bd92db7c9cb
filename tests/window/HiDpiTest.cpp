// Pages on a screen that the window system draws at a scale: an auto-scale overlay is made at its
// page area's size in screen pixels and drawn one bitmap pixel per screen pixel; an unscaled page
// is drawn one page pixel per screen pixel. ctest runs these at scale 2 (HiDpi.Scale2); in the
// ordinary run they hold at scale 1, where the screen's pixels are the widgets' pixels.
#include "window/WindowFixture.h"

#include "window/PageView.h"
#include "window/SlotFrame.h"

#include <QApplication>
#include <cmath>
#include <cstdlib>

namespace {

// The scale the run was started with (QT_SCALE_FACTOR, named again for the test).
double ExpectedScale()
{
    const char* scale = std::getenv("FOLIVANT_TEST_SCALE");
    return scale ? std::atof(scale) : 1.0;
}

// The first pixel where the screen differs from the bitmap placed at (left, top), or "".
std::string FirstDifference(const QImage& screen, const Bitmap& bitmap, int left, int top)
{
    for (int y = 0; y < bitmap.Height(); ++y)
        for (int x = 0; x < bitmap.Width(); ++x) {
            const RGBQuad c = bitmap.PixelColor(x, y);
            const QRgb s = screen.pixel(left + x, top + y);
            if (qRed(s) != c.Red || qGreen(s) != c.Green || qBlue(s) != c.Blue)
                return "bitmap pixel (" + std::to_string(x) + ", " + std::to_string(y) + ")";
        }
    return "";
}

}   // namespace

class HiDpiTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        scale = ExpectedScale();
        ASSERT_DOUBLE_EQ(qApp->devicePixelRatio(), scale) << "QT_SCALE_FACTOR did not take";
    }
    double scale = 1;
};

TEST_F(HiDpiTest, OverlayIsMadeAtTheScreenPixelsOfItsAreaAndDrawnOneToOne)
{
    const std::string page1 = ScoresDir() + "PATTERN.BMP";
    MakePatternBitmap(300, 420).SaveToFile(page1);
    Start(page1);
    Choose(Command::AutoScale);
    const SlotView& shown = viewer->Shows(Slot::Left);
    ASSERT_EQ(shown.content, SlotView::Content::Overlay);

    const PageView* view = window->slot(Slot::Left)->page();
    EXPECT_EQ(shown.bitmap.Width(), std::lround(view->width() * scale));
    EXPECT_EQ(shown.bitmap.Height(), std::lround(view->height() * scale));
    const QImage screen = Painted(Slot::Left);
    ASSERT_EQ(screen.width(), shown.bitmap.Width());
    ASSERT_EQ(screen.height(), shown.bitmap.Height());
    EXPECT_EQ(FirstDifference(screen, shown.bitmap, 0, 0), "");
}

TEST_F(HiDpiTest, UnscaledPageIsDrawnOnePagePixelPerScreenPixel)
{
    // Odd sizes: the centring is done in screen pixels, truncated as at scale 1.
    const std::string page1 = ScoresDir() + "PATTERN.BMP";
    MakePatternBitmap(41, 31, 7).SaveToFile(page1);
    Start(page1);
    const Bitmap& page = viewer->Shows(Slot::Left).bitmap;
    ASSERT_EQ(page.Width(), 41);
    const QImage screen = Painted(Slot::Left);
    const PageView* view = window->slot(Slot::Left)->page();
    ASSERT_EQ(screen.size(), view->deviceSize());
    const int left = (screen.width() - 41) / 2, top = (screen.height() - 31) / 2;
    EXPECT_EQ(FirstDifference(screen, page, left, top), "");
}
