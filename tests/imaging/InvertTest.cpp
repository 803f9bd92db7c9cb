// Colours inverted for night mode, in every pixel layout a page comes in.
#include "imaging/ImgInvert.h"

#include "support/TestFiles.h"

#include <gtest/gtest.h>

namespace {

RGBQuad Opposite(const RGBQuad& c) { return Rgb(255 - c.Red, 255 - c.Green, 255 - c.Blue); }

bool SameColour(const RGBQuad& a, const RGBQuad& b) { return a.Red == b.Red && a.Green == b.Green && a.Blue == b.Blue; }

// Every pixel becomes its opposite colour, the row padding stays clear, and inverting twice gives
// the page back.
TEST(InvertTest, EveryFormat)
{
    for (PixelFormat format : {PixelFormat::pf1bit, PixelFormat::pf8bit, PixelFormat::pf16bit, PixelFormat::pf24bit,
                               PixelFormat::pf32bit}) {
        SCOPED_TRACE(static_cast<int>(format));
        // 7 pixels wide: 24-bit rows carry padding, the word loop meets a tail.
        Bitmap page = MakeBitmap24(7, 3, [](int x, int y) { return Rgb(x * 30, y * 80, x == y ? 255 : 0); });
        page.SetPixelFormat(format);
        const Bitmap before = page;
        InvertColours(page);
        for (int y = 0; y < page.Height(); ++y)
            for (int x = 0; x < page.Width(); ++x)
                ASSERT_TRUE(SameColour(page.PixelColor(x, y), Opposite(before.PixelColor(x, y)))) << x << "," << y;
        if (page.GetPixelFormat() == PixelFormat::pf24bit) {
            for (int y = 0; y < page.Height(); ++y)
                EXPECT_EQ(page.ScanLine(y)[21], 0) << "padding of row " << y;
        }
        InvertColours(page);
        for (int y = 0; y < page.Height(); ++y)
            for (int x = 0; x < page.Width(); ++x)
                ASSERT_TRUE(SameColour(page.PixelColor(x, y), before.PixelColor(x, y)));
    }
}

// A 32-bit pixel keeps its fourth byte; a shared copy keeps its colours.
TEST(InvertTest, FourthByteAndSharedCopies)
{
    Bitmap page = MakeBitmap24(2, 1, [](int, int) { return Rgb(10, 20, 30); });
    page.SetPixelFormat(PixelFormat::pf32bit);
    page.ScanLine(0)[3] = 0x5a;
    const Bitmap kept = page;
    InvertColours(page);
    EXPECT_EQ(page.ScanLine(0)[3], 0x5a);
    EXPECT_TRUE(SameColour(page.PixelColor(1, 0), Rgb(245, 235, 225)));
    EXPECT_TRUE(SameColour(kept.PixelColor(1, 0), Rgb(10, 20, 30)));
}

}   // namespace
