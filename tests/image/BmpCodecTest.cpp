// The BMP codec: round trips of every format, the layouts and headers it reads, RLE streams, and
// the refusal of files it cannot or must not decode.
// One file for one codec: the cases share the byte builders of support/BmpBytes.h and follow the
// codec's own order (round trips, headers, RLE, refusals), which is why it runs past 600 lines.
#include "image/Bitmap.h"
#include "image/Exception.h"
#include "support/BmpBytes.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <sys/resource.h>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace {

const RGBQuad kBlack = Rgb(0, 0, 0);

uint32_t Get32(const Bytes& b, size_t at) { return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (uint32_t(b[at + 3]) << 24); }

// Palette entries: red, green, blue, then greys; `entrySize` 3 for OS/2 1.x files.
Bytes PaletteBytes(const std::vector<RGBQuad>& colours, int entrySize = 4)
{
    Bytes p;
    for (const RGBQuad& c : colours) {
        p.push_back(c.Blue);
        p.push_back(c.Green);
        p.push_back(c.Red);
        if (entrySize == 4)
            p.push_back(0);
    }
    return p;
}

Bytes Masks(uint32_t r, uint32_t g, uint32_t b)
{
    Bytes m;
    Put32(m, r);
    Put32(m, g);
    Put32(m, b);
    return m;
}

Bitmap Load(const Bytes& file)
{
    Bitmap b;
    b.LoadFromMemory(file.data(), file.size());
    return b;
}

void ExpectSameBitmap(const Bitmap& got, const Bitmap& want)
{
    ASSERT_EQ(got.Width(), want.Width());
    ASSERT_EQ(got.Height(), want.Height());
    EXPECT_EQ(got.Palette(), want.Palette());
    for (int y = 0; y < want.Height(); ++y)
        for (int x = 0; x < want.Width(); ++x)
            ASSERT_EQ(got.PixelColor(x, y), want.PixelColor(x, y)) << x << "," << y;
    if (!want.Empty()) {
        size_t rowBytes = (size_t(want.Width()) * want.BitsPerPixel() + 7) / 8;
        for (int y = 0; y < want.Height(); ++y)
            ASSERT_TRUE(std::equal(want.ScanLine(y), want.ScanLine(y) + rowBytes, got.ScanLine(y))) << "row " << y;
    }
}

struct RoundTripCase {
    PixelFormat format;
    PixelFormat loadsAs;
};

class BmpRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(BmpRoundTrip, SavedFileLoadsBackIdentical)
{
    TempDir dir;
    for (int width : {1, 3, 5, 8, 33}) {   // every row padding of every format
        SCOPED_TRACE(width);
        Bitmap original = MakePatternBitmap(width, 4, static_cast<uint32_t>(width));
        original.SetPixelFormat(GetParam().format);
        const std::string path = dir.File("page.bmp");
        original.SaveToFile(path);

        Bitmap loaded;
        loaded.LoadFromFile(path);
        EXPECT_EQ(loaded.GetPixelFormat(), GetParam().loadsAs);
        ExpectSameBitmap(loaded, original);

        Bytes inMemory = original.SaveToMemory();
        EXPECT_EQ(inMemory, ReadFileBytes(path));
        ExpectSameBitmap(Load(inMemory), original);
    }
}

INSTANTIATE_TEST_SUITE_P(
    AllFormats, BmpRoundTrip,
    ::testing::Values(RoundTripCase{PixelFormat::pf1bit, PixelFormat::pf1bit},
                      RoundTripCase{PixelFormat::pf4bit, PixelFormat::pf4bit},
                      RoundTripCase{PixelFormat::pf8bit, PixelFormat::pf8bit},
                      RoundTripCase{PixelFormat::pf15bit, PixelFormat::pf15bit},
                      RoundTripCase{PixelFormat::pf16bit, PixelFormat::pf16bit},
                      RoundTripCase{PixelFormat::pf24bit, PixelFormat::pf24bit},
                      RoundTripCase{PixelFormat::pf32bit, PixelFormat::pf32bit},
                      RoundTripCase{PixelFormat::pfDevice, PixelFormat::pf32bit}));

