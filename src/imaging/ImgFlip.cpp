#include "imaging/ImgFlip.h"

#include "imaging/ImgTurn.h"
#include "imaging/Parallel.h"

#include <algorithm>
#include <utility>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

const char* const kPixelFormatUnknownMessage = "Bitmap pixelformat is unknown.";

int ImgBytesPerPixel(const Bitmap& bitmap)
{
    switch (bitmap.GetPixelFormat()) {
    case PixelFormat::pfDevice: {
        const int depth = DeviceColorDepth();
        return depth / 8 + (depth % 8 != 0 ? 1 : 0);
    }
    case PixelFormat::pf1bit:
    case PixelFormat::pf4bit:
    case PixelFormat::pf8bit: return 1;
    case PixelFormat::pf15bit:
    case PixelFormat::pf16bit: return 2;
    case PixelFormat::pf24bit: return 3;
    case PixelFormat::pf32bit: return 4;
    case PixelFormat::pfCustom: break;
    }
    throw EInvalidPixelFormat(kPixelFormatUnknownMessage);
}

namespace {

// The plain turn: one buffer for the whole turned image and one for a row, both plain vectors so
// they go away on every path, including a failed size change.
void RotateWholeBytePixelsPlain(Bitmap& bitmap, int b)
{
    const int H = bitmap.Height();
    const int W = bitmap.Width();
    const size_t pixelBytes = static_cast<size_t>(b);
    const size_t rowBytes = static_cast<size_t>(W) * pixelBytes;
    std::vector<uint8_t> turned(static_cast<size_t>(H) * rowBytes);
    std::vector<uint8_t> row(rowBytes);

    const Bitmap& source = bitmap;   // reading through the const view leaves the bitmap unmarked
    for (int i = 0; i < H; ++i) {
        std::memcpy(row.data(), source.ScanLine(i), rowBytes);
        for (int j = 0; j < W; ++j)
            std::memcpy(&turned[(static_cast<size_t>(j) * H + i) * pixelBytes],
                        &row[static_cast<size_t>(W - 1 - j) * pixelBytes], pixelBytes);
    }

    // One size change rather than height and then width: a very wide page never needs an
    // intermediate W x W bitmap that could exceed the size limit. Every row is written below.
    bitmap.SetSizeForOverwrite(H, W, bitmap.GetPixelFormat());
    const size_t turnedRowBytes = static_cast<size_t>(H) * pixelBytes;
    for (int r = 0; r < W; ++r)
        std::memcpy(bitmap.ScanLine(r), &turned[static_cast<size_t>(r) * turnedRowBytes], turnedRowBytes);
}

// 1- and 4-bit rows hold several pixels per byte (most significant bits first), so a whole-byte
// copy would move groups of pixels. They are unpacked to one index per byte, turned like 8-bit
// pixels, and packed again; the palette is not touched. Bits past the last pixel of a row are
// written as 0.
void RotatePackedPixels(Bitmap& bitmap, int bits, bool clockwise)
{
    const int H = bitmap.Height();
    const int W = bitmap.Width();
    const int perByte = 8 / bits;
    const unsigned mask = (1u << bits) - 1u;
    std::vector<uint8_t> turned(static_cast<size_t>(H) * static_cast<size_t>(W));

    const Bitmap& source = bitmap;
    for (int i = 0; i < H; ++i) {
        const uint8_t* line = source.ScanLine(i);
        for (int x = 0; x < W; ++x) {
            const int shift = 8 - bits * (x % perByte + 1);
            const uint8_t index = static_cast<uint8_t>((line[x / perByte] >> shift) & mask);
            // Old column x becomes new row W - 1 - x (x when clockwise); old row i new column i
            // (H - 1 - i when clockwise).
            const size_t j = static_cast<size_t>(clockwise ? x : W - 1 - x);
            turned[j * H + static_cast<size_t>(clockwise ? H - 1 - i : i)] = index;
        }
    }

    bitmap.SetSizeForOverwrite(H, W, bitmap.GetPixelFormat());   // every row is written below
    const size_t packedBytes = (static_cast<size_t>(H) * bits + 7) / 8;
    for (int r = 0; r < W; ++r) {
        uint8_t* line = bitmap.ScanLine(r);
        std::memset(line, 0, packedBytes);
        const uint8_t* indices = &turned[static_cast<size_t>(r) * H];
        for (int x = 0; x < H; ++x) {
            const int shift = 8 - bits * (x % perByte + 1);
            line[x / perByte] = static_cast<uint8_t>(line[x / perByte] | (indices[x] << shift));
        }
    }
}

// ---------------------------------------------------------------------------------------------
// The blocked turn: straight from the bitmap's rows into the rows of the new one, tile by tile so
// that the rows a tile reads and writes stay in the cache, whole pixels at a time. Square blocks go
// through SIMD registers where the processor allows, a page's bands shared among its cores; the
// plain loops below do the rest (the edges the blocks do not cover, or everything on other
// processors).
// ---------------------------------------------------------------------------------------------

using img_turn::Turn;

template <int B>
struct PixelMove {
    static void Copy(uint8_t* to, const uint8_t* from) { std::memcpy(to, from, B); }
};

// New pixels x in [x0, x1), y in [y0, y1), each new row left to right.
template <int B>
void TurnTile(const Turn& t, int x0, int x1, int y0, int y1)
{
    const ptrdiff_t step = t.clockwise ? -t.srcStride : t.srcStride;   // next x: next old row
    for (int y = y0; y < y1; ++y) {
        const int oldColumn = t.clockwise ? y : t.W - 1 - y;
        const int firstOldRow = t.clockwise ? t.H - 1 - x0 : x0;
        const uint8_t* from = t.src + firstOldRow * t.srcStride + static_cast<ptrdiff_t>(oldColumn) * B;
        uint8_t* to = t.dst + y * t.dstStride + static_cast<ptrdiff_t>(x0) * B;
        for (int x = x0; x < x1; ++x, from += step, to += B)
            PixelMove<B>::Copy(to, from);
    }
}

// Narrow tiles (16 new columns, so 16 old rows) keep the pages a tile touches within the address
// translation buffers.
template <int B>
void TurnTiles(const Turn& t, int x0, int x1, int y0, int y1)
{
    constexpr int kTileX = 16, kTileY = 64;
    for (int tx = x0; tx < x1; tx += kTileX)
        for (int ty = y0; ty < y1; ty += kTileY)
            TurnTile<B>(t, tx, tx + kTileX < x1 ? tx + kTileX : x1, ty, ty + kTileY < y1 ? ty + kTileY : y1);
}

template <int B>
void TurnPlain(const Turn& t, int x0, int x1, int y0, int y1)
{
    if (x0 < x1 && y0 < y1)
        TurnTiles<B>(t, x0, x1, y0, y1);
}

template <int B>
void TurnAll(const Turn& t, imaging_parallel::ThreadPool& pool)
{
#if defined(FOLIVANT_X86_KERNELS)
    static const bool simd = img_turn::CpuHasSsse3();   // the processor is asked once: it stays the same
    if (simd) {
        // The blocks' rectangle: whole blocks only, and for 3-byte pixels no block whose 16-byte
        // loads would run past its old row's last pixel.
        constexpr int N = img_turn::BlockSide(B);
        const int xEnd = t.H - t.H % N;
        int yBegin = 0, yEnd = t.W - t.W % N;
        if (B == 3) {
            if (t.clockwise)
                yEnd = t.W >= 6 ? std::min(yEnd, (t.W - 2) - (t.W - 2) % N) : 0;
            else
                yBegin = N;
        }
        if (xEnd > 0 && yBegin < yEnd) {
            // Bands of new columns (old rows) shared among the threads for a page-sized turn; each
            // band's blocks stay inside it, and the last may spill into the edge columns done next.
            const long long pixels = static_cast<long long>(t.W) * t.H;
            const int bands = (xEnd + 15) / 16;
            int parts = pixels < (1 << 20) ? 1 : imaging_parallel::HardwareThreads();
            parts = parts < bands ? parts : bands;
            imaging_parallel::RunParts(pool, parts, [&](int p) {
                const int begin = 16 * static_cast<int>(static_cast<long long>(bands) * p / parts);
                const int end = std::min(xEnd, 16 * static_cast<int>(static_cast<long long>(bands) * (p + 1) / parts));
                img_turn::TurnBlocksSsse3(t, B, begin, end, yBegin, yEnd, p == parts - 1 ? t.H : end);
            });
            TurnPlain<B>(t, 0, t.H, 0, yBegin);
            TurnPlain<B>(t, 0, t.H, yEnd, t.W);
            TurnPlain<B>(t, xEnd, t.H, yBegin, yEnd);
            return;
        }
    }
#endif
    TurnPlain<B>(t, 0, t.H, 0, t.W);
}

}  // namespace

