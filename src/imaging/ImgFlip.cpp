#include "imaging/ImgFlip.h"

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

    // One size change rather than height and then width: the result is the same, and a very wide
    // page never needs an intermediate W x W bitmap that could exceed the size limit.
    bitmap.SetSize(H, W);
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

    bitmap.SetSize(H, W);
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
// The blocked turn: straight from the bitmap's rows into the rows of a new bitmap, tile by tile so
// that the rows a tile reads and writes stay in the cache, one whole pixel per move.
// ---------------------------------------------------------------------------------------------

// Pixels are moved as units of their size; 3-byte pixels as 4-byte words where that is safe (see
// TurnTile), the fourth byte being overwritten by the next pixel of the same new row.
template <int B>
struct PixelMove;

template <>
struct PixelMove<1> {
    static void Copy(uint8_t* to, const uint8_t* from) { *to = *from; }
};

template <>
struct PixelMove<2> {
    static void Copy(uint8_t* to, const uint8_t* from) { std::memcpy(to, from, 2); }
};

template <>
struct PixelMove<3> {
    static void Copy(uint8_t* to, const uint8_t* from) { std::memcpy(to, from, 3); }
    static void Wide(uint8_t* to, const uint8_t* from) { std::memcpy(to, from, 4); }
};

template <>
struct PixelMove<4> {
    static void Copy(uint8_t* to, const uint8_t* from) { std::memcpy(to, from, 4); }
};

struct Turn {
    const uint8_t* src;
    ptrdiff_t srcStride;
    int W, H;   // of the source
    uint8_t* dst;
    ptrdiff_t dstStride;
    bool clockwise;
};

// New pixel (x, y) for x in [x0, x1), y in [y0, y1): old pixel (W - 1 - y, x) counter-clockwise,
// (y, H - 1 - x) clockwise. Each new row is written left to right.
template <int B>
void TurnTile(const Turn& t, int x0, int x1, int y0, int y1)
{
    const ptrdiff_t step = t.clockwise ? -t.srcStride : t.srcStride;   // next x: next old row
    for (int y = y0; y < y1; ++y) {
        const int oldColumn = t.clockwise ? y : t.W - 1 - y;
        const int firstOldRow = t.clockwise ? t.H - 1 - x0 : x0;
        const uint8_t* from = t.src + firstOldRow * t.srcStride + static_cast<ptrdiff_t>(oldColumn) * B;
        uint8_t* to = t.dst + y * t.dstStride + static_cast<ptrdiff_t>(x0) * B;
        int x = x0;
        if constexpr (B == 3) {
            // A 4-byte move reads one byte past the old pixel (inside the bitmap unless it is the
            // last pixel of a row) and writes one past the new pixel, which the next x rewrites:
            // the tile to the right is done after this one, and the row's last pixel is copied
            // exactly.
            if (oldColumn < t.W - 1) {
                const int wideEnd = x1 < t.H ? x1 : t.H - 1;
                for (; x < wideEnd; ++x, from += step, to += 3)
                    PixelMove<3>::Wide(to, from);
            }
        }
        for (; x < x1; ++x, from += step, to += B)
            PixelMove<B>::Copy(to, from);
    }
}

// Tiles of new columns outside, new rows inside: the tiles of one band of new columns read one
// band of old rows.
template <int B>
void TurnBlocked(const Turn& t)
{
    constexpr int kTile = B == 1 ? 128 : 64;
    const int newWidth = t.H, newHeight = t.W;
    for (int x0 = 0; x0 < newWidth; x0 += kTile) {
        const int x1 = x0 + kTile < newWidth ? x0 + kTile : newWidth;
        for (int y0 = 0; y0 < newHeight; y0 += kTile)
            TurnTile<B>(t, x0, x1, y0, y0 + kTile < newHeight ? y0 + kTile : newHeight);
    }
}

// The turned pixels go into a new bitmap of the same format and palette, which then replaces the
// old one; its padding bytes are 0 as a size change leaves them, so the bytes equal the plain turn's.
void RotateWholeBytePixels(Bitmap& bitmap, int b, bool clockwise)
{
    Bitmap turned;
    turned.SetPixelFormat(bitmap.GetPixelFormat());
    if (!bitmap.Palette().empty())
        turned.SetPalette(bitmap.Palette());
    turned.SetSize(bitmap.Height(), bitmap.Width());

    const Bitmap& source = bitmap;   // reading through the const view leaves the bitmap unmarked
    Turn t{source.ScanLine(0), source.RowStride(), source.Width(), source.Height(),
           turned.ScanLine(0), turned.RowStride(), clockwise};
    switch (b) {
    case 1: TurnBlocked<1>(t); break;
    case 2: TurnBlocked<2>(t); break;
    case 3: TurnBlocked<3>(t); break;
    default: TurnBlocked<4>(t); break;
    }
    bitmap = std::move(turned);
}

void Rotate(Bitmap& bitmap, bool clockwise)
{
    const int b = ImgBytesPerPixel(bitmap);   // refuses a custom format before anything changes
    const int bits = bitmap.BitsPerPixel();
    if (bitmap.Empty())
        bitmap.SetSize(bitmap.Height(), bitmap.Width());   // no pixels to move, only the sides swap
    else if (bits < 8)
        RotatePackedPixels(bitmap, bits, clockwise);
    else
        RotateWholeBytePixels(bitmap, b, clockwise);
}

}  // namespace

void ImgRotateCCW(Bitmap& bitmap) { Rotate(bitmap, false); }

void ImgRotateCW(Bitmap& bitmap) { Rotate(bitmap, true); }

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
