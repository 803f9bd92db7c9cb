// Image controls: where the bitmap lands (centred and clipped, top-left, stretched), transparency,
// the conversion cache and loading pictures.
#include "desktop/Application.h"
#include "widgets/Controls.h"
#include "image/Exception.h"
#include "widgets/QtWidgets.h"
#include "support/TestFiles.h"
#include "support/RecordingServices.h"

#include <QImage>
#include <QPixmap>
#include <QWidget>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

#include <random>

namespace {

constexpr QRgb kWhite = 0xFFFFFFFF, kRed = 0xFFFF0000, kBlue = 0xFF0000FF, kGreen = 0xFF00FF00;

RGBQuad Quad(QRgb c) { return RGBQuad{uint8_t(qBlue(c)), uint8_t(qGreen(c)), uint8_t(qRed(c)), 0}; }

class ImageTest : public ::testing::Test {
protected:
    ImageTest()
    {
        app.SetServices(&services);
        form = new Form(&root);
        frame = new Panel(&root);
        frame->SetBevelOuter(bvNone);
        frame->SetColor(clWhite);
        frame->SetBounds(0, 0, 10, 10);
        frame->SetParent(form);
        image = new Image(&root);
        image->SetAlign(alClient);
        image->SetParent(frame);
        form->Show();
    }
    ~ImageTest() override { form->Hide(); }

    // A 4 x 2 red page with a blue pixel at the top-left.
    void LoadSmallPage()
    {
        image->Picture()->Bitmap() = MakeBitmap24(4, 2, [](int x, int y) { return Quad(x == 0 && y == 0 ? kBlue : kRed); });
    }

    QRgb At(int x, int y) { return frame->Widget()->grab().toImage().pixel(x, y); }

    RecordingServices services;
    TApplication app;
    Component root{nullptr};
    Form* form = nullptr;
    Panel* frame = nullptr;
    Image* image = nullptr;
};

}   // namespace

TEST_F(ImageTest, CentredBitmapKeepsItsSize)
{
    LoadSmallPage();
    image->SetCenter(true);
    const QImage shot = frame->Widget()->grab().toImage();
    // Offset ((10 - 4) / 2, (10 - 2) / 2) = (3, 4).
    EXPECT_EQ(shot.pixel(3, 4), kBlue);
    EXPECT_EQ(shot.pixel(4, 4), kRed);
    EXPECT_EQ(shot.pixel(6, 5), kRed);
    for (QPoint outside : {QPoint(2, 4), QPoint(7, 5), QPoint(3, 3), QPoint(3, 6), QPoint(0, 0)})
        EXPECT_EQ(shot.pixel(outside), kWhite) << outside.x() << "," << outside.y();
}

TEST_F(ImageTest, PlainBitmapSitsTopLeft)
{
    LoadSmallPage();
    const QImage shot = frame->Widget()->grab().toImage();
    EXPECT_EQ(shot.pixel(0, 0), kBlue);
    EXPECT_EQ(shot.pixel(3, 1), kRed);
    EXPECT_EQ(shot.pixel(4, 0), kWhite);
    EXPECT_EQ(shot.pixel(0, 2), kWhite);
}

TEST_F(ImageTest, StretchedBitmapCoversTheControl)
{
    LoadSmallPage();
    image->SetCenter(true);   // stretching wins over centring
    image->SetStretch(true);
    const QImage shot = frame->Widget()->grab().toImage();
    // Each source pixel becomes 2.5 x 5 pixels.
    EXPECT_EQ(shot.pixel(0, 0), kBlue);
    EXPECT_EQ(shot.pixel(1, 4), kBlue);
    EXPECT_EQ(shot.pixel(4, 0), kRed);
    EXPECT_EQ(shot.pixel(0, 6), kRed);
    EXPECT_EQ(shot.pixel(9, 9), kRed);
}

TEST_F(ImageTest, CentredBitmapLargerThanTheControlIsClippedEvenly)
{
    // 21 x 21 in 10 x 10: offset (10 - 21) / 2 = -5, truncated toward zero.
    image->Picture()->Bitmap() = MakeBitmap24(21, 21, [](int x, int y) {
        return RGBQuad{uint8_t(y * 10), uint8_t(x * 10), 0, 0};
    });
    image->SetCenter(true);
    EXPECT_EQ(At(0, 0), qRgb(0, 50, 50));
    EXPECT_EQ(At(9, 9), qRgb(0, 140, 140));
}

TEST_F(ImageTest, ChangedPixelsAndFormatsShowOnTheNextPaint)
{
    LoadSmallPage();
    EXPECT_EQ(At(1, 0), kRed);
    uint8_t* row = image->Picture()->Bitmap().ScanLine(0);
    row[3] = 0;   // pixel (1, 0): B, G, R = 0, 255, 0
    row[4] = 255;
    row[5] = 0;
    EXPECT_EQ(At(1, 0), kGreen);

    // Palette pages are drawn through their palette.
    Bitmap paletted;
    paletted.SetPixelFormat(PixelFormat::pf8bit);
    paletted.SetSize(2, 1);
    std::vector<RGBQuad> palette(256);
    palette[7] = Quad(qRgb(255, 128, 0));
    paletted.SetPalette(palette);
    paletted.ScanLine(0)[0] = 7;
    paletted.ScanLine(0)[1] = 0;
    image->Picture()->Bitmap().Assign(paletted);
    EXPECT_EQ(At(0, 0), qRgb(255, 128, 0));
    EXPECT_EQ(At(1, 0), qRgb(0, 0, 0));
}

