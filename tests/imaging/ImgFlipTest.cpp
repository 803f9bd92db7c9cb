#include "imaging/ImgFlip.h"

#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

// A bitmap of the format with random pixel bytes, and every padding byte of a row set to 0xEE so a
// turn that moved padding into pixels shows.
Bitmap MakeRandomBitmap(PixelFormat format, int width, int height, uint32_t seed)
{
    Bitmap b;
    b.SetPixelFormat(format);
    b.SetSize(width, height);
    std::mt19937 rng(seed);
    const size_t rowBytes = static_cast<size_t>(width) * b.BitsPerPixel() / 8;
    for (int y = 0; y < height; ++y) {
        uint8_t* row = b.ScanLine(y);
        for (size_t i = 0; i < static_cast<size_t>(b.RowStride()); ++i)
            row[i] = i < rowBytes ? static_cast<uint8_t>(rng()) : 0xEE;
    }
    return b;
}

const uint8_t* PixelAt(const Bitmap& b, int x, int y, int bytes) { return b.ScanLine(y) + x * bytes; }

// Index of pixel x in a 1- or 4-bit row (most significant bits first).
unsigned PackedIndex(const Bitmap& b, int x, int y)
{
    const int bits = b.BitsPerPixel();
    const int perByte = 8 / bits;
    const uint8_t byte = b.ScanLine(y)[x / perByte];
    return (byte >> (8 - bits * (x % perByte + 1))) & ((1u << bits) - 1u);
}

// A 3 x 2 24-bit bitmap with a different colour at every pixel: (x, y) has Blue = 10 y + x.
Bitmap ThreeByTwo()
{
    return MakeBitmap24(3, 2, [](int x, int y) {
        RGBQuad c;
        c.Blue = static_cast<uint8_t>(10 * y + x);
        c.Green = static_cast<uint8_t>(100 + x);
        c.Red = static_cast<uint8_t>(200 + y);
        return c;
    });
}

// A bitfields BMP (4-4-4 in 16 bits) that the platform keeps as a custom pixel format.
Bitmap MakeCustomBitmap(int width, int height)
{
    const uint32_t stride = (static_cast<uint32_t>(width) * 2 + 3) & ~3u;
    const uint32_t dataOffset = 14 + 40 + 12;
    std::vector<uint8_t> file(dataOffset + stride * static_cast<uint32_t>(height), 0x5A);
    auto put16 = [&](size_t at, uint32_t v) { file[at] = v & 0xFF; file[at + 1] = (v >> 8) & 0xFF; };
    auto put32 = [&](size_t at, uint32_t v) { put16(at, v & 0xFFFF); put16(at + 2, v >> 16); };
    file[0] = 'B';
    file[1] = 'M';
    put32(2, static_cast<uint32_t>(file.size()));
    put32(6, 0);
    put32(10, dataOffset);
    put32(14, 40);
    put32(18, static_cast<uint32_t>(width));
    put32(22, static_cast<uint32_t>(height));
    put16(26, 1);
    put16(28, 16);
    put32(30, 3);   // bit fields
    put32(34, stride * static_cast<uint32_t>(height));
    put32(38, 2835);
    put32(42, 2835);
    put32(46, 0);
    put32(50, 0);
    put32(54, 0x0F00);
    put32(58, 0x00F0);
    put32(62, 0x000F);
    Bitmap b;
    b.LoadFromMemory(file.data(), file.size());
    return b;
}

}  // namespace

TEST(ImgBytesPerPixel, FollowsThePixelFormat)
{
    const struct {
        PixelFormat format;
        int bytes;
    } cases[] = {
        {PixelFormat::pf1bit, 1},  {PixelFormat::pf4bit, 1},  {PixelFormat::pf8bit, 1},
        {PixelFormat::pf15bit, 2}, {PixelFormat::pf16bit, 2}, {PixelFormat::pf24bit, 3},
        {PixelFormat::pf32bit, 4}, {PixelFormat::pfDevice, (DeviceColorDepth() + 7) / 8},
    };
    for (const auto& c : cases) {
        Bitmap b;
        b.SetPixelFormat(c.format);
        b.SetSize(2, 2);
        EXPECT_EQ(ImgBytesPerPixel(b), c.bytes) << static_cast<int>(c.format);
    }
    EXPECT_EQ(DeviceColorDepth(), 32);
}

TEST(ImgRotateCCW, ThreeTurnsAreOneClockwiseTurn)
{
    const Bitmap old = ThreeByTwo();
    Bitmap b = old;
    for (int n = 0; n < 3; ++n)
        ImgRotateCCW(b);
    ASSERT_EQ(b.Width(), 2);
    ASSERT_EQ(b.Height(), 3);
    // Clockwise: new (x, y) is old (y, H - 1 - x).
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 2; ++x)
            EXPECT_EQ(b.PixelColor(x, y), old.PixelColor(y, 2 - 1 - x)) << x << "," << y;
    EXPECT_EQ(b.PixelColor(1, 0), old.PixelColor(0, 0));   // old top-left is the new top-right
}

