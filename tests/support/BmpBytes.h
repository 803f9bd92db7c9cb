#pragma once
// BMP files written field by field, for what our own encoder never produces (RLE streams, bit
// fields, other headers, broken fields). Header-only, so the fuzzer's seed maker can use it too.
#include <cstdint>
#include <vector>

using Bytes = std::vector<uint8_t>;

inline void Put16(Bytes& b, uint32_t v)
{
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}

inline void Put32(Bytes& b, uint32_t v)
{
    for (int k = 0; k < 4; ++k)
        b.push_back(uint8_t(v >> (8 * k)));
}

// File header, a header of `headerSize` bytes (OS/2 1.x when 12, else the info header's fields
// padded with zeros), `extra` (masks, palette) and the pixels.
inline Bytes BmpFile(uint32_t headerSize, int32_t width, int32_t height, int bits, uint32_t compression,
                     const Bytes& extra, const Bytes& pixels, uint32_t colorsUsed = 0)
{
    Bytes b = {'B', 'M'};
    uint32_t offset = 14 + headerSize + uint32_t(extra.size());
    Put32(b, offset + uint32_t(pixels.size()));
    Put32(b, 0);
    Put32(b, offset);
    Put32(b, headerSize);
    if (headerSize == 12) {
        Put16(b, uint32_t(width));
        Put16(b, uint32_t(height));
        Put16(b, 1);
        Put16(b, uint32_t(bits));
    } else {
        Put32(b, uint32_t(width));
        Put32(b, uint32_t(height));
        Put16(b, 1);
        Put16(b, uint32_t(bits));
        Put32(b, compression);
        Put32(b, uint32_t(pixels.size()));
        Put32(b, 2835);   // 72 dpi
        Put32(b, 2835);
        Put32(b, colorsUsed);
        Put32(b, 0);
        b.resize(14 + headerSize, 0);
    }
    b.insert(b.end(), extra.begin(), extra.end());
    b.insert(b.end(), pixels.begin(), pixels.end());
    return b;
}

// Pages that claim far more pixels than their bytes can describe: headers, a full palette and
// nothing but "end of bitmap". Decoded they would take 0.97, 0.45 and 0.9 GB.
struct NamedBmp {
    const char* name;
    Bytes bytes;
};

inline std::vector<NamedBmp> DecompressionBombs()
{
    const Bytes endOfBitmap = {0, 1};
    return {
        {"80-byte RLE24 of 18000 x 18000", BmpFile(64, 18000, 18000, 24, 4, {}, endOfBitmap)},
        {"120-byte RLE4 of 30000 x 30000", BmpFile(40, 30000, 30000, 4, 2, Bytes(16 * 4, 0x80), endOfBitmap)},
        {"1,080-byte RLE8 of 30000 x 30000", BmpFile(40, 30000, 30000, 8, 1, Bytes(256 * 4, 0x80), endOfBitmap)},
    };
}