TEST(BmpCodec, SavesAPlainBottomUpFile)
{
    Bitmap b = MakeBitmap24(5, 3, [](int x, int y) { return Rgb(x, y, 9); });
    Bytes f = b.SaveToMemory();
    ASSERT_EQ(f.size(), 54u + 16 * 3);   // 15 bytes of pixels padded to 16
    EXPECT_EQ(f[0], 'B');
    EXPECT_EQ(f[1], 'M');
    EXPECT_EQ(Get32(f, 2), f.size());
    EXPECT_EQ(Get32(f, 10), 54u);
    EXPECT_EQ(Get32(f, 14), 40u);
    EXPECT_EQ(Get32(f, 22), 3u);   // positive height: bottom-up rows
    EXPECT_EQ(Get32(f, 30), 0u);   // uncompressed
    EXPECT_EQ(f[54 + 1], 2);       // the first row in the file is the bottom one (green = y = 2)
    EXPECT_EQ(f[54 + 32 + 1], 0);

    Bitmap p;
    p.SetPixelFormat(PixelFormat::pf16bit);
    p.SetSize(2, 1);
    Bytes g = p.SaveToMemory();
    EXPECT_EQ(Get32(g, 30), 3u);   // bit fields
    EXPECT_EQ(Get32(g, 54), 0xF800u);
    EXPECT_EQ(Get32(g, 58), 0x07E0u);
    EXPECT_EQ(Get32(g, 62), 0x001Fu);

    Bitmap q;
    q.SetPixelFormat(PixelFormat::pf8bit);
    q.SetSize(1, 1);
    Bytes h = q.SaveToMemory();
    EXPECT_EQ(Get32(h, 10), 54u + 256 * 4);
    EXPECT_EQ(Get32(h, 46), 256u);
}

TEST(BmpCodec, BitFieldLayoutsPickTheirPixelFormat)
{
    const struct {
        int bits;
        uint32_t compression, r, g, b;
        PixelFormat format;
    } cases[] = {
        {16, 0, 0, 0, 0, PixelFormat::pf15bit},
        {16, 3, 0x7C00, 0x03E0, 0x001F, PixelFormat::pf15bit},
        {16, 3, 0xF800, 0x07E0, 0x001F, PixelFormat::pf16bit},
        {16, 3, 0x0F00, 0x00F0, 0x000F, PixelFormat::pfCustom},
        {32, 0, 0, 0, 0, PixelFormat::pf32bit},
        {32, 3, 0xFF0000, 0xFF00, 0xFF, PixelFormat::pf32bit},
        {32, 3, 0xFF, 0xFF00, 0xFF0000, PixelFormat::pfCustom},
        {32, 3, 0x3FF00000, 0xFFC00, 0x3FF, PixelFormat::pfCustom},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.r);
        Bytes masks = c.compression == 3 ? Masks(c.r, c.g, c.b) : Bytes{};
        Bitmap b = Load(BmpFile(40, 1, 1, c.bits, c.compression, masks, Bytes(4, 0)));
        EXPECT_EQ(b.GetPixelFormat(), c.format);
        if (c.format == PixelFormat::pfCustom) {
            EXPECT_EQ(b.CustomBitCount(), c.bits);
            EXPECT_EQ(b.CustomMasks().Red, c.r);
            EXPECT_EQ(b.CustomMasks().Green, c.g);
            EXPECT_EQ(b.CustomMasks().Blue, c.b);
        }
    }
}

TEST(BmpCodec, CustomLayoutScalesEachChannelAndConvertsThroughItsMasks)
{
    // 16-bit 4-4-4: red 0xF, green 0x8, blue 0x0; then 0x1, 0x0, 0xF.
    Bytes pixels = {0x80, 0x0F, 0x0F, 0x01};
    Bitmap b = Load(BmpFile(40, 2, 1, 16, 3, Masks(0x0F00, 0x00F0, 0x000F), pixels));
    ASSERT_EQ(b.GetPixelFormat(), PixelFormat::pfCustom);
    EXPECT_EQ(b.BitsPerPixel(), 16);
    EXPECT_EQ(b.PixelColor(0, 0), Rgb(255, 136, 0));
    EXPECT_EQ(b.PixelColor(1, 0), Rgb(17, 0, 255));

    Bitmap saved = Load(b.SaveToMemory());
    EXPECT_EQ(saved.GetPixelFormat(), PixelFormat::pfCustom);
    EXPECT_EQ(saved.CustomMasks().Green, 0x00F0u);
    ExpectSameBitmap(saved, b);

    b.SetPixelFormat(PixelFormat::pf24bit);
    EXPECT_EQ(b.PixelColor(0, 0), Rgb(255, 136, 0));
    EXPECT_EQ(b.PixelColor(1, 0), Rgb(17, 0, 255));

    // A 32-bit layout with an alpha channel keeps its alpha mask through a save.
    Bytes rgba = BmpFile(56, 1, 1, 32, 3, {}, {0x00, 0x00, 0xFF, 0xFF});
    const uint32_t fields[4] = {0xFF, 0xFF00, 0xFF0000, 0xFF000000};
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 4; ++k)
            rgba[54 + 4 * i + k] = uint8_t(fields[i] >> (8 * k));
    Bitmap a = Load(rgba);
    ASSERT_EQ(a.GetPixelFormat(), PixelFormat::pfCustom);
    EXPECT_EQ(a.PixelColor(0, 0), Rgb(0, 0, 255));
    Bitmap a2 = Load(a.SaveToMemory());
    EXPECT_EQ(a2.CustomMasks().Alpha, 0xFF000000u);
    ExpectSameBitmap(a2, a);
}

