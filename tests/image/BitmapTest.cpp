// The bitmap in memory: sizes, pixel formats and their conversions, scan lines, copies.
#include "image/Bitmap.h"
#include "image/Exception.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

namespace {

// Builds small bitmaps in memory, changes their size, format, palette or contents, and checks the
// result through PixelColor, which gives a colour whatever the format, or ScanLine, which exposes
// the raw row bytes. BlackWhite supplies pictures that survive conversion to the formats in
// kFormats, and the BitmapFormat cases run over that list. Several tests also compare Generation()
// before and after a call: it must rise on a change and stay put on a refusal. ScanLine on a
// non-const bitmap raises it too, so the value has to be taken after such calls.
const RGBQuad kBlack = Rgb(0, 0, 0);
const RGBQuad kWhite = Rgb(255, 255, 255);

// An irregular black-and-white pattern: every format holds both colours exactly.
bool IsBlack(int x, int y) { return (x * 7 + y * 3) % 5 < 2; }

// Draws in 24 bits and then converts, so a test that starts here also relies on the conversion
// from 24 bits. Row 0 begins black, white, white, black, white.
Bitmap BlackWhite(PixelFormat format, int width, int height)
{
    Bitmap b = MakeBitmap24(width, height, [](int x, int y) { return IsBlack(x, y) ? kBlack : kWhite; });
    b.SetPixelFormat(format);
    return b;
}

// pfCustom is left out because SetPixelFormat refuses it.
const PixelFormat kFormats[] = {PixelFormat::pf1bit,  PixelFormat::pf4bit,  PixelFormat::pf8bit,
                                PixelFormat::pf15bit, PixelFormat::pf16bit, PixelFormat::pf24bit,
                                PixelFormat::pf32bit, PixelFormat::pfDevice};

TEST(Bitmap, NewBitmapIsEmptyAndDeviceDependent)
{
    Bitmap b;
    EXPECT_TRUE(b.Empty());
    EXPECT_EQ(b.Width(), 0);
    EXPECT_EQ(b.Height(), 0);
    EXPECT_EQ(b.GetPixelFormat(), PixelFormat::pfDevice);
    EXPECT_EQ(b.BitsPerPixel(), 32);
    EXPECT_EQ(DeviceColorDepth(), 32);
    EXPECT_THROW(b.ScanLine(0), std::out_of_range);
}

TEST(Bitmap, BitsAndRowStridePerFormat)
{
    // Rows are padded to a multiple of 4 bytes: five 24-bit pixels take 15 bytes and get 16, five
    // 15-bit pixels take two bytes each and get 12 for 10. A stride of -1 marks the format that
    // cannot be set, where just the bit count is checked.
    const struct {
        PixelFormat format;
        int bits;
        ptrdiff_t strideOfWidth5;
    } cases[] = {{PixelFormat::pfDevice, 32, 20}, {PixelFormat::pf1bit, 1, 4},   {PixelFormat::pf4bit, 4, 4},
                 {PixelFormat::pf8bit, 8, 8},     {PixelFormat::pf15bit, 16, 12}, {PixelFormat::pf16bit, 16, 12},
                 {PixelFormat::pf24bit, 24, 16},  {PixelFormat::pf32bit, 32, 20}, {PixelFormat::pfCustom, 0, -1}};
    for (const auto& c : cases) {
        EXPECT_EQ(PixelFormatBits(c.format), c.bits);
        if (c.strideOfWidth5 < 0)
            continue;
        Bitmap b;
        b.SetPixelFormat(c.format);
        b.SetSize(5, 2);
        EXPECT_EQ(b.RowStride(), c.strideOfWidth5) << c.bits;
        // The difference must be positive: row 1 lies after row 0 in memory, whatever order a
        // saved file uses.
        EXPECT_EQ(b.ScanLine(1) - b.ScanLine(0), c.strideOfWidth5);
    }
}

class BitmapFormat : public ::testing::TestWithParam<PixelFormat> {};

TEST_P(BitmapFormat, SizeChangesKeepPixelsThatFitAndAddWhite)
{
    Bitmap b = BlackWhite(GetParam(), 5, 4);
    // Width 3 cuts inside a byte in the 1- and 4-bit formats; 9 then grows past the old width.
    b.SetWidth(3);
    b.SetHeight(6);
    b.SetSize(9, b.Height());
    ASSERT_EQ(b.Width(), 9);
    ASSERT_EQ(b.Height(), 6);
    EXPECT_EQ(b.GetPixelFormat(), GetParam());
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 9; ++x) {
            // Columns 3 and 4 held pattern pixels before the cut and must come back white. Pixel
            // (3, 0) was black, since 21 % 5 = 1, so a leftover there would show.
            RGBQuad want = (x < 3 && y < 4 && IsBlack(x, y)) ? kBlack : kWhite;
            EXPECT_EQ(b.PixelColor(x, y), want) << x << "," << y;
        }
}