// Whole-byte formats: one turn moves exactly the pixel bytes (never the padding), four give the
// start back, and the format stays. Width 5 pads 24-bit rows (15 bytes of pixels in 16).
TEST(ImgRotateCCW, WholeBytePixelsTurnAndFourTurnsAreIdentity)
{
    const PixelFormat formats[] = {PixelFormat::pf8bit,  PixelFormat::pf15bit, PixelFormat::pf16bit,
                                   PixelFormat::pf24bit, PixelFormat::pf32bit, PixelFormat::pfDevice};
    const struct {
        int w, h;
    } sizes[] = {{5, 3}, {3, 5}, {1, 1}, {1, 7}, {7, 1}, {6, 6}, {13, 4}};
    uint32_t seed = 1;
    for (PixelFormat format : formats) {
        for (const auto& s : sizes) {
            SCOPED_TRACE("format " + std::to_string(static_cast<int>(format)) + " size " + std::to_string(s.w) +
                         "x" + std::to_string(s.h));
            const Bitmap old = MakeRandomBitmap(format, s.w, s.h, seed++);
            const int bytes = ImgBytesPerPixel(old);
            Bitmap b = old;
            ImgRotateCCW(b);
            ASSERT_EQ(b.Width(), s.h);
            ASSERT_EQ(b.Height(), s.w);
            ASSERT_EQ(b.GetPixelFormat(), format);
            for (int y = 0; y < b.Height(); ++y)
                for (int x = 0; x < b.Width(); ++x)
                    ASSERT_EQ(0, std::memcmp(PixelAt(b, x, y, bytes), PixelAt(old, s.w - 1 - y, x, bytes), bytes))
                        << x << "," << y;
            for (int n = 0; n < 3; ++n)
                ImgRotateCCW(b);
            ASSERT_EQ(b.Width(), s.w);
            ASSERT_EQ(b.Height(), s.h);
            EXPECT_EQ(PixelBytes(b), PixelBytes(old));
        }
    }
}

// 1- and 4-bit rows pack several pixels a byte; odd widths leave part of the last byte unused.
TEST(ImgRotateCCW, PackedPixelsTurnWithTheirPalette)
{
    const PixelFormat formats[] = {PixelFormat::pf1bit, PixelFormat::pf4bit};
    const struct {
        int w, h;
    } sizes[] = {{5, 3}, {7, 9}, {9, 2}, {1, 1}, {3, 1}, {1, 5}, {17, 11}};
    uint32_t seed = 100;
    for (PixelFormat format : formats) {
        for (const auto& s : sizes) {
            SCOPED_TRACE("format " + std::to_string(static_cast<int>(format)) + " size " + std::to_string(s.w) +
                         "x" + std::to_string(s.h));
            Bitmap old;
            old.SetPixelFormat(format);
            old.SetSize(s.w, s.h);
            std::vector<RGBQuad> palette(format == PixelFormat::pf1bit ? 2 : 16);
            for (size_t i = 0; i < palette.size(); ++i)
                palette[i] = RGBQuad{static_cast<uint8_t>(i * 15), static_cast<uint8_t>(255 - i * 7),
                                     static_cast<uint8_t>(i * 3), 0};
            old.SetPalette(palette);
            std::mt19937 rng(seed++);
            for (int y = 0; y < s.h; ++y)   // random bits everywhere, the unused tail bits included
                for (ptrdiff_t i = 0; i < old.RowStride(); ++i)
                    old.ScanLine(y)[i] = static_cast<uint8_t>(rng());

            Bitmap b = old;
            ImgRotateCCW(b);
            ASSERT_EQ(b.Width(), s.h);
            ASSERT_EQ(b.Height(), s.w);
            ASSERT_EQ(b.GetPixelFormat(), format);
            EXPECT_EQ(b.Palette(), old.Palette());
            for (int y = 0; y < b.Height(); ++y)
                for (int x = 0; x < b.Width(); ++x)
                    ASSERT_EQ(PackedIndex(b, x, y), PackedIndex(old, s.w - 1 - y, x)) << x << "," << y;

            for (int n = 0; n < 3; ++n)
                ImgRotateCCW(b);
            ASSERT_EQ(b.Width(), s.w);
            ASSERT_EQ(b.Height(), s.h);
            for (int y = 0; y < s.h; ++y)
                for (int x = 0; x < s.w; ++x)
                    ASSERT_EQ(PackedIndex(b, x, y), PackedIndex(old, x, y)) << x << "," << y;
        }
    }
}