TEST(BmpCodec, ReadsOtherHeadersAndRowOrders)
{
    const std::vector<RGBQuad> colours = {Rgb(255, 0, 0), Rgb(0, 255, 0), Rgb(0, 0, 255), Rgb(10, 20, 30)};
    // 2 x 2, 8-bit: file rows bottom-up hold indices {0,1} then {2,3}.
    const Bytes rows = {0, 1, 0, 0, 2, 3, 0, 0};
    const struct {
        const char* name;
        Bytes file;
        bool topDown;
    } cases[] = {
        {"OS/2 1.x", BmpFile(12, 2, 2, 8, 0, PaletteBytes(colours, 3), rows), false},
        {"OS/2 2.x", BmpFile(64, 2, 2, 8, 0, PaletteBytes(colours), rows, 4), false},
        {"info", BmpFile(40, 2, 2, 8, 0, PaletteBytes(colours), rows, 4), false},
        {"V4", BmpFile(108, 2, 2, 8, 0, PaletteBytes(colours), rows, 4), false},
        {"V5", BmpFile(124, 2, 2, 8, 0, PaletteBytes(colours), rows, 4), false},
        {"top-down", BmpFile(40, 2, -2, 8, 0, PaletteBytes(colours), rows, 4), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bitmap b = Load(c.file);
        ASSERT_EQ(b.GetPixelFormat(), PixelFormat::pf8bit);
        EXPECT_EQ(b.Palette().size(), 256u);
        int top = c.topDown ? 0 : 2;
        EXPECT_EQ(b.PixelColor(0, 0), colours[top]);
        EXPECT_EQ(b.PixelColor(1, 0), colours[top + 1]);
        EXPECT_EQ(b.PixelColor(0, 1), colours[2 - top]);
        EXPECT_EQ(b.PixelColor(1, 1), colours[3 - top]);
    }
}

// A file's rows are read straight into the bitmap, past the checks made on the file in memory:
// both ways give the same bitmap, padding included (cleared whatever the file holds there), or
// the same refusal.
TEST(BmpCodec, FilesDecodeAsTheSameBytesInMemory)
{
    TempDir dir;
    const std::vector<RGBQuad> colours = {Rgb(255, 0, 0), Rgb(0, 255, 0), Rgb(0, 0, 255), Rgb(10, 20, 30)};
    // Rows with stray padding bytes and bits past the last pixel; the last row's padding missing.
    const Bytes rows24 = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0xAA, 0xBB, 0xCC, 11, 12, 13, 14, 15, 16, 17, 18, 19};
    const Bytes rows1 = {0xAF, 0xFF, 0xEE, 0xDD, 0x5F, 0x77, 0x66, 0x55, 0x3F};
    const Bytes rows4 = {0x12, 0x3F, 0x99, 0x88, 0x21, 0x0F, 0x77, 0x66};
    const Bytes rows2 = {0x1B, 0xFF, 0xEE, 0xDD, 0xE4, 0x00, 0x00, 0x00};
    const struct {
        const char* name;
        Bytes file;
    } cases[] = {
        {"bottom-up 24-bit, odd width", BmpFile(40, 3, 2, 24, 0, {}, rows24)},
        {"top-down 24-bit, odd width", BmpFile(40, 3, -2, 24, 0, {}, rows24)},
        {"bottom-up 1-bit", BmpFile(40, 5, 3, 1, 0, PaletteBytes(colours), rows1, 2)},
        {"top-down 1-bit", BmpFile(40, 5, -3, 1, 0, PaletteBytes(colours), rows1, 2)},
        {"bottom-up 4-bit, odd width", BmpFile(40, 3, 2, 4, 0, PaletteBytes(colours), rows4, 4)},
        {"2-bit", BmpFile(40, 4, 2, 2, 0, PaletteBytes(colours), rows2, 4)},
        {"RLE8", BmpFile(40, 3, 2, 8, 1, PaletteBytes(colours), {3, 1, 0, 0, 2, 2, 0, 1}, 4)},
        {"OS/2 1.x", BmpFile(12, 3, 2, 24, 0, {}, rows24)},
        {"truncated top-down", BmpFile(40, 3, -2, 24, 0, {}, Bytes(rows24.begin(), rows24.end() - 1))},
        {"truncated bottom-up", BmpFile(40, 3, 3, 24, 0, {}, rows24)},
        {"pixels past the end", [&] {
             Bytes f = BmpFile(40, 3, 2, 24, 0, {}, rows24);
             f[10] = static_cast<uint8_t>(f.size() - 4);
             return f;
         }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.File("page.bmp");
        WriteFileBytes(path, c.file);
        Bitmap fromFile, inMemory;
        bool fileFailed = false, memoryFailed = false;
        try {
            fromFile.LoadFromFile(path);
        } catch (const EInvalidGraphic&) {
            fileFailed = true;
        }
        try {
            inMemory.LoadFromMemory(c.file.data(), c.file.size());
        } catch (const EInvalidGraphic&) {
            memoryFailed = true;
        }
        ASSERT_EQ(fileFailed, memoryFailed);
        if (fileFailed)
            continue;
        ExpectSameBitmap(fromFile, inMemory);
        ASSERT_EQ(fromFile.RowStride(), inMemory.RowStride());
        const size_t rowBytes = (size_t(inMemory.Width()) * inMemory.BitsPerPixel() + 7) / 8;
        const unsigned tailBits = unsigned(size_t(inMemory.Width()) * inMemory.BitsPerPixel() % 8);
        for (int y = 0; y < inMemory.Height(); ++y) {
            const uint8_t* a = fromFile.ScanLine(y);
            const uint8_t* b = inMemory.ScanLine(y);
            EXPECT_TRUE(std::equal(a, a + fromFile.RowStride(), b)) << "row " << y;
            if (tailBits) {
                EXPECT_EQ(a[rowBytes - 1] & (0xFFu >> tailBits), 0u) << "row " << y;
            }
            for (size_t k = rowBytes; k < size_t(fromFile.RowStride()); ++k)
                EXPECT_EQ(a[k], 0) << "row " << y << " byte " << k;
        }
    }
}

TEST(BmpCodec, PaletteStopsWherePixelsBeginAndIsClampedToTheDepth)
{
    const std::vector<RGBQuad> colours = {Rgb(1, 2, 3), Rgb(4, 5, 6), Rgb(7, 8, 9)};
    // Claims 3 colours (and an absurd count), but only two fit before the pixels.
    for (uint32_t claimed : {3u, 0x12345678u}) {
        Bytes f = BmpFile(40, 2, 1, 1, 0, PaletteBytes({colours[0], colours[1]}), {0x40, 0, 0, 0}, claimed);
        Bitmap b = Load(f);
        ASSERT_EQ(b.Palette().size(), 2u);
        EXPECT_EQ(b.PixelColor(0, 0), colours[0]);
        EXPECT_EQ(b.PixelColor(1, 0), colours[1]);
    }
    // Indices past a short palette show black.
    Bitmap s = Load(BmpFile(40, 2, 1, 8, 0, PaletteBytes(colours), {2, 200, 0, 0}, 3));
    EXPECT_EQ(s.PixelColor(0, 0), colours[2]);
    EXPECT_EQ(s.PixelColor(1, 0), kBlack);
}

// RLE streams: indices of the expected picture, top row first; 9 marks a pixel the stream skips.
struct RleCase {
    const char* name;
    int bits, width, height;
    Bytes stream;
    std::vector<std::vector<int>> rows;
};

TEST(BmpCodec, DecodesRunLengthStreams)
{
    const std::vector<RGBQuad> colours = {Rgb(200, 0, 0), Rgb(0, 200, 0), Rgb(0, 0, 200), Rgb(50, 50, 50)};
    const RleCase cases[] = {
        {"RLE8 runs, absolute, end of line, move, end of bitmap", 8, 6, 3,
         {4, 1, 2, 2, 0, 0,             // bottom row: 1 1 1 1 2 2, end of line
          0, 3, 3, 2, 1, 0,             // absolute 3 2 1, padded to a word
          0, 2, 1, 1,                   // move right 1, up 1: x 4 of the top row
          2, 0, 0, 1},                  // 0 0, then end of bitmap
         {{9, 9, 9, 9, 0, 0}, {3, 2, 1, 9, 9, 9}, {1, 1, 1, 1, 2, 2}}},
        {"RLE4 alternating runs on an odd width", 4, 5, 2,
         {6, 0x12, 0, 0,                // a run may cover the padding pixel of an odd row
          0, 5, 0x30, 0x12, 0x30, 0, 0, 1},
         {{3, 0, 1, 2, 3}, {1, 2, 1, 2, 1}}},
        {"stream cut short", 8, 3, 2, {3, 2}, {{9, 9, 9}, {2, 2, 2}}},
    };
    for (const RleCase& c : cases) {
        SCOPED_TRACE(c.name);
        Bitmap b = Load(BmpFile(40, c.width, c.height, c.bits, c.bits == 8 ? 1 : 2, PaletteBytes(colours), c.stream, 4));
        ASSERT_EQ(b.GetPixelFormat(), c.bits == 8 ? PixelFormat::pf8bit : PixelFormat::pf4bit);
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                int index = c.rows[size_t(y)][size_t(x)];
                // Skipped pixels are black, an entry the file's palette did not fill.
                EXPECT_EQ(b.PixelColor(x, y), index == 9 ? kBlack : colours[size_t(index)]) << x << "," << y;
            }
        // Saved uncompressed, it loads back to the same file bytes (no stray padding pixels).
        Bytes saved = b.SaveToMemory();
        EXPECT_EQ(Load(saved).SaveToMemory(), saved);
    }
}

