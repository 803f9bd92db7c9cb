// Pages on a screen that the window system draws at a scale: an auto-scale overlay is resampled
// at its slot's size in screen pixels and drawn one bitmap pixel per screen pixel; an unscaled
// page is drawn one page pixel per screen pixel. ctest runs these at scale 2 (HiDpi.Scale2); in
// the ordinary run they hold at scale 1, where the screen's pixels are the controls' pixels.
#include "support/ViewerFixture.h"

#include "core/Files.h"

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QWidget>
#include <QtTest/QTest>
#include <cmath>
#include <cstdlib>
#include <filesystem>

namespace {

// The scale the run was started with (QT_SCALE_FACTOR, named again for the test).
double ExpectedScale()
{
    const char* scale = std::getenv("FOLIVANT_TEST_SCALE");
    return scale ? std::atof(scale) : 1.0;
}

// What the control's widget shows, in screen pixels.
QImage Shown(const Control* control) { return control->Widget()->grab().toImage(); }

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

class HiDpiTest : public ViewerTest {
protected:
    void SetUp() override
    {
        ViewerTest::SetUp();
        scale = ExpectedScale();
        ASSERT_DOUBLE_EQ(qApp->devicePixelRatio(), scale) << "QT_SCALE_FACTOR did not take";
    }
    double scale = 1;
};

TEST_F(HiDpiTest, OverlayIsResampledAtTheSlotsScreenPixelsAndDrawnOneToOne)
{
    const std::string page1 = ScoresDir() + "PATTERN.BMP";
    std::filesystem::create_directories(ScoresDir());
    MakePatternBitmap(300, 420).SaveToFile(page1);
    CreateForms(page1);
    Form1->Show();
    QTest::qWait(200);   // the window takes its maximised size; an overlay is built for that size
    Click(Form1->mnuScale);
    ASSERT_EQ(Form1->ScaledL, 1);

    const Image* overlay = Form1->ScaleImageL;
    const Bitmap& bitmap = overlay->Picture()->Bitmap();
    EXPECT_EQ(bitmap.Width(), std::lround(overlay->Width() * scale));
    EXPECT_EQ(bitmap.Height(), std::lround(overlay->Height() * scale));
    if (scale == 2) {
        EXPECT_EQ(bitmap.Width(), 2 * overlay->Width());
        EXPECT_EQ(bitmap.Height(), 2 * overlay->Height());
    }

    const QImage screen = Shown(overlay);
    ASSERT_EQ(screen.width(), bitmap.Width());
    ASSERT_EQ(screen.height(), bitmap.Height());
    EXPECT_EQ(FirstDifference(screen, bitmap, 0, 0), "");
}

TEST_F(HiDpiTest, UnscaledPageIsDrawnOnePagePixelPerScreenPixel)
{
    // Odd sizes: the centring is done in screen pixels, truncated as at scale 1.
    const std::string page1 = ScoresDir() + "PATTERN.BMP";
    std::filesystem::create_directories(ScoresDir());
    MakePatternBitmap(41, 31, 7).SaveToFile(page1);
    CreateForms(page1);
    Form1->Show();

    const Image* image = Form1->Image1;
    const Bitmap& page = image->Picture()->Bitmap();
    ASSERT_EQ(page.Width(), 41);
    const QImage screen = Shown(image);
    ASSERT_EQ(screen.width(), image->DeviceWidth());
    ASSERT_EQ(screen.height(), image->DeviceHeight());
    const int left = (screen.width() - 41) / 2, top = (screen.height() - 31) / 2;
    EXPECT_EQ(FirstDifference(screen, page, left, top), "");
}
