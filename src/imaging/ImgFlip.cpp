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

// The page turns through one buffer for the whole turned image and one for a row; both are plain
// vectors so they go away on every path, including a failed size change.
void RotateWholeBytePixels(Bitmap& bitmap, int b)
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
void RotatePackedPixels(Bitmap& bitmap, int bits)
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
            const int j = W - 1 - x;   // old column x becomes new row W - 1 - x
            turned[static_cast<size_t>(j) * H + i] = index;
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

}  // namespace

void ImgRotateCCW(Bitmap& bitmap)
{
    const int b = ImgBytesPerPixel(bitmap);   // refuses a custom format before anything changes
    const int bits = bitmap.BitsPerPixel();
    if (bitmap.Empty())
        bitmap.SetSize(bitmap.Height(), bitmap.Width());   // no pixels to move, only the sides swap
    else if (bits < 8)
        RotatePackedPixels(bitmap, bits);
    else
        RotateWholeBytePixels(bitmap, b);
}