TEST(BmpCodec, OS2Rle24RunsAndLiterals)
{
    Bytes stream = {2, 10, 20, 30, 0, 0,             // bottom row: two pixels B10 G20 R30
                    0, 3, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 1};   // absolute 3 pixels, padded
    Bitmap b = Load(BmpFile(64, 3, 2, 24, 4, {}, stream));
    ASSERT_EQ(b.GetPixelFormat(), PixelFormat::pf24bit);
    EXPECT_EQ(b.PixelColor(0, 1), Rgb(30, 20, 10));
    EXPECT_EQ(b.PixelColor(2, 1), kBlack);
    EXPECT_EQ(b.PixelColor(0, 0), Rgb(3, 2, 1));
    EXPECT_EQ(b.PixelColor(2, 0), Rgb(9, 8, 7));
}

TEST(BmpCodec, RefusesWhatItCannotDecode)
{
    const Bytes pal2 = PaletteBytes({Rgb(0, 0, 0), Rgb(255, 255, 255)});
    const Bytes good = BmpFile(40, 2, 2, 24, 0, {}, Bytes(16, 7));
    Bytes badPlanes = good;
    badPlanes[26] = 2;
    Bytes badBits = good;
    badBits[28] = 7;
    Bytes offsetPastEnd = good;
    offsetPastEnd[10] = 0xF0;
    Bytes notBm = good;
    notBm[1] = 'A';
    Bytes offsetInHeader = good;
    offsetInHeader[10] = 20;
    const struct {
        const char* name;
        Bytes file;
    } cases[] = {
        {"empty", {}},
        {"garbage", Bytes(100, 0x5A)},
        {"not BM", notBm},
        {"truncated header", Bytes(good.begin(), good.begin() + 30)},
        {"truncated pixels", Bytes(good.begin(), good.end() - 4)},
        {"odd header size", BmpFile(66, 2, 2, 24, 0, {}, Bytes(16, 0))},
        {"two planes", badPlanes},
        {"7 bits per pixel", badBits},
        {"pixel offset past the end", offsetPastEnd},
        {"pixel offset inside the header", offsetInHeader},
        {"negative width", BmpFile(40, -2, 2, 24, 0, {}, Bytes(16, 0))},
        {"JPEG inside", BmpFile(40, 2, 2, 24, 4, {}, Bytes(16, 0))},
        {"PNG inside", BmpFile(40, 2, 2, 24, 5, {}, Bytes(16, 0))},
        {"no palette room", BmpFile(40, 2, 2, 8, 0, {}, Bytes(8, 0))},
        {"RLE8 with 4 bits", BmpFile(40, 2, 2, 4, 1, pal2, {0, 1})},
        {"top-down RLE", BmpFile(40, 2, -2, 8, 1, pal2, {0, 1})},
        {"RLE run past the row", BmpFile(40, 2, 2, 8, 1, pal2, {3, 1, 0, 1})},
        {"RLE literal past the row", BmpFile(40, 2, 2, 8, 1, pal2, {0, 3, 1, 1, 1, 0, 0, 1})},
        {"RLE move out of the picture", BmpFile(40, 2, 2, 8, 1, pal2, {0, 2, 3, 0, 1, 1, 0, 1})},
        {"RLE run above the top row", BmpFile(40, 2, 1, 8, 1, pal2, {0, 0, 1, 1, 0, 1})},
        {"overlapping masks", BmpFile(40, 1, 1, 16, 3, Masks(0xFF00, 0x0FF0, 0x000F), Bytes(4, 0))},
        {"mask wider than the pixel", BmpFile(40, 1, 1, 16, 3, Masks(0x10000, 0xFF00, 0xFF), Bytes(4, 0))},
        {"broken mask", BmpFile(40, 1, 1, 16, 3, Masks(0xF0F0, 0x0F00, 0x000F), Bytes(4, 0))},
        {"no colour masks", BmpFile(40, 1, 1, 32, 3, Masks(0, 0, 0), Bytes(4, 0))},
        {"bit fields on 24 bits", BmpFile(40, 1, 1, 24, 3, Masks(0xFF0000, 0xFF00, 0xFF), Bytes(4, 0))},
        {"OS/2 Huffman", BmpFile(64, 8, 1, 1, 3, pal2, Bytes(4, 0))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            Load(c.file);
            ADD_FAILURE() << "decoded";
        } catch (const EInvalidGraphic& e) {
            EXPECT_STREQ(e.what(), "Bitmap image is not valid");
        }
    }
    EXPECT_NO_THROW(Load(good));
}