namespace {

// Every byte of every row, padding included, with the sides, format and palette.
void ExpectSameBitmap(const Bitmap& got, const Bitmap& want)
{
    ASSERT_EQ(got.Width(), want.Width());
    ASSERT_EQ(got.Height(), want.Height());
    ASSERT_EQ(got.GetPixelFormat(), want.GetPixelFormat());
    ASSERT_EQ(got.RowStride(), want.RowStride());
    EXPECT_EQ(got.Palette(), want.Palette());
    for (int y = 0; y < got.Height(); ++y)
        ASSERT_EQ(0, std::memcmp(got.ScanLine(y), want.ScanLine(y), static_cast<size_t>(got.RowStride()))) << "row " << y;
}

const PixelFormat kAllFormats[] = {PixelFormat::pf1bit,  PixelFormat::pf4bit,  PixelFormat::pf8bit,
                                   PixelFormat::pf15bit, PixelFormat::pf16bit, PixelFormat::pf24bit,
                                   PixelFormat::pf32bit, PixelFormat::pfDevice};

// Sizes across the turn's tiles (64 pixels, 128 for 1-byte pixels): several tiles with partial last
// ones both ways, a single row or column, and widths whose 3-byte rows end exactly on the stride.
struct TurnSize {
    int w, h;
};
const TurnSize kTurnSizes[] = {{131, 67}, {67, 130}, {1, 150}, {150, 1}, {4, 9}, {64, 64}, {129, 3}};

// A quarter turn either way: how many plain counter-clockwise turns make it, where pixel (x, y)
// of the turned bitmap comes from in the old one of w x h, and corners spelled out.
struct Point {
    int x, y;
};
struct CornerMove {
    Point now, was;
    const char* what;
};
struct Direction {
    const char* name;
    void (*turn)(Bitmap&, TurnScratch&, imaging_parallel::ThreadPool&);
    int plainTurns;
    Point (*source)(int x, int y, int w, int h);
    std::vector<CornerMove> corners;   // on the 3 x 2 bitmap
    uint32_t seed;                     // first seed of the random bitmaps
};
void PrintTo(const Direction& d, std::ostream* os) { *os << d.name; }

const Direction kDirections[] = {
    {"CounterClockwise", ImgRotateCCW, 1, [](int x, int y, int w, int) { return Point{w - 1 - y, x}; },
     {{{0, 0}, {2, 0}, "old top-right is the new top-left"},
      {{1, 2}, {0, 1}, "old bottom-left is the new bottom-right"},
      {{0, 2}, {0, 0}, "old top-left is the new bottom-left"}},
     500},
    {"Clockwise", ImgRotateCW, 3, [](int x, int y, int, int h) { return Point{y, h - 1 - x}; },
     {{{1, 0}, {0, 0}, "old top-left is the new top-right"}},
     900},
};

// Every turn of a test goes through one scratch, as page after page does: each turn writes into
// storage an earlier one left there, of another size and format, with stale bytes in it.
class QuarterTurn : public ::testing::TestWithParam<Direction> {
protected:
    void Turn(Bitmap& b) { GetParam().turn(b, scratch_, pool_); }

    // The direction's turn gives the bytes of as many plain counter-clockwise turns as make it.
    void ExpectTheTurnOfPlainTurns(const Bitmap& old)
    {
        Bitmap fast = old, plain = old;
        Turn(fast);
        for (int n = 0; n < GetParam().plainTurns; ++n)
            ImgRotateCCWReference(plain);
        ExpectSameBitmap(fast, plain);
    }

    TurnScratch scratch_;
    imaging_parallel::ThreadPool pool_;
};

INSTANTIATE_TEST_SUITE_P(ImgFlip, QuarterTurn, ::testing::ValuesIn(kDirections),
                         [](const ::testing::TestParamInfo<Direction>& test) { return std::string(test.param.name); });

}  // namespace

TEST_P(QuarterTurn, ThreeByTwoMovesEveryPixel)
{
    const Direction& d = GetParam();
    const Bitmap old = ThreeByTwo();
    Bitmap b = old;
    Turn(b);
    ASSERT_EQ(b.Width(), 2);
    ASSERT_EQ(b.Height(), 3);
    EXPECT_EQ(b.GetPixelFormat(), PixelFormat::pf24bit);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 2; ++x) {
            const Point from = d.source(x, y, 3, 2);
            EXPECT_EQ(b.PixelColor(x, y), old.PixelColor(from.x, from.y)) << x << "," << y;
        }
    for (const CornerMove& c : d.corners)
        EXPECT_EQ(b.PixelColor(c.now.x, c.now.y), old.PixelColor(c.was.x, c.was.y)) << c.what;
}

