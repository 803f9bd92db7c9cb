// A fitted page of a PDF score is the PDF page drawn at the overlay's own pixels, not the page
// file resampled: upright and turned, stretched and keeping proportions, in night mode. Scores of
// images, and a PDF that changed since its import, are resampled from the page files.
#include "window/WindowFixture.h"

#include "support/EngravedPdf.h"
#include "support/ScoreFiles.h"
#include "viewer/OverlayFit.h"
#include "viewer/PageCrop.h"
#include "viewer/PageFiles.h"

#include <QTransform>
#include <QtTest/QTest>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <poppler-qt6.h>

namespace {

// Poppler's own drawing of a page stretched over width x height, turned `turns` quarter turns
// counter-clockwise afterwards.
QImage DirectRender(const std::string& pdf, int index, int width, int height, int turns = 0)
{
    const std::unique_ptr<Poppler::Document> doc = Poppler::Document::load(QString::fromStdString(pdf));
    doc->setPaperColor(Qt::white);
    doc->setRenderHint(Poppler::Document::Antialiasing);
    doc->setRenderHint(Poppler::Document::TextAntialiasing);
    const std::unique_ptr<Poppler::Page> page = doc->page(index);
    const QSizeF points = page->pageSizeF();
    const bool onSide = turns % 2 != 0;
    const int w = onSide ? height : width, h = onSide ? width : height;
    QImage image = page->renderToImage(w * 72.0 / points.width(), h * 72.0 / points.height(), 0, 0, w, h)
                       .convertToFormat(QImage::Format_RGB888);
    // On screen y grows downwards: a positive angle turns clockwise.
    return turns == 0 ? image : image.transformed(QTransform().rotate(-90.0 * turns));
}

// Poppler's own drawing of the part of a page (fractions of its width and height) stretched over
// width x height.
QImage DirectRenderPart(const std::string& pdf, const PageRenderRequest& part, int width, int height)
{
    const std::unique_ptr<Poppler::Document> doc = Poppler::Document::load(QString::fromStdString(pdf));
    doc->setPaperColor(Qt::white);
    doc->setRenderHint(Poppler::Document::Antialiasing);
    doc->setRenderHint(Poppler::Document::TextAntialiasing);
    const std::unique_ptr<Poppler::Page> page = doc->page(part.page);
    const QSizeF points = page->pageSizeF();
    const double xres = width * 72.0 / (points.width() * (part.right - part.left));
    const double yres = height * 72.0 / (points.height() * (part.bottom - part.top));
    const int x = static_cast<int>(std::lround(part.left * points.width() * xres / 72.0));
    const int y = static_cast<int>(std::lround(part.top * points.height() * yres / 72.0));
    return page->renderToImage(xres, yres, x, y, width, height).convertToFormat(QImage::Format_RGB888);
}

// The largest difference of any channel between the image and the bitmap's pixels from (left, top);
// inverted: against the image's colours inverted.
int Difference(const Bitmap& bitmap, int left, int top, const QImage& image, bool inverted = false)
{
    int worst = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const RGBQuad p = bitmap.PixelColor(left + x, top + y);
            QColor c = image.pixelColor(x, y);
            if (inverted)
                c = QColor(255 - c.red(), 255 - c.green(), 255 - c.blue());
            worst = std::max({worst, std::abs(p.Red - c.red()), std::abs(p.Green - c.green()),
                              std::abs(p.Blue - c.blue())});
        }
    return worst;
}

// Whether every pixel outside the placed page is of the colour the overlay is made with.
bool PlainAround(const Bitmap& overlay, const OverlayPlacement& place, uint8_t paper)
{
    for (int y = 0; y < overlay.Height(); ++y)
        for (int x = 0; x < overlay.Width(); ++x) {
            if (x >= place.left && x < place.left + place.width && y >= place.top && y < place.top + place.height)
                continue;
            const RGBQuad p = overlay.PixelColor(x, y);
            if (p.Red != paper || p.Green != paper || p.Blue != paper)
                return false;
        }
    return true;
}

QImage ToImage(const Bitmap& bitmap)
{
    QImage image(bitmap.Width(), bitmap.Height(), QImage::Format_RGB888);
    for (int y = 0; y < bitmap.Height(); ++y)
        for (int x = 0; x < bitmap.Width(); ++x) {
            const RGBQuad p = bitmap.PixelColor(x, y);
            image.setPixelColor(x, y, QColor(p.Red, p.Green, p.Blue));
        }
    return image;
}

// Small enough for Poppler's anti-aliasing rounding; a resampled staff line is off by far more.
constexpr int kTolerance = 4;

}   // namespace

class DrawnPagesTest : public WindowTest {
protected:
    // What is drawn is tested here, not how fast: a machine however busy draws every page.
    DrawnPagesTest() { renderLimits.timeLimit = std::chrono::minutes(1); }

    Bitmap Overlay(Slot slot) const
    {
        const SlotView view = viewer->Shows(slot);
        EXPECT_EQ(view.content, SlotView::Content::Overlay);
        return view.bitmap;
    }
    void OpenAndWait(const std::string& file)
    {
        Open(file);
        ASSERT_TRUE(QTest::qWaitFor([&] { return viewer->ScoreOpen() && !importer->Importing(); }, 60000));
    }
    // What the resampler makes of a page file in an overlay of the bitmap's size.
    Bitmap Resampled(int k, const Bitmap& like, bool keepRatio) const
    {
        Bitmap page = LoadPageFile(viewer->PagePath(k));
        Bitmap overlay;
        MakeOverlayBitmap(overlay, like.Width(), like.Height(), false);
        ResampleContext resample;
        FillOverlayBitmap(page, overlay, keepRatio, resample);
        return overlay;
    }
};