TEST(BmpCodec, RefusesHugePagesBeforeAllocating)
{
    const Bytes pal = PaletteBytes({Rgb(0, 0, 0), Rgb(255, 255, 255)});
    const Bytes endOfBitmap = {0, 1};
    // Compressed pages are not limited by the file's length, only by the size checks.
    const Bytes files[] = {
        BmpFile(40, Bitmap::kMaxSide + 1, 1, 8, 1, pal, endOfBitmap),
        BmpFile(40, 1, Bitmap::kMaxSide + 1, 8, 1, pal, endOfBitmap),
        BmpFile(64, Bitmap::kMaxSide, Bitmap::kMaxSide, 24, 4, {}, endOfBitmap),   // 2.7 GB of RLE24
        BmpFile(40, 20000, 20000, 32, 0, {}, Bytes(64, 0)),
        BmpFile(40, 3000000, 2000000, 24, 0, {}, Bytes(64, 0)),
    };
    for (const Bytes& f : files)
        EXPECT_THROW(Load(f), EInvalidGraphic);
}

// A run-length page makes at most 255 pixels per run code: a file claiming more is refused before
// its pixels are allocated, from memory and from a file alike (the tool shows the memory used).
TEST(BmpCodec, RefusesPagesClaimingMorePixelsThanTheirBytesDescribe)
{
    TempDir dir;
    for (const NamedBmp& bomb : DecompressionBombs()) {
        SCOPED_TRACE(bomb.name);
        EXPECT_THROW(Load(bomb.bytes), EInvalidGraphic);
        WriteFileBytes(dir.File("bomb.bmp"), bomb.bytes);
        Bitmap b;
        EXPECT_THROW(b.LoadFromFile(dir.File("bomb.bmp")), EInvalidGraphic);
    }
    // At the bound: two runs of 255 make a 510-pixel row; one pixel more cannot come from them.
    const Bytes pal = PaletteBytes({Rgb(0, 0, 0), Rgb(255, 255, 255)});
    EXPECT_EQ(Load(BmpFile(40, 510, 1, 8, 1, pal, {255, 1, 255, 1})).Width(), 510);
    EXPECT_THROW(Load(BmpFile(40, 511, 1, 8, 1, pal, {255, 1, 255, 1})), EInvalidGraphic);
}

