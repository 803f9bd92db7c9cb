#pragma once
// PNG files read through libpng, for tests that compare decoded bitmaps with reference renderings.
// Every colour type, depth and interlacing; text, colour-space and other ancillary chunks are
// ignored (no gamma or colour conversion). Channels keep 16-bit precision (8-bit values are
// scaled by 257).
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

struct PngImage {
    int width = 0;
    int height = 0;
    int bitDepth = 0;
    std::vector<uint16_t> rgba;   // width * height * 4: R, G, B, A, each 0..65535

    const uint16_t* Pixel(int x, int y) const { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
};

// Raises std::runtime_error for anything it cannot read.
PngImage ReadPng(const std::string& path);