TEST_F(ImageTest, TransparentBitmapLetsTheBottomLeftColourThrough)
{
    image->Picture()->Bitmap() = MakeBitmap24(3, 3, [](int x, int y) {
        return Quad((x == 0 && y == 2) || (x == 1 && y == 1) ? kGreen : kRed);
    });
    image->SetTransparent(true);
    EXPECT_EQ(At(1, 1), kWhite);
    EXPECT_EQ(At(0, 2), kWhite);
    EXPECT_EQ(At(0, 0), kRed);
}

TEST_F(ImageTest, PictureLoadsWithoutRegardToLetterCaseAndNamesTheGivenPath)
{
    TempDir dir;
    MakeBitmap24(4, 2, [](int, int) { return Quad(kBlue); }).SaveToFile(dir.File("Sonata1.bmp"));
    image->Picture()->LoadFromFile(dir.File("SONATA1.BMP"));
    EXPECT_EQ(image->Picture()->Bitmap().Width(), 4);
    EXPECT_EQ(At(0, 0), kBlue);

    const std::string missing = dir.File("SONATA9.BMP");
    try {
        image->Picture()->LoadFromFile(missing);
        FAIL() << "no error";
    } catch (const EFOpenError& e) {
        EXPECT_EQ(e.Message(), "Cannot open file " + missing);
    }
    EXPECT_EQ(image->Picture()->Bitmap().Width(), 4);   // unchanged
}

// Palette pages are painted a row at a time through a colour table: every pixel must come out as
// the bitmap's own decoder reads it, the sub-byte pixels of a row's last partial byte included.
TEST(BitmapPainting, PalettePagesPaintEveryPixelAsDecoded)
{
    std::mt19937 rng(7);
    std::vector<Bitmap> pages;
    for (PixelFormat format : {PixelFormat::pf1bit, PixelFormat::pf4bit, PixelFormat::pf8bit}) {
        Bitmap b;
        b.SetPixelFormat(format);
        b.SetSize(13, 3);   // 13 pixels: the last byte of a 1- and 4-bit row is partly used
        std::vector<RGBQuad> palette(b.Palette().size());
        for (RGBQuad& c : palette)
            c = RGBQuad{uint8_t(rng()), uint8_t(rng()), uint8_t(rng()), 0};
        b.SetPalette(palette);
        for (int y = 0; y < b.Height(); ++y) {
            uint8_t* row = b.ScanLine(y);
            for (ptrdiff_t i = 0; i < b.RowStride(); ++i)
                row[i] = uint8_t(rng());
        }
        pages.push_back(b);
    }

    for (const Bitmap& page : pages) {
        const QImage painted = BitmapToQImage(page);
        ASSERT_EQ(painted.size(), QSize(page.Width(), page.Height()));
        for (int y = 0; y < page.Height(); ++y)
            for (int x = 0; x < page.Width(); ++x) {
                const RGBQuad c = page.PixelColor(x, y);
                EXPECT_EQ(painted.pixel(x, y), qRgb(c.Red, c.Green, c.Blue))
                    << page.BitsPerPixel() << " bits, pixel " << x << "," << y;
            }
    }
}

// A huge page is converted for painting only as far as it is shown: the part inside a centred
// control, or the control's size when stretched; a full 32-bit copy would take 80 MB here.
TEST_F(ImageTest, HugePageIsConvertedOnlyAsFarAsItIsShown)
{
    constexpr int W = 5000, H = 4000;
    Bitmap& page = image->Picture()->Bitmap();
    page.SetSizeForOverwrite(W, H, PixelFormat::pf8bit);
    std::vector<RGBQuad> palette(256);
    palette[0] = Quad(kRed);
    palette[1] = Quad(kBlue);
    palette[2] = Quad(kGreen);
    page.SetPalette(palette);
    for (int y = 0; y < H; ++y) {
        uint8_t* row = page.ScanLine(y);
        std::memset(row, 0, W);
        if (y < H / 10)
            std::memset(row, 2, W / 10);   // the top-left tenth green
        if (y >= H / 2 - 5 && y < H / 2 + 5)
            std::memset(row + W / 2 - 5, 1, 10);   // the 10 x 10 middle blue
    }
    auto* widget = static_cast<ImageWidget*>(image->Widget());

    image->SetCenter(true);
    QImage shot = frame->Widget()->grab().toImage();
    EXPECT_EQ(widget->cachedImage().size(), QSize(10, 10));
    EXPECT_EQ(shot.pixel(0, 0), kBlue);
    EXPECT_EQ(shot.pixel(9, 9), kBlue);

    image->SetStretch(true);
    shot = frame->Widget()->grab().toImage();
    EXPECT_EQ(widget->cachedImage().size(), QSize(10, 10));
    EXPECT_EQ(shot.pixel(0, 0), kGreen);
    EXPECT_EQ(shot.pixel(9, 9), kRed);
}
