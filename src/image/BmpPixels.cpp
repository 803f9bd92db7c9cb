/*
 * Converts rows of pixels between packed bitmap bytes and RGBQuad colours, in both directions. The
 * RowLayout picks the path: indexed formats go through a palette, custom ones through channel
 * masks, and the rest have fixed bit fields. Decoding looks an index up in the layout's palette,
 * while encoding asks a PaletteMatcher for one, so the matcher must be built from the palette the
 * row will later be read with. No function here is told a buffer's length, so the caller must
 * supply rows and colour arrays long enough for the width.
 */
#include "image/BmpPixels.h"

#include <cstring>

namespace bmp {

// Rounds the row's bits up to whole 32-bit units, then counts four bytes for each. Five pixels of
// 24 bits are 120 bits, which take 4 units, so 16 bytes.
uint64_t RowStride(uint64_t width, int bits)
{
    return (width * static_cast<uint64_t>(bits) + 31) / 32 * 4;
}

// Brings a masked channel to 0..255, rounding to nearest. With mask 0x7C00 the shift is 10 and max
// is 31, so a field of 16 gives (16 * 255 + 15) / 31 = 132.
uint8_t ScaleChannel(uint32_t pixel, uint32_t mask)
{
    // An absent channel reads as 0. The early return also guards the loop below, which ends only
    // on a set bit, and the division by max.
    if (mask == 0)
        return 0;
    int shift = 0;
    while (((mask >> shift) & 1u) == 0)
        ++shift;
    // 64 bits, because a mask may cover up to 32 bits and value * 255 would then overflow 32.
    uint64_t max = mask >> shift;
    uint64_t value = (pixel & mask) >> shift;
    return static_cast<uint8_t>((value * 255 + max / 2) / max);
}

int PaletteSize(PixelFormat format)
{
    switch (format) {
    case PixelFormat::pf1bit: return 2;
    case PixelFormat::pf4bit: return 16;
    case PixelFormat::pf8bit: return 256;
    default: return 0;
    }
}

namespace {

RGBQuad Rgb(int r, int g, int b)
{
    RGBQuad q;
    q.Red = static_cast<uint8_t>(r);
    q.Green = static_cast<uint8_t>(g);
    q.Blue = static_cast<uint8_t>(b);
    return q;
}

}  // namespace

std::vector<RGBQuad> StandardPalette(PixelFormat format)
{
    std::vector<RGBQuad> p;
    switch (format) {
    case PixelFormat::pf1bit:
        p = {Rgb(0, 0, 0), Rgb(255, 255, 255)};
        break;
    case PixelFormat::pf4bit:
        p = {Rgb(0, 0, 0),       Rgb(128, 0, 0),   Rgb(0, 128, 0),   Rgb(128, 128, 0),
             Rgb(0, 0, 128),     Rgb(128, 0, 128), Rgb(0, 128, 128), Rgb(192, 192, 192),
             Rgb(128, 128, 128), Rgb(255, 0, 0),   Rgb(0, 255, 0),   Rgb(255, 255, 0),
             Rgb(0, 0, 255),     Rgb(255, 0, 255), Rgb(0, 255, 255), Rgb(255, 255, 255)};
        break;
    // A 6x6x6 colour cube in steps of 51 takes the first 216 entries.
    case PixelFormat::pf8bit:
        for (int r = 0; r < 6; ++r)
            for (int g = 0; g < 6; ++g)
                for (int b = 0; b < 6; ++b)
                    p.push_back(Rgb(r * 51, g * 51, b * 51));
        // Sheet music is mostly grey: fill the rest with greys between the cube's six.
        for (int i = 1; p.size() < 256; ++i) {
            // i runs from 1 to 40, giving greys from 6 to 248. None repeats a cube grey, as the
            // values step over each multiple of 51 (49 then 55, for instance).
            int level = i * 255 / 41;
            p.push_back(Rgb(level, level, level));
        }
        break;
    default:
        break;
    }
    return p;
}

// Keys are 24-bit colours, so the initial 0xFFFFFFFF can't match one and an unused slot never
// counts as a hit.
PaletteMatcher::PaletteMatcher(const std::vector<RGBQuad>& palette)
    : palette_(palette), cacheKey_(4096, 0xFFFFFFFFu), cacheValue_(4096, 0)
{
}

// Finds the entry with the least squared RGB distance; on a tie the lowest index wins, and an
// empty palette gives 0. Answers are cached and not checked against the palette again. A miss
// writes to the cache, so threads sharing a matcher need a lock.
uint8_t PaletteMatcher::Nearest(RGBQuad c)
{
    uint32_t key = (uint32_t(c.Red) << 16) | (uint32_t(c.Green) << 8) | c.Blue;
    // The top 12 bits of the product choose one of 4096 slots. Colours that share a slot simply
    // replace each other, since the full key is compared.
    uint32_t slot = ((key * 2654435761u) >> 20) & 4095u;
    if (cacheKey_[slot] == key)
        return cacheValue_[slot];
    uint32_t best = 0xFFFFFFFFu;
    size_t bestIndex = 0;
    // Stops at 256 entries because the index is returned in one byte.
    for (size_t i = 0; i < palette_.size() && i < 256; ++i) {
        int dr = int(palette_[i].Red) - c.Red, dg = int(palette_[i].Green) - c.Green,
            db = int(palette_[i].Blue) - c.Blue;
        uint32_t d = uint32_t(dr * dr + dg * dg + db * db);
        if (d < best) {
            best = d;
            bestIndex = i;
        }
    }
    cacheKey_[slot] = key;
    cacheValue_[slot] = static_cast<uint8_t>(bestIndex);
    return static_cast<uint8_t>(bestIndex);
}

namespace {

uint16_t Word(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

uint32_t DWord(const uint8_t* p)
{
    // Each byte is widened before shifting; as a plain int, a high byte of 128 or more would
    // overflow when shifted by 24.
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// Spreads a channel of n bits over 8 by repeating its high bits in the low ones.
uint8_t Expand5(unsigned v) { return static_cast<uint8_t>((v << 3) | (v >> 2)); }
uint8_t Expand6(unsigned v) { return static_cast<uint8_t>((v << 2) | (v >> 4)); }

RGBQuad FromPalette(const std::vector<RGBQuad>* palette, unsigned index)
{
    // Pixel data can hold indexes beyond a short palette, so these yield a default quad instead of
    // reading out of bounds.
    if (!palette || index >= palette->size())
        return RGBQuad{};
    RGBQuad q = (*palette)[index];
    q.Reserved = 0;
    return q;
}

}  // namespace

RGBQuad DecodePixel(const uint8_t* row, int x, const RowLayout& layout)
{
    RGBQuad q;
    switch (layout.format) {
    case PixelFormat::pf1bit:
        // The leftmost pixel is the highest bit: x = 10 reads byte 1, shifted right by 5.
        return FromPalette(layout.palette, (row[x >> 3] >> (7 - (x & 7))) & 1u);
    case PixelFormat::pf4bit:
        // Even columns sit in the high half of the byte, odd ones in the low half.
        return FromPalette(layout.palette, (x & 1) ? (row[x >> 1] & 0x0Fu) : (row[x >> 1] >> 4));
    case PixelFormat::pf8bit:
        return FromPalette(layout.palette, row[x]);
    case PixelFormat::pf15bit: {
        unsigned w = Word(row + 2 * x);
        q.Red = Expand5((w >> 10) & 31);
        q.Green = Expand5((w >> 5) & 31);
        q.Blue = Expand5(w & 31);
        return q;
    }
    case PixelFormat::pf16bit: {
        unsigned w = Word(row + 2 * x);
        q.Red = Expand5((w >> 11) & 31);
        q.Green = Expand6((w >> 5) & 63);
        q.Blue = Expand5(w & 31);
        return q;
    }
    case PixelFormat::pf24bit:
        q.Blue = row[3 * x];
        q.Green = row[3 * x + 1];
        q.Red = row[3 * x + 2];
        return q;
    case PixelFormat::pf32bit:
    case PixelFormat::pfDevice:
        q.Blue = row[4 * x];
        q.Green = row[4 * x + 1];
        q.Red = row[4 * x + 2];
        return q;
    case PixelFormat::pfCustom: {
        // Any customBits other than 16 is read as four bytes per pixel.
        uint32_t v = layout.customBits == 16 ? Word(row + 2 * x) : DWord(row + 4 * x);
        q.Red = ScaleChannel(v, layout.masks.Red);
        q.Green = ScaleChannel(v, layout.masks.Green);
        q.Blue = ScaleChannel(v, layout.masks.Blue);
        return q;
    }
    }
    return q;
}

void DecodeRow(const uint8_t* row, int width, const RowLayout& layout, RGBQuad* out)
{
    for (int x = 0; x < width; ++x)
        out[x] = DecodePixel(row, x, layout);
}

namespace {

// Places a channel value of 0..255 under a mask, rounding to the mask's precision.
uint32_t UnscaleChannel(uint8_t value, uint32_t mask)
{
    if (mask == 0)
        return 0;
    int shift = 0;
    while (((mask >> shift) & 1u) == 0)
        ++shift;
    uint64_t max = mask >> shift;
    // The reverse of ScaleChannel: 132 under a 5-bit mask gives (132 * 31 + 127) / 255 = 16 again.
    uint64_t v = (uint64_t(value) * max + 127) / 255;
    return static_cast<uint32_t>(v << shift) & mask;
}

}  // namespace

// Writes only the bytes that hold pixels, so padding up to the row stride is left as it was. The
// 1, 4 and 8 bit formats use matcher without a null check; the others ignore it.
void EncodeRow(const RGBQuad* in, int width, const RowLayout& layout, PaletteMatcher* matcher, uint8_t* row)
{
    switch (layout.format) {
    case PixelFormat::pf1bit:
        // Pixels are ORed in below, so old bits must be cleared first.
        std::memset(row, 0, (static_cast<size_t>(width) + 7) / 8);
        for (int x = 0; x < width; ++x)
            row[x >> 3] = static_cast<uint8_t>(row[x >> 3] | ((matcher->Nearest(in[x]) & 1u) << (7 - (x & 7))));
        return;
    case PixelFormat::pf4bit:
        std::memset(row, 0, (static_cast<size_t>(width) + 1) / 2);
        for (int x = 0; x < width; ++x) {
            // Masked to four bits so that an index above 15 can't spill into the neighbouring
            // pixel.
            unsigned v = matcher->Nearest(in[x]) & 0x0Fu;
            row[x >> 1] = static_cast<uint8_t>(row[x >> 1] | ((x & 1) ? v : (v << 4)));
        }
        return;
    case PixelFormat::pf8bit:
        for (int x = 0; x < width; ++x)
            row[x] = matcher->Nearest(in[x]);
        return;
    case PixelFormat::pf15bit:
        for (int x = 0; x < width; ++x) {
            // Dropping the low bits exactly undoes Expand5, so decoded 15-bit pixels encode back
            // to the same fields.
            unsigned w = ((in[x].Red >> 3) << 10) | ((in[x].Green >> 3) << 5) | (in[x].Blue >> 3);
            row[2 * x] = static_cast<uint8_t>(w);
            row[2 * x + 1] = static_cast<uint8_t>(w >> 8);
        }
        return;
    case PixelFormat::pf16bit:
        for (int x = 0; x < width; ++x) {
            unsigned w = ((in[x].Red >> 3) << 11) | ((in[x].Green >> 2) << 5) | (in[x].Blue >> 3);
            row[2 * x] = static_cast<uint8_t>(w);
            row[2 * x + 1] = static_cast<uint8_t>(w >> 8);
        }
        return;
    case PixelFormat::pf24bit:
        for (int x = 0; x < width; ++x) {
            row[3 * x] = in[x].Blue;
            row[3 * x + 1] = in[x].Green;
            row[3 * x + 2] = in[x].Red;
        }
        return;
    case PixelFormat::pf32bit:
    case PixelFormat::pfDevice:
        for (int x = 0; x < width; ++x) {
            row[4 * x] = in[x].Blue;
            row[4 * x + 1] = in[x].Green;
            row[4 * x + 2] = in[x].Red;
            row[4 * x + 3] = 0;
        }
        return;
    case PixelFormat::pfCustom: {
        const BitMasks& m = layout.masks;
        for (int x = 0; x < width; ++x) {
            // Opaque: a custom layout with an alpha channel gets it full.
            uint32_t v = UnscaleChannel(in[x].Red, m.Red) | UnscaleChannel(in[x].Green, m.Green) |
                UnscaleChannel(in[x].Blue, m.Blue) | m.Alpha;
            // Only the low 16 bits are stored here, so a 16-bit layout's masks must lie within
            // them.
            if (layout.customBits == 16) {
                row[2 * x] = static_cast<uint8_t>(v);
                row[2 * x + 1] = static_cast<uint8_t>(v >> 8);
            } else {
                for (int k = 0; k < 4; ++k)
                    row[4 * x + k] = static_cast<uint8_t>(v >> (8 * k));
            }
        }
        return;
    }
    }
}

}  // namespace bmp