namespace img_turn {

struct ScratchAccess {
    // The scratch's bitmap sized and coloured for the turn of source. The turned bitmap then swaps
    // storage with it, and the old page's storage is what the next turn writes into: nothing is
    // copied and, page after page of one size, nothing is allocated. Its padding is cleared each
    // time, so the bytes equal the plain turn's.
    static Bitmap& TargetFor(TurnScratch& scratch, const Bitmap& source)
    {
        Bitmap& target = scratch.target_;
        target.SetSizeForOverwrite(source.Height(), source.Width(), source.GetPixelFormat());
        if (target.Palette() != source.Palette())
            target.SetPalette(source.Palette());
        return target;
    }
};

}  // namespace img_turn

namespace {

void RotateWholeBytePixels(Bitmap& bitmap, int b, bool clockwise, TurnScratch& scratch,
                           imaging_parallel::ThreadPool& pool)
{
    const Bitmap& source = bitmap;   // reading through the const view leaves the bitmap unmarked
    Bitmap& turned = img_turn::ScratchAccess::TargetFor(scratch, source);
    const Turn t{source.ScanLine(0), source.RowStride(), source.Width(), source.Height(),
                 turned.ScanLine(0), turned.RowStride(), clockwise};
    switch (b) {
    case 1: TurnAll<1>(t, pool); break;
    case 2: TurnAll<2>(t, pool); break;
    case 3: TurnAll<3>(t, pool); break;
    default: TurnAll<4>(t, pool); break;
    }
    bitmap.Swap(turned);
}

void Rotate(Bitmap& bitmap, bool clockwise, TurnScratch& scratch, imaging_parallel::ThreadPool& pool)
{
    const int b = ImgBytesPerPixel(bitmap);   // refuses a custom format before anything changes
    const int bits = bitmap.BitsPerPixel();
    if (bitmap.Empty())
        bitmap.SetSize(bitmap.Height(), bitmap.Width());   // no pixels to move, only the sides swap
    else if (bits < 8)
        RotatePackedPixels(bitmap, bits, clockwise);
    else
        RotateWholeBytePixels(bitmap, b, clockwise, scratch, pool);
}

}  // namespace