// Special files named like pages are refused at once, never waited on; a file larger than any
// page is refused unread.
TEST(BmpCodec, LoadRefusesSpecialAndOversizeFilesWithoutReadingThem)
{
    TempDir dir;
    ASSERT_EQ(::mkfifo(dir.File("fifo.bmp").c_str(), 0644), 0);
    std::filesystem::create_directory(dir.File("folder.bmp"));
    Bitmap b;
    EXPECT_THROW(b.LoadFromFile(dir.File("fifo.bmp")), EFOpenError);
    EXPECT_THROW(b.LoadFromFile(dir.File("folder.bmp")), EFOpenError);
    EXPECT_THROW(b.LoadFromFile("/dev/zero"), EFOpenError);

    // A valid page's headers in front of a sparse tail beyond the largest page file.
    const Bytes page = MakePatternBitmap(4, 4).SaveToMemory();
    WriteFileBytes(dir.File("huge.bmp"), page);
    std::filesystem::resize_file(dir.File("huge.bmp"), Bitmap::MaxFileBytes() + 1);
    EXPECT_THROW(b.LoadFromFile(dir.File("huge.bmp")), EInvalidGraphic);
    std::filesystem::resize_file(dir.File("huge.bmp"), page.size() + 4096);
    EXPECT_NO_THROW(b.LoadFromFile(dir.File("huge.bmp")));   // trailing bytes are no fault
}

