#pragma once
// Pixel layouts shared by the bitmap and its BMP codec: rows of any format read into colours and
// written back from colours, channel masks, and the standard palettes of the palette formats.
#include "image/Bitmap.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace bmp {

// Bytes of one row of `width` pixels of `bits` each, padded to a multiple of 4 (as in a BMP file).
uint64_t RowStride(uint64_t width, int bits);

// Channel value under `mask`, scaled to 0..255 (0 for an empty mask).
uint8_t ScaleChannel(uint32_t pixel, uint32_t mask);

// Number of palette entries of a palette format (2, 16, 256), else 0.
int PaletteSize(PixelFormat format);

// The palette a bitmap gets when it is converted to a palette format: black and white; the 16
// VGA colours; a 6x6x6 colour cube followed by a grey ramp.
std::vector<RGBQuad> StandardPalette(PixelFormat format);

// Index of the palette entry nearest to a colour (squared RGB distance, lowest index on a tie).
// Remembers recent answers, as a page usually has few distinct colours.
class PaletteMatcher {
public:
    explicit PaletteMatcher(const std::vector<RGBQuad>& palette);
    uint8_t Nearest(RGBQuad colour);

private:
    std::vector<RGBQuad> palette_;
    std::vector<uint32_t> cacheKey_;
    std::vector<uint8_t> cacheValue_;
};

// Describes how the pixels of one row are laid out.
struct RowLayout {
    PixelFormat format = PixelFormat::pfDevice;
    int customBits = 0;       // pfCustom only
    BitMasks masks;           // pfCustom only
    const std::vector<RGBQuad>* palette = nullptr;   // palette formats only
};

// Colours (B, G, R, Reserved 0) of the first `width` pixels of a row.
void DecodeRow(const uint8_t* row, int width, const RowLayout& layout, RGBQuad* out);
RGBQuad DecodePixel(const uint8_t* row, int x, const RowLayout& layout);

// Writes `width` colours into a row; palette formats need a matcher for the layout's palette.
void EncodeRow(const RGBQuad* in, int width, const RowLayout& layout, PaletteMatcher* matcher, uint8_t* row);

}  // namespace bmp