void ImgRotateCCW(Bitmap& bitmap, TurnScratch& scratch, imaging_parallel::ThreadPool& pool)
{
    Rotate(bitmap, false, scratch, pool);
}

void ImgRotateCW(Bitmap& bitmap, TurnScratch& scratch, imaging_parallel::ThreadPool& pool)
{
    Rotate(bitmap, true, scratch, pool);
}

void ImgRotateCCW(Bitmap& bitmap)
{
    TurnScratch scratch;
    imaging_parallel::ThreadPool pool;
    ImgRotateCCW(bitmap, scratch, pool);
}

void ImgRotateCW(Bitmap& bitmap)
{
    TurnScratch scratch;
    imaging_parallel::ThreadPool pool;
    ImgRotateCW(bitmap, scratch, pool);
}

void ImgRotateCCWReference(Bitmap& bitmap)
{
    const int b = ImgBytesPerPixel(bitmap);
    const int bits = bitmap.BitsPerPixel();
    if (bitmap.Empty())
        bitmap.SetSize(bitmap.Height(), bitmap.Width());
    else if (bits < 8)
        RotatePackedPixels(bitmap, bits, false);
    else
        RotateWholeBytePixelsPlain(bitmap, b);
}

void ImgRotateTurns(Bitmap& bitmap, int turns, TurnScratch& scratch, imaging_parallel::ThreadPool& pool)
{
    switch (((turns % 4) + 4) % 4) {
    case 1:
        ImgRotateCCW(bitmap, scratch, pool);
        break;
    case 2:
        ImgRotateCCW(bitmap, scratch, pool);
        ImgRotateCCW(bitmap, scratch, pool);
        break;
    case 3:
        ImgRotateCW(bitmap, scratch, pool);
        break;
    default:
        break;
    }
}

void ImgRotateTurns(Bitmap& bitmap, int turns)
{
    TurnScratch scratch;
    imaging_parallel::ThreadPool pool;
    ImgRotateTurns(bitmap, turns, scratch, pool);
}