// A save goes to a fresh file renamed into place: a write that fails (here: the file size limit,
// as a full disk does) leaves the old file whole and no stray file beside it, and a link at the
// name is replaced, not written through.
TEST(BmpCodec, FailedSaveLeavesTheOldFileWholeAndLinksAreReplaced)
{
    TempDir dir;
    const std::string path = dir.File("page.bmp");
    const Bitmap small = MakePatternBitmap(4, 4);
    small.SaveToFile(path);
    ::chmod(path.c_str(), 0640);
    const Bytes before = ReadFileBytes(path);

    struct rlimit old {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    struct rlimit limited = old;
    limited.rlim_cur = before.size() + 100;
    void (*oldHandler)(int) = ::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    EXPECT_THROW(MakePatternBitmap(200, 200).SaveToFile(path), EWriteError);
    ::setrlimit(RLIMIT_FSIZE, &old);
    ::signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(ReadFileBytes(path), before);
    size_t entries = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.Path()))
        entries += e.path().filename() == "page.bmp" ? 0 : 1;
    EXPECT_EQ(entries, 0u);

    // A successful save keeps the mode of the file it replaces.
    MakePatternBitmap(5, 5).SaveToFile(path);
    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);

    const std::string elsewhere = dir.File("elsewhere.bmp");
    small.SaveToFile(elsewhere);
    const Bytes elsewhereBefore = ReadFileBytes(elsewhere);
    std::filesystem::create_symlink(elsewhere, dir.File("link.bmp"));
    MakePatternBitmap(6, 6).SaveToFile(dir.File("link.bmp"));
    EXPECT_FALSE(std::filesystem::is_symlink(dir.File("link.bmp")));
    EXPECT_EQ(ReadFileBytes(elsewhere), elsewhereBefore);
}

TEST(BmpCodec, FailedLoadLeavesTheBitmapUnchanged)
{
    TempDir dir;
    Bitmap b = MakePatternBitmap(3, 2);
    const Bitmap before(b);
    const uint64_t generation = b.Generation();

    Bytes truncated = MakePatternBitmap(4, 4).SaveToMemory();
    truncated.resize(truncated.size() - 10);
    EXPECT_THROW(b.LoadFromMemory(truncated.data(), truncated.size()), EInvalidGraphic);
    WriteFileBytes(dir.File("bad.bmp"), truncated);
    EXPECT_THROW(b.LoadFromFile(dir.File("bad.bmp")), EInvalidGraphic);
    EXPECT_THROW(b.LoadFromFile(dir.File("missing.bmp")), EFOpenError);

    EXPECT_EQ(b.Generation(), generation);
    EXPECT_EQ(b.GetPixelFormat(), PixelFormat::pf24bit);
    ExpectSameBitmap(b, before);
}

// A load through a scratch reads into the storage the scratch holds and leaves there the storage of
// the page loaded over, which the scratch counts; the next load of that size reads into it.
TEST(BmpCodec, LoadScratchKeepsThePageLoadedOverAndCountsIt)
{
    TempDir dir;
    const Bitmap first = MakePatternBitmap(37, 23, 7), second = MakePatternBitmap(37, 23, 8);
    first.SaveToFile(dir.File("P0.BMP"));
    second.SaveToFile(dir.File("P1.BMP"));
    LoadScratch scratch;
    Bitmap page;
    page.LoadFromFile(dir.File("P0.BMP"), scratch);
    EXPECT_EQ(scratch.Bytes(), 0u);   // the page held nothing before
    const uint8_t* firstStorage = std::as_const(page).ScanLine(0);
    page.LoadFromFile(dir.File("P1.BMP"), scratch);
    EXPECT_EQ(scratch.Bytes(), static_cast<size_t>(page.RowStride()) * 23);
    page.LoadFromFile(dir.File("P0.BMP"), scratch);
    EXPECT_EQ(std::as_const(page).ScanLine(0), firstStorage);
    ExpectSameBitmap(page, first);
    scratch.Release();
    EXPECT_EQ(scratch.Bytes(), 0u);
}