TEST_P(BitmapFormat, ConversionToAndFrom24BitsKeepsBlackAndWhite)
{
    // An odd width leaves part of the last byte unused in the 1-bit and 4-bit formats.
    Bitmap b = BlackWhite(GetParam(), 7, 3);
    EXPECT_EQ(b.GetPixelFormat(), GetParam());
    // For the pf24bit parameter this asks for the format the bitmap already has, which must leave
    // the pixels alone.
    b.SetPixelFormat(PixelFormat::pf24bit);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 7; ++x)
            EXPECT_EQ(b.PixelColor(x, y), IsBlack(x, y) ? kBlack : kWhite);
}

INSTANTIATE_TEST_SUITE_P(AllFormats, BitmapFormat, ::testing::ValuesIn(kFormats));

TEST(Bitmap, FifteenAndSixteenBitChannelsWidenByRepeatingHighBits)
{
    // 0x87 keeps 5 bits 10000 -> 10000100 = 132; with 6 bits 100001 -> 10000110 = 134.
    Bitmap b = MakeBitmap24(3, 1, [](int x, int) {
        // 7 and 3 are the largest values the narrow channels lose entirely: 7 >> 3 is 0 with five
        // bits, 3 >> 2 is 0 with six.
        return x == 0 ? Rgb(0x87, 0x87, 0x87) : x == 1 ? Rgb(255, 255, 255) : Rgb(7, 3, 0);
    });
    // Each narrowing starts from its own copy of the 24-bit picture, so the loss of one does not
    // reach the other.
    Bitmap b15(b), b16(b);
    b15.SetPixelFormat(PixelFormat::pf15bit);
    b16.SetPixelFormat(PixelFormat::pf16bit);
    EXPECT_EQ(b15.PixelColor(0, 0), Rgb(132, 132, 132));
    EXPECT_EQ(b16.PixelColor(0, 0), Rgb(132, 134, 132));
    EXPECT_EQ(b15.PixelColor(1, 0), kWhite);
    EXPECT_EQ(b16.PixelColor(1, 0), kWhite);
    EXPECT_EQ(b15.PixelColor(2, 0), kBlack);
    EXPECT_EQ(b16.PixelColor(2, 0), Rgb(0, 0, 0));
    // 5-bit red 0x7C00, green 0x03E0, blue 0x001F in a little-endian word.
    const uint8_t* w = b15.ScanLine(0);
    // Bytes 2 and 3 are the second pixel, the white one: all fifteen colour bits set and the top
    // bit clear.
    EXPECT_EQ(w[2] | (w[3] << 8), 0x7FFF);
    b15.SetPixelFormat(PixelFormat::pf24bit);
    // The conversion must widen channels just as PixelColor does, so the colour read is the same
    // before and after it.
    EXPECT_EQ(b15.PixelColor(0, 0), Rgb(132, 132, 132));
}

TEST(Bitmap, ConversionToPaletteFormatsTakesNearestStandardColour)
{
    // The inputs lie near an entry without matching it, except the one in the cube. Rgb(120, 130,
    // 125), for example, misses the grey 128 by 8, 2 and 3.
    const struct {
        PixelFormat format;
        RGBQuad in, out;
    } cases[] = {
        {PixelFormat::pf1bit, Rgb(60, 60, 60), kBlack},
        {PixelFormat::pf1bit, Rgb(200, 180, 190), kWhite},
        {PixelFormat::pf4bit, Rgb(250, 5, 0), Rgb(255, 0, 0)},
        {PixelFormat::pf4bit, Rgb(120, 130, 125), Rgb(128, 128, 128)},
        {PixelFormat::pf8bit, Rgb(255, 102, 51), Rgb(255, 102, 51)},   // in the colour cube
        {PixelFormat::pf8bit, Rgb(50, 52, 49), Rgb(51, 51, 51)},
    };
    for (const auto& c : cases) {
        Bitmap b = MakeBitmap24(1, 1, [&](int, int) { return c.in; });
        b.SetPixelFormat(c.format);
        EXPECT_EQ(b.PixelColor(0, 0), c.out) << int(c.in.Red) << "," << int(c.in.Green) << "," << int(c.in.Blue);
        // The palette is full size even for a single pixel: 2, 16 or 256 entries.
        EXPECT_EQ(b.Palette().size(), size_t(1) << PixelFormatBits(c.format));
    }
}