TEST_P(QuarterTurn, EmptyBitmapSwapsItsSides)
{
    for (PixelFormat format : {PixelFormat::pf24bit, PixelFormat::pfDevice}) {
        SCOPED_TRACE(static_cast<int>(format));
        Bitmap b;
        b.SetPixelFormat(format);
        b.SetSize(0, 4);
        Turn(b);
        EXPECT_EQ(b.Width(), 4);
        EXPECT_EQ(b.Height(), 0);
    }
}

TEST_P(QuarterTurn, CustomPixelFormatRaisesAndLeavesTheBitmapAlone)
{
    Bitmap b = MakeCustomBitmap(3, 2);
    ASSERT_EQ(b.GetPixelFormat(), PixelFormat::pfCustom);
    const std::vector<uint8_t> before = PixelBytes(b);
    const uint64_t generation = b.Generation();
    try {
        Turn(b);
        FAIL() << "no exception";
    } catch (const EInvalidPixelFormat& e) {
        EXPECT_STREQ(e.what(), "Bitmap pixelformat is unknown.");
    }
    EXPECT_EQ(b.Width(), 3);
    EXPECT_EQ(b.Height(), 2);
    EXPECT_EQ(b.GetPixelFormat(), PixelFormat::pfCustom);
    EXPECT_EQ(PixelBytes(b), before);
    EXPECT_EQ(b.Generation(), generation);
    EXPECT_THROW(ImgBytesPerPixel(b), EInvalidPixelFormat);
    // The general error type catches it too, as the application's error report does.
    EXPECT_THROW(Turn(b), Exception);
}

// A page-sized turn is shared among the threads in bands of new columns; the bytes are the same.
TEST_P(QuarterTurn, PageSizedTurnsSharedAmongThreadsGiveThePlainMappingsBytes)
{
    for (PixelFormat format : {PixelFormat::pf24bit, PixelFormat::pf8bit}) {
        SCOPED_TRACE(static_cast<int>(format));
        const Bitmap old = MakeRandomBitmap(format, 1031, 1019, 77);
        ExpectTheTurnOfPlainTurns(old);
    }
}

// The blocked turn gives the plain mapping's bytes, padding included, for every pixel size: one
// clockwise turn is three counter-clockwise turns, byte for byte.
TEST_P(QuarterTurn, BlockedTurnGivesThePlainMappingsBytes)
{
    const Direction& d = GetParam();
    uint32_t seed = d.seed;
    for (PixelFormat format : kAllFormats) {
        for (const TurnSize& s : kTurnSizes) {
            SCOPED_TRACE("format " + std::to_string(static_cast<int>(format)) + " size " + std::to_string(s.w) + "x" +
                         std::to_string(s.h));
            const Bitmap old = MakeRandomBitmap(format, s.w, s.h, seed++);
            ExpectTheTurnOfPlainTurns(old);
        }
    }
}

// A turn writes into the storage its scratch holds and leaves there the storage of the page it
// turned, which the scratch counts: turning back writes into the page's first storage again.
TEST(TurnScratch, KeepsThePageTurnedAndCountsIt)
{
    TurnScratch scratch;
    imaging_parallel::ThreadPool pool;
    EXPECT_EQ(scratch.Bytes(), 0u);
    Bitmap page = MakeRandomBitmap(PixelFormat::pf24bit, 40, 30, 5);
    const uint8_t* firstStorage = std::as_const(page).ScanLine(0);
    ImgRotateCCW(page, scratch, pool);
    EXPECT_EQ(scratch.Bytes(), 120u * 30u);   // the 40 x 30 page's rows
    ImgRotateCW(page, scratch, pool);
    EXPECT_EQ(std::as_const(page).ScanLine(0), firstStorage);
    ExpectSameBitmap(page, MakeRandomBitmap(PixelFormat::pf24bit, 40, 30, 5));
    scratch.Release();
    EXPECT_EQ(scratch.Bytes(), 0u);
}

// The display's turn count, modulo 4, against that many plain turns.
TEST(ImgRotateTurns, MatchesThatManyPlainTurns)
{
    const Bitmap old = MakeRandomBitmap(PixelFormat::pf24bit, 5, 3, 77);
    for (int turns : {0, 1, 2, 3, 4, 5, 7, -1}) {
        SCOPED_TRACE("turns " + std::to_string(turns));
        Bitmap fast = old, plain = old;
        ImgRotateTurns(fast, turns);
        for (int n = 0; n < ((turns % 4) + 4) % 4; ++n)
            ImgRotateCCWReference(plain);
        ExpectSameBitmap(fast, plain);
    }
}