// Two page images loading pages in turn through one scratch (and a failed load in between) must
// never end up sharing storage.
TEST(BmpCodec, AlternatingLoadsKeepEachBitmapsOwnPixels)
{
    TempDir dir;
    std::vector<Bitmap> pages;
    for (uint32_t n = 0; n < 4; ++n) {
        pages.push_back(MakePatternBitmap(37, 23, 100 + n));
        pages.back().SaveToFile(dir.File("P" + std::to_string(n) + ".BMP"));
    }
    WriteFileBytes(dir.File("BROKEN.BMP"), {'B', 'M', 1, 2, 3});
    LoadScratch scratch;
    Bitmap left, right;
    for (int turn = 0; turn < 6; ++turn) {
        left.LoadFromFile(dir.File("P" + std::to_string(turn % 4) + ".BMP"), scratch);
        EXPECT_THROW(right.LoadFromFile(dir.File("BROKEN.BMP"), scratch), EInvalidGraphic);
        right.LoadFromFile(dir.File("P" + std::to_string((turn + 1) % 4) + ".BMP"), scratch);
        ExpectSameBitmap(left, pages[turn % 4]);
        ExpectSameBitmap(right, pages[(turn + 1) % 4]);
        EXPECT_NE(left.ScanLine(0), right.ScanLine(0));
    }
}

TEST(BmpCodec, FileErrorsNameThePath)
{
    TempDir dir;
    const std::string missing = dir.File("NO SUCH PAGE.BMP");
    Bitmap b;
    try {
        b.LoadFromFile(missing);
        ADD_FAILURE() << "loaded a missing file";
    } catch (const EFOpenError& e) {
        EXPECT_EQ(e.Message(), "Cannot open file " + missing);
    }
    EXPECT_THROW(b.LoadFromFile(dir.Str()), EFOpenError);   // a folder is not a file

    const std::string unwritable = dir.File("no folder/page.bmp");
    try {
        MakePatternBitmap(2, 2).SaveToFile(unwritable);
        ADD_FAILURE() << "saved into a missing folder";
    } catch (const EWriteError& e) {
        EXPECT_EQ(e.Message(), "Unable to write to " + unwritable);
    }
}

TEST(BmpCodec, EmptyBitmapsSaveAndLoad)
{
    for (PixelFormat f : {PixelFormat::pfDevice, PixelFormat::pf8bit}) {
        Bitmap b;
        b.SetPixelFormat(f);
        Bitmap loaded = Load(b.SaveToMemory());
        EXPECT_TRUE(loaded.Empty());
    }
}

// The fuzzer starts from these; a seed the decoder refuses would explore nothing.
TEST(BmpCodec, EveryFuzzSeedDecodes)
{
    const std::filesystem::path folder = std::filesystem::path(FOLIVANT_SOURCE_DIR) / "fuzz/corpus";
    if (!std::filesystem::is_directory(folder))
        GTEST_SKIP() << "no seed corpus at " << folder.string();
    int seeds = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        SCOPED_TRACE(entry.path().filename().string());
        Bitmap b;
        EXPECT_NO_THROW(b.LoadFromFile(entry.path().string()));
        EXPECT_FALSE(b.Empty());
        ++seeds;
    }
    EXPECT_GT(seeds, 0);
}

// Inputs the fuzzer found; each once broke something named in its file name.
TEST(BmpCodecRegressions, FuzzFindingsDecodeOrAreRefused)
{
    const std::filesystem::path folder = std::filesystem::path(FOLIVANT_SOURCE_DIR) / "tests/image/regressions";
    int seen = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        SCOPED_TRACE(entry.path().filename().string());
        ++seen;
        Bitmap b;
        try {
            b.LoadFromFile(entry.path().string());
        } catch (const EInvalidGraphic&) {
            continue;
        }
        Bitmap again = Load(b.SaveToMemory());
        EXPECT_EQ(again.GetPixelFormat(), b.GetPixelFormat() == PixelFormat::pfDevice ? PixelFormat::pf32bit
                                                                                     : b.GetPixelFormat());
        ExpectSameBitmap(again, b);
    }
    EXPECT_GT(seen, 0);
}

TEST(BmpCodecRegressions, ZeroWidthPageSavesAgain)
{
    Bitmap b;
    b.LoadFromFile(std::string(FOLIVANT_SOURCE_DIR) + "/tests/image/regressions/zero-width-page-saved-again.bmp");
    EXPECT_EQ(b.Width(), 0);
    EXPECT_EQ(b.Height(), 2);
    Bitmap again = Load(b.SaveToMemory());
    EXPECT_EQ(again.Width(), 0);
    EXPECT_EQ(again.Height(), 2);
}

}  // namespace