TEST(Bitmap, WideningAPaletteFormatKeepsItsPalette)
{
    Bitmap b;
    b.SetPixelFormat(PixelFormat::pf1bit);
    b.SetSize(10, 2);
    // Neither colour is black or white, so a conversion that fell back to a standard palette would
    // be noticed.
    b.SetPalette({Rgb(200, 10, 10), Rgb(10, 10, 200)});
    b.ScanLine(0)[0] = 0xA0;   // pixels 0 and 2 take entry 1, the rest entry 0
    // Ten pixels spill into a second byte, whose two highest bits are pixels 8 and 9.
    b.ScanLine(0)[1] = 0x00;
    for (PixelFormat to : {PixelFormat::pf4bit, PixelFormat::pf8bit}) {
        Bitmap w(b);
        w.SetPixelFormat(to);
        EXPECT_EQ(w.Palette()[0], Rgb(200, 10, 10));
        EXPECT_EQ(w.Palette()[1], Rgb(10, 10, 200));
        for (int x = 0; x < 10; ++x)
            EXPECT_EQ(w.PixelColor(x, 0), (x == 0 || x == 2) ? Rgb(10, 10, 200) : Rgb(200, 10, 10));
    }
}

TEST(Bitmap, ThirtyTwoBitsDropTheFourthByte)
{
    Bitmap b = MakePatternBitmap(3, 2);
    Bitmap c(b);
    c.SetPixelFormat(PixelFormat::pf32bit);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            // Widening must write the unused byte as zero, not leave it undefined.
            EXPECT_EQ(c.ScanLine(y)[4 * x + 3], 0);
            EXPECT_EQ(c.PixelColor(x, y), b.PixelColor(x, y));
        }
    // Byte 3 of the row belongs to pixel 0; a stray value there must not leak into the 24-bit
    // colour.
    c.ScanLine(0)[3] = 0x77;
    c.SetPixelFormat(PixelFormat::pf24bit);
    EXPECT_EQ(c.PixelColor(0, 0), b.PixelColor(0, 0));
}

TEST(Bitmap, ScanLineZeroIsTheTopRow)
{
    Bitmap b;
    b.SetPixelFormat(PixelFormat::pf24bit);
    b.SetSize(2, 3);
    uint8_t* top = b.ScanLine(0);
    top[0] = 1;
    top[1] = 2;
    top[2] = 3;
    // Setting the fields by name ties the byte order blue, green, red to the channels without
    // relying on the argument order of Rgb.
    RGBQuad want;
    want.Blue = 1;
    want.Green = 2;
    want.Red = 3;
    EXPECT_EQ(b.PixelColor(0, 0), want);
    // The bottom row was never written, so it still has the white that SetSize fills in.
    EXPECT_EQ(b.PixelColor(0, 2), kWhite);
    EXPECT_THROW(b.ScanLine(-1), std::out_of_range);
    EXPECT_THROW(b.ScanLine(3), std::out_of_range);
    EXPECT_THROW(b.PixelColor(2, 0), std::out_of_range);
}

TEST(Bitmap, OversizedPagesAreRefusedAndLeaveTheBitmapAsItWas)
{
    Bitmap b = BlackWhite(PixelFormat::pf24bit, 4, 3);
    const uint64_t generation = b.Generation();
    EXPECT_THROW(b.SetSize(Bitmap::kMaxSide + 1, 1), EInvalidGraphic);
    EXPECT_THROW(b.SetSize(1, Bitmap::kMaxSide + 1), EInvalidGraphic);
    // Each side alone is allowed here; it is the total size that is refused.
    EXPECT_THROW(b.SetSize(Bitmap::kMaxSide, Bitmap::kMaxSide), EInvalidGraphic);   // 2.7 GB of pixels
    EXPECT_EQ(b.Width(), 4);
    EXPECT_EQ(b.Height(), 3);
    EXPECT_EQ(b.Generation(), generation);
    EXPECT_EQ(b.PixelColor(0, 0), kBlack);

    // Within the limits in 1 bit, beyond them in 32.
    Bitmap big;
    // The format has to come before the size: a new bitmap has 32 bits per pixel, and at that
    // depth this size is too large.
    big.SetPixelFormat(PixelFormat::pf1bit);
    big.SetSize(Bitmap::kMaxSide, 9000);
    EXPECT_THROW(big.SetPixelFormat(PixelFormat::pf32bit), EInvalidGraphic);
    EXPECT_EQ(big.GetPixelFormat(), PixelFormat::pf1bit);
}