TEST_F(DrawnPagesTest, FittedPdfPagesAreThePdfDrawnAtTheirSize)
{
    const std::string pdf = ScoresDir() + "Sonata.pdf";
    WriteEngravedPdf(pdf, 3);
    Start();
    OpenAndWait(pdf);
    ASSERT_FALSE(viewer->Settings().keepProportions);
    Choose(Command::AutoScale);
    ASSERT_TRUE(viewer->AutoScaleOn());

    // Two pages, stretched over their slots: page k of the score is the PDF's page k.
    for (Slot slot : {Slot::Left, Slot::Right}) {
        const Bitmap shown = Overlay(slot);
        const int k = slot == Slot::Left ? 0 : 1;
        EXPECT_LE(Difference(shown, 0, 0, DirectRender(pdf, k, shown.Width(), shown.Height())), kTolerance) << k;
    }
    Press(Qt::Key_PageDown);
    const Bitmap third = Overlay(Slot::Right);
    EXPECT_LE(Difference(third, 0, 0, DirectRender(pdf, 2, third.Width(), third.Height())), kTolerance);

    // Keeping proportions: placed where the page file would be, on white all round.
    Choose(Command::KeepProportions);
    Press(Qt::Key_Home);
    {
        const Bitmap shown = Overlay(Slot::Left);
        const Bitmap page = LoadPageFile(viewer->PagePath(0));
        const OverlayPlacement place = PlacePageInSlot(shown.Width(), shown.Height(), page.Width(), page.Height());
        ASSERT_TRUE(place.width < shown.Width() || place.height < shown.Height());
        EXPECT_LE(Difference(shown, place.left, place.top, DirectRender(pdf, 0, place.width, place.height)), kTolerance);
        EXPECT_TRUE(PlainAround(shown, place, 255));
    }

    // Turned either way: the page drawn on its side at the overlay's size, turned as the page file is.
    Choose(Command::KeepProportions);
    for (Command turned : {Command::TurnedCW, Command::TurnedCCW}) {
        Choose(turned);
        const Bitmap shown = Overlay(Slot::Right);
        const int turns = ModeTurns(*CommandMode(turned));
        EXPECT_LE(Difference(shown, 0, 0, DirectRender(pdf, 0, shown.Width(), shown.Height(), turns)), kTolerance)
            << turns;
    }

    // Night mode: the same drawing inverted, on black all round.
    Choose(Command::TwoPages);
    Choose(Command::KeepProportions);
    Choose(Command::NightMode);
    {
        const Bitmap shown = Overlay(Slot::Left);
        const Bitmap page = LoadPageFile(viewer->PagePath(0));
        const OverlayPlacement place = PlacePageInSlot(shown.Width(), shown.Height(), page.Width(), page.Height());
        EXPECT_LE(Difference(shown, place.left, place.top, DirectRender(pdf, 0, place.width, place.height), true),
                  kTolerance);
        EXPECT_TRUE(PlainAround(shown, place, 0));
    }

    // Margin crop: the part of the page the crop keeps, drawn over the whole overlay.
    Choose(Command::NightMode);
    Choose(Command::KeepProportions);
    Choose(Command::MarginCrop);
    {
        Rect scoreBox;
        for (int k = 0; k < 3; ++k)
            scoreBox = UnionBox(scoreBox, FindContentBox(LoadPageFile(viewer->PagePath(k))));
        const Bitmap page = LoadPageFile(viewer->PagePath(0));
        const Rect crop = PageCropBox(page, WithMargin(scoreBox, page.Width(), page.Height()));
        ASSERT_LT(crop.width, page.Width() * 9 / 10);
        const PageRenderRequest part = DocumentPart(0, crop, page.Width(), page.Height());
        const Bitmap shown = Overlay(Slot::Left);
        EXPECT_LE(Difference(shown, 0, 0, DirectRenderPart(pdf, part, shown.Width(), shown.Height())), kTolerance);
    }
}

TEST_F(DrawnPagesTest, ImageScoresAndChangedPdfsAreResampled)
{
    // An image score: its page file resampled, as ever.
    const std::string pdf = ScoresDir() + "Sonata.pdf";
    WriteEngravedPdf(pdf, 1);
    const std::string png = ScoresDir() + "Etude.png";
    ASSERT_TRUE(DirectRender(pdf, 0, 420, 594).save(QString::fromStdString(png)));
    Start();
    OpenAndWait(png);
    Choose(Command::AutoScale);
    {
        const Bitmap shown = Overlay(Slot::Left);
        EXPECT_EQ(Difference(shown, 0, 0, ToImage(Resampled(0, shown, false))), 0);
    }

    // A PDF written over after its import: its page files are resampled, never the new contents.
    OpenAndWait(pdf);
    if (viewer->AutoScaleOn())
        Choose(Command::AutoScale);
    ASSERT_FALSE(viewer->AutoScaleOn());
    WriteColourPdf(pdf, {QColor(200, 0, 0)}, {595, 842});
    Choose(Command::AutoScale);
    ASSERT_TRUE(viewer->AutoScaleOn());
    const Bitmap shown = Overlay(Slot::Left);
    EXPECT_EQ(Difference(shown, 0, 0, ToImage(Resampled(0, shown, false))), 0);
}
