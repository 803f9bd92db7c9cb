#pragma once
// The BMP file format: decoding every common variant into a Bitmap and encoding a Bitmap as a
// plain uncompressed BMP. The decoder trusts no header field; whatever it cannot decode raises
// EInvalidGraphic "Bitmap image is not valid".
#include "image/Bitmap.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace bmp_file {
struct Header;
class Reader;
}  // namespace bmp_file

class BmpCodec {
public:
    // Decodes a whole BMP file held in memory. Pages whose pixels would take more than maxBytes
    // (or more than Bitmap::kMaxSide a side) are refused before anything is allocated.
    static Bitmap Decode(const uint8_t* data, size_t size, uint64_t maxBytes = Bitmap::kMaxBytes);

    // Decodes the first `size` bytes of an open file as Decode does, reading an uncompressed
    // page's rows straight into the bitmap's storage after its headers have been checked. A read
    // error raises EFOpenError "Cannot open file <path>". When `spare` is given, an uncompressed
    // page takes its storage (memory already touched is much cheaper than fresh pages).
    static Bitmap DecodeFile(int fd, uint64_t size, const std::string& path,
                             uint64_t maxBytes = Bitmap::kMaxBytes, PixelBuffer* spare = nullptr);

    // Opens and decodes a BMP file as Bitmap::LoadFromFile does, with the given limit: anything
    // but a regular file (a FIFO, a device, a folder) raises EFOpenError without blocking, and a
    // file larger than any page within the limit is refused unread as not valid.
    static Bitmap LoadFile(const std::string& path, uint64_t maxBytes = Bitmap::kMaxBytes,
                           PixelBuffer* spare = nullptr);

    // A BMP file of the bitmap in its own pixel format (pfDevice as 32 bits).
    static std::vector<uint8_t> Encode(const Bitmap& bitmap);

private:
    // A bitmap with the checked headers' size, format and palette, and no pixels yet.
    static Bitmap Prepare(const bmp_file::Reader& in, bmp_file::Header& h, uint64_t maxBytes);
    // The bitmap's storage sized for its rows, contents unspecified.
    static uint8_t* AllocateRows(Bitmap& b);
};