TEST(Bitmap, NegativeSizesCountAsZero)
{
    Bitmap b = BlackWhite(PixelFormat::pf8bit, 4, 3);
    // One side of zero is enough to make the bitmap empty, although the height asked for is 2.
    b.SetSize(-5, 2);
    EXPECT_EQ(b.Width(), 0);
    EXPECT_TRUE(b.Empty());
    b.SetSize(2, -1);
    EXPECT_EQ(b.Height(), 0);
}

TEST(Bitmap, CustomFormatCannotBeChosen)
{
    Bitmap b;
    EXPECT_THROW(b.SetPixelFormat(PixelFormat::pfCustom), EInvalidGraphic);
    EXPECT_EQ(b.GetPixelFormat(), PixelFormat::pfDevice);
}

TEST(Bitmap, AssignAndCopiesAreIndependent)
{
    Bitmap a = BlackWhite(PixelFormat::pf4bit, 5, 2);
    // A palette unlike the standard one shows that Assign copies the entries and does not just
    // recreate them from the format.
    a.SetPalette(std::vector<RGBQuad>(16, Rgb(9, 9, 9)));
    Bitmap b;
    b.Assign(a);
    EXPECT_EQ(b.Width(), 5);
    EXPECT_EQ(b.GetPixelFormat(), PixelFormat::pf4bit);
    EXPECT_EQ(b.Palette(), a.Palette());
    b.ScanLine(0)[0] = 0x11;
    b.SetPalette(std::vector<RGBQuad>(16, Rgb(1, 2, 3)));
    EXPECT_EQ(a.Palette()[0], Rgb(9, 9, 9));
    // The first two pixels of `a` were drawn black and white and so got different indices; 0x11
    // could only come from storage shared with `b`.
    EXPECT_NE(a.ScanLine(0)[0], 0x11);

    Bitmap moved(std::move(b));
    EXPECT_EQ(moved.Width(), 5);
    EXPECT_TRUE(b.Empty());   // NOLINT(bugprone-use-after-move): a moved-from bitmap is empty
    EXPECT_EQ(b.GetPixelFormat(), PixelFormat::pfDevice);
}

