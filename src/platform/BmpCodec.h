#pragma once
// The BMP file format: decoding every common variant into a Bitmap and encoding a Bitmap as a
// plain uncompressed BMP. The decoder trusts no header field; whatever it cannot decode raises
// EInvalidGraphic "Bitmap image is not valid".
#include "platform/Bitmap.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class BmpCodec {
public:
    // Decodes a whole BMP file held in memory. Pages whose pixels would take more than maxBytes
    // (or more than Bitmap::kMaxSide a side) are refused before anything is allocated.
    static Bitmap Decode(const uint8_t* data, size_t size, uint64_t maxBytes = Bitmap::kMaxBytes);

    // A BMP file of the bitmap in its own pixel format (pfDevice as 32 bits).
    static std::vector<uint8_t> Encode(const Bitmap& bitmap);
};