// Sizing for overwrite reuses storage whose bytes are anything: the caller writes the pixels, but
// the padding a saved file carries must come out clear.
TEST(Bitmap, SizingForOverwriteClearsPaddingAndSetsTheFormat)
{
    Bitmap b = BlackWhite(PixelFormat::pf24bit, 5, 4);   // 15 of 16 bytes a row used
    // Fills padding as well as pixels, so any byte the next sizing fails to clear shows up as
    // 0xFF.
    for (int y = 0; y < b.Height(); ++y)
        std::fill(b.ScanLine(y), b.ScanLine(y) + b.RowStride(), uint8_t(0xFF));
    // The steps run in order on one bitmap, each inheriting the storage the step before left
    // dirty.
    const struct {
        int width, height;
        PixelFormat format;
        size_t paletteSize;
    } steps[] = {
        {3, 7, PixelFormat::pf24bit, 0},    // same storage, other stride
        {5, 2, PixelFormat::pf24bit, 0},
        {7, 3, PixelFormat::pf8bit, 256},   // a palette format gets its standard palette
        {13, 2, PixelFormat::pf1bit, 2},
        {9, 40, PixelFormat::pf16bit, 0},   // more than the storage holds
        {-2, 3, PixelFormat::pf32bit, 0},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.width);
        // Taken anew in each step because the ScanLine calls below raise the counter as well.
        const uint64_t generation = b.Generation();
        b.SetSizeForOverwrite(s.width, s.height, s.format);
        EXPECT_GT(b.Generation(), generation);
        EXPECT_EQ(b.Width(), std::max(s.width, 0));
        EXPECT_EQ(b.Height(), s.height);
        EXPECT_EQ(b.GetPixelFormat(), s.format);
        EXPECT_EQ(b.Palette().size(), s.paletteSize);
        // Bytes that hold pixels, rounded up: 13 pixels of 1 bit use 2 of the row's 4 bytes, so
        // bytes 2 and 3 must be zero. Spare bits inside the last used byte are not checked.
        const size_t used = (size_t(b.Width()) * b.BitsPerPixel() + 7) / 8;
        // The step with width -2 still reports a height of 3, so the height alone would not keep
        // the loop away from a bitmap without pixels.
        for (int y = 0; y < b.Height() && !b.Empty(); ++y) {
            uint8_t* row = b.ScanLine(y);
            for (size_t k = used; k < size_t(b.RowStride()); ++k)
                EXPECT_EQ(row[k], 0) << "row " << y << " byte " << k;
            std::fill(row, row + b.RowStride(), uint8_t(0xFF));   // dirty again for the next step
        }
    }

    // The palette stays while the format does.
    Bitmap p = BlackWhite(PixelFormat::pf4bit, 3, 3);
    p.SetPalette(std::vector<RGBQuad>(16, Rgb(1, 2, 3)));
    p.SetSizeForOverwrite(6, 2, PixelFormat::pf4bit);
    EXPECT_EQ(p.Palette(), std::vector<RGBQuad>(16, Rgb(1, 2, 3)));

    // Refusals leave the bitmap as it was.
    const uint64_t generation = p.Generation();
    EXPECT_THROW(p.SetSizeForOverwrite(Bitmap::kMaxSide + 1, 1, PixelFormat::pf4bit), EInvalidGraphic);
    EXPECT_THROW(p.SetSizeForOverwrite(Bitmap::kMaxSide, Bitmap::kMaxSide, PixelFormat::pf24bit), EInvalidGraphic);
    EXPECT_THROW(p.SetSizeForOverwrite(2, 2, PixelFormat::pfCustom), EInvalidGraphic);
    EXPECT_EQ(p.Generation(), generation);
    EXPECT_EQ(p.Width(), 6);
    EXPECT_EQ(p.GetPixelFormat(), PixelFormat::pf4bit);
    EXPECT_EQ(p.Palette().size(), 16u);
}

TEST(Bitmap, SwapExchangesContentsAndCountsAsAChange)
{
    Bitmap a = BlackWhite(PixelFormat::pf8bit, 5, 2);
    Bitmap b = BlackWhite(PixelFormat::pf24bit, 3, 4);
    const Bitmap a0(a), b0(b);
    // Comparing with the larger of the two counters catches a swap that merely exchanges them,
    // which would leave one side no higher than before.
    const uint64_t newest = std::max(a.Generation(), b.Generation());
    a.Swap(b);
    EXPECT_GT(a.Generation(), newest);
    EXPECT_GT(b.Generation(), newest);
    // The saved bytes compare size, format, palette and pixels in one go.
    EXPECT_EQ(a.SaveToMemory(), b0.SaveToMemory());
    EXPECT_EQ(b.SaveToMemory(), a0.SaveToMemory());
}

TEST(Bitmap, GenerationCountsEveryChange)
{
    Bitmap b;
    uint64_t g = b.Generation();
    // Moves `g` forward on each call, so every check covers just the calls since the previous one.
    auto changed = [&]() {
        bool bumped = b.Generation() > g;
        g = b.Generation();
        return bumped;
    };
    b.SetPixelFormat(PixelFormat::pf8bit);
    EXPECT_TRUE(changed());
    b.SetSize(3, 3);
    EXPECT_TRUE(changed());
    // The pointer returned here allows writing, so asking for it counts as a change even when
    // nothing is written.
    b.ScanLine(1);
    EXPECT_TRUE(changed());
    // The const overload gives read access and must leave the counter alone.
    static_cast<const Bitmap&>(b).ScanLine(1);
    EXPECT_FALSE(changed());
    b.SetPalette(std::vector<RGBQuad>(256));
    EXPECT_TRUE(changed());
    Bitmap other = BlackWhite(PixelFormat::pf24bit, 2, 2);
    // The counter has to rise above the value `b` itself had, whatever the counter of `other`
    // says.
    b.Assign(other);
    EXPECT_TRUE(changed());
    b.SetSize(3, 3);
    EXPECT_TRUE(changed());
}

}  // namespace
