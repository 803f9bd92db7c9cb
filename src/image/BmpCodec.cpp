// The BMP codec: header and layout checks, palettes, bit-field masks, RLE streams, the file path
// and the encoder. Longer than the other sources on purpose: every check between a file's first
// byte and its pixels is here, in the order a file is read, so what a hostile file can reach is
// reviewed in one place.
#include "image/BmpCodec.h"

#include "image/BmpPixels.h"
#include "image/Exception.h"
#include "image/FileReplace.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

namespace {

// Compression codes of the info header. OS/2 2.x headers reuse 3 and 4 for Huffman 1D and RLE24.
constexpr uint32_t kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3, kOs2Rle24 = 4, kAlphaBitFields = 6;

constexpr uint32_t kFileHeaderSize = 14;

[[noreturn]] void Invalid() { throw EInvalidGraphic(kBitmapNotValidMessage); }

}  // namespace

namespace bmp_file {

// A file being read from disk has only its first `available` bytes in memory; asking for more
// raises NotInMemory, and the caller reads the whole file instead.
struct NotInMemory {};

// Bounds-checked little-endian reads from the file image.
class Reader {
public:
    Reader(const uint8_t* data, size_t size) : data_(data), available_(size), size_(size) {}
    Reader(const uint8_t* data, size_t available, uint64_t size) : data_(data), available_(available), size_(size) {}
    uint64_t Size() const { return size_; }
    bool Has(uint64_t offset, uint64_t count) const { return offset <= size_ && count <= size_ - offset; }
    const uint8_t* At(uint64_t offset, uint64_t count) const
    {
        if (!Has(offset, count))
            Invalid();
        if (offset + count > available_)
            throw NotInMemory{};
        return data_ + offset;
    }
    uint16_t U16(uint64_t offset) const
    {
        const uint8_t* p = At(offset, 2);
        return static_cast<uint16_t>(p[0] | (p[1] << 8));
    }
    uint32_t U32(uint64_t offset) const
    {
        const uint8_t* p = At(offset, 4);
        return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
    }

private:
    const uint8_t* data_;
    uint64_t available_;
    uint64_t size_;
};

// What the headers say, after checking.
struct Header {
    uint32_t headerSize = 0;
    bool os2 = false;          // OS/2 1.x or 2.x layout
    int64_t width = 0;
    int64_t height = 0;        // absolute value
    bool topDown = false;
    int bits = 0;
    uint32_t compression = kRgb;
    uint32_t colorsUsed = 0;
    BitMasks masks;
    uint64_t paletteOffset = 0;
    int paletteEntrySize = 4;  // 3 in OS/2 1.x files
    uint64_t dataOffset = 0;
};

}  // namespace bmp_file

namespace {

using bmp_file::Header;
using bmp_file::NotInMemory;
using bmp_file::Reader;

bool IsContiguous(uint32_t mask)
{
    if (mask == 0)
        return true;
    while ((mask & 1u) == 0)
        mask >>= 1;
    return (mask & (mask + 1)) == 0;
}

void ReadMasks(const Reader& in, uint64_t offset, bool withAlpha, Header& h)
{
    h.masks.Red = in.U32(offset);
    h.masks.Green = in.U32(offset + 4);
    h.masks.Blue = in.U32(offset + 8);
    h.masks.Alpha = withAlpha ? in.U32(offset + 12) : 0;
}

Header ReadHeader(const Reader& in)
{
    Header h;
    if (in.Size() < kFileHeaderSize + 4)
        Invalid();
    const uint8_t* sig = in.At(0, 2);
    if (sig[0] != 'B' || sig[1] != 'M')
        Invalid();
    // The file size field is ignored: writers get it wrong too often, and the buffer's size is known.
    h.dataOffset = in.U32(10);
    h.headerSize = in.U32(kFileHeaderSize);
    const uint64_t hs = h.headerSize;
    const uint64_t base = kFileHeaderSize;
    int planes = 0;
    uint64_t afterHeader = base + hs;

    if (hs == 12) {   // OS/2 1.x
        h.os2 = true;
        h.width = in.U16(base + 4);
        h.height = in.U16(base + 6);
        planes = in.U16(base + 8);
        h.bits = in.U16(base + 10);
        h.paletteEntrySize = 3;
    } else if (hs == 16 || hs == 40 || hs == 52 || hs == 56 || hs == 64 || hs == 108 || hs == 124) {
        h.os2 = hs == 16 || hs == 64;
        if (!in.Has(base, hs))
            Invalid();
        int32_t width = static_cast<int32_t>(in.U32(base + 4));
        int32_t height = static_cast<int32_t>(in.U32(base + 8));
        if (width < 0 || height == INT32_MIN)
            Invalid();
        h.width = width;
        h.topDown = height < 0;
        h.height = height < 0 ? -int64_t(height) : int64_t(height);
        planes = in.U16(base + 12);
        h.bits = in.U16(base + 14);
        if (hs > 16) {
            h.compression = in.U32(base + 16);
            h.colorsUsed = in.U32(base + 32);
        }
    } else {
        Invalid();
    }

    if (planes != 1)
        Invalid();
    if (h.width > Bitmap::kMaxSide || h.height > Bitmap::kMaxSide)
        Invalid();

    switch (h.bits) {
    case 1: case 2: case 4: case 8: case 16: case 24: case 32: break;
    default: Invalid();
    }

    if (h.os2) {
        // OS/2 knows RGB, RLE8, RLE4, Huffman 1D (3) and RLE24 (4); Huffman is not supported.
        if (h.compression == kBitFields || h.compression > kOs2Rle24)
            Invalid();
    } else if (h.compression == kOs2Rle24 || (h.compression > kBitFields && h.compression != kAlphaBitFields)) {
        Invalid();   // JPEG, PNG, CMYK and anything unknown
    }

    bool rle = h.compression == kRle8 || h.compression == kRle4 || (h.os2 && h.compression == kOs2Rle24);
    if ((h.compression == kRle8 && h.bits != 8) || (h.compression == kRle4 && h.bits != 4) ||
        (h.os2 && h.compression == kOs2Rle24 && h.bits != 24))
        Invalid();
    if (rle && h.topDown)
        Invalid();   // compressed bitmaps are bottom-up by definition

    bool fields = !h.os2 && (h.compression == kBitFields || h.compression == kAlphaBitFields);
    if (fields) {
        if (h.bits != 16 && h.bits != 32)
            Invalid();
        if (hs >= 52) {
            ReadMasks(in, base + 40, hs >= 56, h);
        } else {
            bool alpha = h.compression == kAlphaBitFields;
            ReadMasks(in, afterHeader, alpha, h);
            afterHeader += alpha ? 16 : 12;
        }
        uint32_t all = h.bits == 16 ? 0xFFFFu : 0xFFFFFFFFu;
        const uint32_t m[4] = {h.masks.Red, h.masks.Green, h.masks.Blue, h.masks.Alpha};
        for (int i = 0; i < 4; ++i) {
            if ((m[i] & ~all) != 0 || !IsContiguous(m[i]))
                Invalid();
            for (int j = i + 1; j < 4; ++j)
                if ((m[i] & m[j]) != 0)
                    Invalid();
        }
        if ((h.masks.Red | h.masks.Green | h.masks.Blue) == 0)
            Invalid();
    } else if (h.bits == 16) {
        h.masks = BitMasks{0x7C00, 0x03E0, 0x001F, 0};
    } else if (h.bits == 32) {
        h.masks = BitMasks{0xFF0000, 0xFF00, 0xFF, 0};
    }

    h.paletteOffset = afterHeader;
    if (h.dataOffset < afterHeader || h.dataOffset > in.Size())
        Invalid();
    return h;
}

PixelFormat FormatOf(const Header& h)
{
    switch (h.bits) {
    case 1: return PixelFormat::pf1bit;
    case 2:   // no 2-bit format: held as 4-bit with the same palette
    case 4: return PixelFormat::pf4bit;
    case 8: return PixelFormat::pf8bit;
    case 24: return PixelFormat::pf24bit;
    default: break;
    }
    const BitMasks& m = h.masks;
    if (h.bits == 16 && m.Red == 0x7C00 && m.Green == 0x03E0 && m.Blue == 0x001F)
        return PixelFormat::pf15bit;
    if (h.bits == 16 && m.Red == 0xF800 && m.Green == 0x07E0 && m.Blue == 0x001F)
        return PixelFormat::pf16bit;
    if (h.bits == 32 && m.Red == 0xFF0000 && m.Green == 0xFF00 && m.Blue == 0xFF)
        return PixelFormat::pf32bit;
    return PixelFormat::pfCustom;
}

// The palette stops where the pixels begin: a header may announce more colours than are written.
std::vector<RGBQuad> ReadPalette(const Reader& in, const Header& h, PixelFormat format)
{
    uint64_t maxEntries = uint64_t(1) << h.bits;
    uint64_t count = (h.colorsUsed == 0 || h.colorsUsed > maxEntries) ? maxEntries : h.colorsUsed;
    uint64_t room = (h.dataOffset - h.paletteOffset) / static_cast<uint64_t>(h.paletteEntrySize);
    count = std::min(count, room);
    if (count == 0)
        Invalid();
    std::vector<RGBQuad> palette(static_cast<size_t>(bmp::PaletteSize(format)));
    const uint8_t* p = in.At(h.paletteOffset, count * static_cast<uint64_t>(h.paletteEntrySize));
    for (uint64_t i = 0; i < count; ++i, p += h.paletteEntrySize) {
        palette[i].Blue = p[0];
        palette[i].Green = p[1];
        palette[i].Red = p[2];
    }
    return palette;
}

// Bytes of the uncompressed rows in the file: the last row's padding may be missing; anything
// shorter is a truncated file.
uint64_t RowsBytes(const Header& h)
{
    const uint64_t width = static_cast<uint64_t>(h.width), height = static_cast<uint64_t>(h.height);
    const uint64_t rowBytes = (width * static_cast<uint64_t>(h.bits) + 7) / 8;
    return bmp::RowStride(width, h.bits) * (height - 1) + rowBytes;
}

// Uncompressed rows, bottom-up unless the height was negative, into rows of unspecified contents;
// every byte of them is written.
void ReadRows(const Reader& in, const Header& h, uint8_t* pixels, uint64_t stride)
{
    const uint64_t width = static_cast<uint64_t>(h.width), height = static_cast<uint64_t>(h.height);
    const uint64_t fileStride = bmp::RowStride(width, h.bits);
    const uint64_t rowBytes = (width * static_cast<uint64_t>(h.bits) + 7) / 8;
    const uint8_t* data = in.At(h.dataOffset, RowsBytes(h));
    const unsigned tailBits = static_cast<unsigned>((width * static_cast<uint64_t>(h.bits)) % 8);
    for (uint64_t r = 0; r < height; ++r) {
        const uint8_t* from = data + r * fileStride;
        uint8_t* to = pixels + (h.topDown ? r : height - 1 - r) * stride;
        if (h.bits == 2) {
            std::memset(to, 0, static_cast<size_t>(stride));
            for (uint64_t x = 0; x < width; ++x) {
                unsigned v = (from[x >> 2] >> (6 - 2 * (x & 3))) & 3u;
                to[x >> 1] = static_cast<uint8_t>(to[x >> 1] | ((x & 1) ? v : (v << 4)));
            }
            continue;
        }
        std::memcpy(to, from, static_cast<size_t>(rowBytes));
        if (tailBits)   // bits past the last pixel are not pixels; keep them clear
            to[rowBytes - 1] = static_cast<uint8_t>(to[rowBytes - 1] & (0xFFu << (8 - tailBits)));
        std::memset(to + rowBytes, 0, static_cast<size_t>(stride - rowBytes));
    }
}

// Run-length encoded pixels (RLE8, RLE4 and OS/2's RLE24). Pixels the stream skips keep the
// colour the rows were filled with. A stream that ends early leaves the rest skipped; runs or
// moves that leave the picture make the file invalid.
class RleDecoder {
public:
    RleDecoder(const Reader& in, const Header& h, uint8_t* pixels, uint64_t stride)
        : in_(in), pos_(h.dataOffset), bits_(h.bits), width_(h.width), height_(h.height), pixels_(pixels),
          stride_(stride)
    {
        // An odd-width RLE4 row may end its last byte with a padding pixel.
        rowLimit_ = bits_ == 4 ? (width_ + 1) / 2 * 2 : width_;
    }

    void Run()
    {
        while (in_.Has(pos_, 2)) {
            const uint8_t* p = in_.At(pos_, 2);
            pos_ += 2;
            unsigned count = p[0], code = p[1];
            if (count > 0) {
                Repeat(count, code);
            } else if (code == 0) {   // end of line
                x_ = 0;
                ++y_;
            } else if (code == 1) {   // end of bitmap
                return;
            } else if (code == 2) {   // move right dx and up dy
                if (!in_.Has(pos_, 2))
                    return;
                const uint8_t* d = in_.At(pos_, 2);
                pos_ += 2;
                x_ += d[0];
                y_ += d[1];
                if (x_ > width_ || y_ > height_)
                    Invalid();
            } else if (!Literal(code)) {
                return;
            }
        }
    }

private:
    void CheckRun(unsigned count) const
    {
        if (y_ >= height_ || x_ + count > rowLimit_)
            Invalid();
    }

    uint8_t* Row() const { return pixels_ + static_cast<uint64_t>(height_ - 1 - y_) * stride_; }

    void Put(uint8_t* row, int64_t x, unsigned value)
    {
        if (x >= width_)
            return;
        if (bits_ == 4)
            row[x >> 1] = static_cast<uint8_t>((x & 1) ? ((row[x >> 1] & 0xF0u) | value) : ((row[x >> 1] & 0x0Fu) | (value << 4)));
        else
            row[x] = static_cast<uint8_t>(value);
    }

    void Repeat(unsigned count, unsigned code)
    {
        if (bits_ == 24) {
            // The pixel's other two bytes follow the count and the first byte.
            if (!in_.Has(pos_, 2)) {
                pos_ = in_.Size();
                return;
            }
            const uint8_t* rest = in_.At(pos_, 2);
            pos_ += 2;
            CheckRun(count);
            uint8_t* row = Row();
            for (unsigned i = 0; i < count; ++i, ++x_) {
                uint8_t* px = row + 3 * x_;
                px[0] = static_cast<uint8_t>(code);
                px[1] = rest[0];
                px[2] = rest[1];
            }
            return;
        }
        CheckRun(count);
        uint8_t* row = Row();
        for (unsigned i = 0; i < count; ++i, ++x_)
            Put(row, x_, bits_ == 4 ? ((i & 1) ? (code & 0x0Fu) : (code >> 4)) : code);
    }

    // Absolute mode: `count` pixels follow as they are, padded to a 16-bit boundary.
    bool Literal(unsigned count)
    {
        uint64_t bytes = bits_ == 4 ? (count + 1) / 2 : uint64_t(count) * (bits_ / 8);
        uint64_t padded = (bytes + 1) / 2 * 2;
        if (!in_.Has(pos_, bytes))
            return false;   // cut short: the rest stays skipped
        const uint8_t* src = in_.At(pos_, bytes);
        pos_ += std::min<uint64_t>(padded, in_.Size() - pos_);
        CheckRun(count);
        uint8_t* row = Row();
        for (unsigned i = 0; i < count; ++i, ++x_) {
            if (bits_ == 24) {
                std::memcpy(row + 3 * x_, src + 3 * i, 3);
            } else {
                unsigned v = bits_ == 4 ? ((i & 1) ? (src[i >> 1] & 0x0Fu) : (src[i >> 1] >> 4)) : src[i];
                Put(row, x_, v);
            }
        }
        return true;
    }

    const Reader& in_;
    uint64_t pos_;
    int bits_;
    int64_t width_, height_;
    int64_t rowLimit_ = 0;
    uint8_t* pixels_;
    uint64_t stride_;
    int64_t x_ = 0, y_ = 0;   // y counts rows from the bottom
};

// Bytes and bits past a row's last pixel hold nothing; clearing them makes a saved file depend
// on the pixels alone.
void ClearRowPadding(uint8_t* pixels, uint64_t width, int bits, uint64_t stride, uint64_t height)
{
    const uint64_t usedBits = width * static_cast<uint64_t>(bits);
    const uint64_t fullBytes = usedBits / 8;
    const unsigned tailBits = static_cast<unsigned>(usedBits % 8);
    for (uint64_t y = 0; y < height; ++y) {
        uint8_t* row = pixels + y * stride;
        uint64_t from = fullBytes;
        if (tailBits) {
            row[fullBytes] = static_cast<uint8_t>(row[fullBytes] & (0xFFu << (8 - tailBits)));
            ++from;
        }
        std::memset(row + from, 0, static_cast<size_t>(stride - from));
    }
}

bool IsRle(const Header& h)
{
    return h.compression == kRle8 || h.compression == kRle4 || (h.os2 && h.compression == kOs2Rle24);
}

}  // namespace

Bitmap BmpCodec::Prepare(const Reader& in, Header& h, uint64_t maxBytes)
{
    h = ReadHeader(in);
    PixelFormat format = FormatOf(h);
    int bits = format == PixelFormat::pfCustom ? h.bits : PixelFormatBits(format);
    uint64_t stride = bmp::RowStride(static_cast<uint64_t>(h.width), bits);
    if (stride * static_cast<uint64_t>(h.height) > std::min(maxBytes, Bitmap::kMaxBytes))
        Invalid();
    // A page may not claim more pixels than its bytes can describe: uncompressed rows must all
    // be there, and a run-length stream makes at most 255 pixels from each run code (2 bytes, 4
    // in RLE24). A tiny file claiming a huge page is refused before its pixels are allocated.
    const uint64_t pixelBytes = in.Size() - h.dataOffset;
    const uint64_t claimed = static_cast<uint64_t>(h.width) * static_cast<uint64_t>(h.height);
    if (IsRle(h)) {
        const uint64_t codeBytes = h.bits == 24 ? 4 : 2;
        if (claimed > (pixelBytes + codeBytes - 1) / codeBytes * 255)
            Invalid();
    } else if (claimed != 0 && !in.Has(h.dataOffset, RowsBytes(h))) {
        Invalid();
    }

    Bitmap b;
    if (bmp::PaletteSize(format) != 0)
        b.palette_ = ReadPalette(in, h, format);
    if (format == PixelFormat::pfCustom) {
        b.customBits_ = h.bits;
        b.customMasks_ = h.masks;
    }
    b.format_ = format;
    b.width_ = static_cast<int>(h.width);
    b.height_ = static_cast<int>(h.height);
    b.stride_ = static_cast<ptrdiff_t>(stride);
    return b;
}

uint8_t* BmpCodec::AllocateRows(Bitmap& b)
{
    b.pixels_.ResizeForOverwrite(static_cast<size_t>(static_cast<uint64_t>(b.stride_) * static_cast<uint64_t>(b.height_)));
    return b.pixels_.Data();
}

Bitmap BmpCodec::Decode(const uint8_t* data, size_t size, uint64_t maxBytes)
{
    Reader in(data, size);
    Header h;
    Bitmap b = Prepare(in, h, maxBytes);
    if (b.Empty())
        return b;

    const uint64_t stride = static_cast<uint64_t>(b.stride_);
    if (!IsRle(h)) {
        ReadRows(in, h, AllocateRows(b), stride);
        return b;
    }

    // Skipped pixels are black: in palette bitmaps the entry nearest to black (a padded entry
    // when the file's palette does not fill the format's).
    uint8_t fill = 0;
    if (b.format_ != PixelFormat::pf24bit) {
        uint8_t index = bmp::PaletteMatcher(b.palette_).Nearest(RGBQuad{});
        fill = static_cast<uint8_t>(b.format_ == PixelFormat::pf4bit ? (index << 4) | index : index);
    }
    uint8_t* pixels = AllocateRows(b);
    std::memset(pixels, fill, b.pixels_.Size());
    RleDecoder(in, h, pixels, stride).Run();
    ClearRowPadding(pixels, static_cast<uint64_t>(h.width), b.BitsPerPixel(), stride, static_cast<uint64_t>(h.height));
    return b;
}

namespace {

// Reads consecutive bytes of the file from `offset` into the segments, in order. False when the
// file ends first.
bool ReadSegments(int fd, uint64_t offset, std::vector<iovec>& segments, const std::string& path)
{
    iovec* next = segments.data();
    size_t left = segments.size();
    while (left > 0) {
        ssize_t n = ::preadv(fd, next, static_cast<int>(std::min<size_t>(left, IOV_MAX)), static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw EFOpenError(CannotOpenFileMessage(path));
        if (n == 0)
            return false;   // the file shrank while being read
        offset += static_cast<uint64_t>(n);
        size_t done = static_cast<size_t>(n);
        while (left > 0 && done >= next->iov_len) {
            done -= next->iov_len;
            ++next;
            --left;
        }
        if (done) {
            next->iov_base = static_cast<uint8_t*>(next->iov_base) + done;
            next->iov_len -= done;
        }
    }
    return true;
}

// The first `size` bytes of the file (fewer if it shrank while being read).
std::vector<uint8_t> ReadPrefix(int fd, size_t size, const std::string& path)
{
    std::vector<uint8_t> data(size);
    std::vector<iovec> whole{iovec{data.data(), data.size()}};
    if (!ReadSegments(fd, 0, whole, path))
        data.resize(static_cast<size_t>(static_cast<uint8_t*>(whole[0].iov_base) - data.data()));
    return data;
}

}  // namespace

Bitmap BmpCodec::DecodeFile(int fd, uint64_t size, const std::string& path, uint64_t maxBytes, PixelBuffer* spare)
{
    // Headers, masks and palette (at most 256 entries right after the headers) lie within the
    // first 1.2 KB of any file the decoder accepts. Compressed and 2-bit pixels, which are not
    // copied row for row, are decoded from the whole file in memory.
    constexpr size_t kHeadBytes = 4096;
    const std::vector<uint8_t> head = ReadPrefix(fd, static_cast<size_t>(std::min<uint64_t>(size, kHeadBytes)), path);
    if (head.size() < std::min<uint64_t>(size, kHeadBytes))
        size = head.size();   // shrank: what is there is all there is
    try {
        Reader in(head.data(), head.size(), size);
        Header h;
        Bitmap b = Prepare(in, h, maxBytes);
        if (b.Empty())
            return b;
        if (!IsRle(h) && h.bits != 2) {
            const uint64_t stride = static_cast<uint64_t>(b.stride_);   // the file's stride too
            const uint64_t height = static_cast<uint64_t>(h.height);
            const uint64_t bytes = RowsBytes(h);
            if (!in.Has(h.dataOffset, bytes))
                Invalid();
            if (spare)
                b.pixels_.Swap(*spare);
            uint8_t* pixels = AllocateRows(b);
            // Straight into place; a bottom-up file's rows land in reverse order.
            std::vector<iovec> rows;
            if (h.topDown) {
                rows.push_back(iovec{pixels, static_cast<size_t>(bytes)});
            } else {
                rows.reserve(static_cast<size_t>(height));
                for (uint64_t r = 0; r < height; ++r)
                    rows.push_back(iovec{pixels + (height - 1 - r) * stride,
                                         static_cast<size_t>(r + 1 < height ? stride : bytes - r * stride)});
            }
            if (!ReadSegments(fd, h.dataOffset, rows, path))
                Invalid();
            ClearRowPadding(pixels, static_cast<uint64_t>(h.width), h.bits, stride, height);
            return b;
        }
    } catch (const NotInMemory&) {
    }
    const std::vector<uint8_t> data = ReadPrefix(fd, static_cast<size_t>(size), path);
    return Decode(data.data(), data.size(), maxBytes);
}

namespace {

void Put16(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int k = 0; k < 4; ++k)
        out.push_back(static_cast<uint8_t>(v >> (8 * k)));
}

}  // namespace

std::vector<uint8_t> BmpCodec::Encode(const Bitmap& bitmap)
{
    const PixelFormat format = bitmap.GetPixelFormat();
    const int bits = bitmap.BitsPerPixel();
    const bool custom = format == PixelFormat::pfCustom;
    const BitMasks masks = custom ? bitmap.CustomMasks()
        : format == PixelFormat::pf16bit ? BitMasks{0xF800, 0x07E0, 0x001F, 0}
                                         : BitMasks{};
    const bool fields = custom || format == PixelFormat::pf16bit;
    // A custom layout with an alpha channel needs the V4 header to carry its alpha mask.
    const uint32_t headerSize = custom && masks.Alpha != 0 ? 108 : 40;
    const uint32_t maskBytes = fields && headerSize == 40 ? 12 : 0;
    const std::vector<RGBQuad>& palette = bitmap.Palette();
    const uint32_t paletteBytes = static_cast<uint32_t>(palette.size() * 4);
    const uint64_t stride = bmp::RowStride(static_cast<uint64_t>(bitmap.Width()), bits);
    const uint64_t imageBytes = stride * static_cast<uint64_t>(bitmap.Height());
    const uint32_t offset = kFileHeaderSize + headerSize + maskBytes + paletteBytes;

    std::vector<uint8_t> out;
    out.reserve(static_cast<size_t>(offset + imageBytes));
    out.push_back('B');
    out.push_back('M');
    Put32(out, static_cast<uint32_t>(offset + imageBytes));
    Put32(out, 0);
    Put32(out, offset);

    Put32(out, headerSize);
    Put32(out, static_cast<uint32_t>(bitmap.Width()));
    Put32(out, static_cast<uint32_t>(bitmap.Height()));
    Put16(out, 1);
    Put16(out, static_cast<uint32_t>(bits));
    Put32(out, fields ? kBitFields : kRgb);
    Put32(out, static_cast<uint32_t>(imageBytes));
    Put32(out, 2835);   // 72 dots per inch
    Put32(out, 2835);
    Put32(out, static_cast<uint32_t>(palette.size()));
    Put32(out, 0);
    if (headerSize == 108) {
        Put32(out, masks.Red);
        Put32(out, masks.Green);
        Put32(out, masks.Blue);
        Put32(out, masks.Alpha);
        Put32(out, 0x73524742);   // 'sRGB' colour space
        out.insert(out.end(), 36 + 12, 0);   // end points and gammas, unused with sRGB
    } else if (maskBytes) {
        Put32(out, masks.Red);
        Put32(out, masks.Green);
        Put32(out, masks.Blue);
    }
    for (const RGBQuad& c : palette) {
        out.push_back(c.Blue);
        out.push_back(c.Green);
        out.push_back(c.Red);
        out.push_back(0);
    }
    for (int y = bitmap.Empty() ? -1 : bitmap.Height() - 1; y >= 0; --y) {
        const uint8_t* row = bitmap.ScanLine(y);
        out.insert(out.end(), row, row + stride);
    }
    return out;
}

void Bitmap::LoadFromMemory(const uint8_t* data, size_t size)
{
    Bitmap loaded = BmpCodec::Decode(data, size);
    *this = std::move(loaded);
}

std::vector<uint8_t> Bitmap::SaveToMemory() const { return BmpCodec::Encode(*this); }

namespace {

// Closes the descriptor on every path.
struct FileDescriptor {
    int fd;
    ~FileDescriptor() { ::close(fd); }
};

}  // namespace

Bitmap BmpCodec::LoadFile(const std::string& path, uint64_t maxBytes, PixelBuffer* spare)
{
    // O_NONBLOCK: opening a FIFO or a device named like a page returns at once instead of
    // waiting for a writer; it is then refused as not a regular file.
    FileDescriptor file{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)};
    if (file.fd < 0)
        throw EFOpenError(CannotOpenFileMessage(path));
    struct stat st {};
    if (::fstat(file.fd, &st) != 0 || !S_ISREG(st.st_mode))
        throw EFOpenError(CannotOpenFileMessage(path));
    // A file larger than any page the decoder accepts is refused unread.
    if (static_cast<uint64_t>(st.st_size) > Bitmap::MaxFileBytes(maxBytes))
        Invalid();
    return DecodeFile(file.fd, static_cast<uint64_t>(st.st_size), path, maxBytes, spare);
}

void Bitmap::LoadFromFile(const std::string& path, LoadScratch& scratch)
{
    Bitmap loaded = BmpCodec::LoadFile(path, kMaxBytes, &scratch.spare_);
    PixelBuffer previous;
    previous.Swap(pixels_);
    *this = std::move(loaded);
    scratch.spare_.Swap(previous);
}

void Bitmap::LoadFromFile(const std::string& path)
{
    LoadScratch scratch;
    LoadFromFile(path, scratch);
}

void Bitmap::SaveToFile(const std::string& path) const
{
    // Through a fresh file renamed into place: a failed save (a full disk) leaves the old file
    // whole, and a link at the path is replaced rather than written through.
    const std::vector<uint8_t> bytes = SaveToMemory();
    if (!ReplaceFileContents(path, bytes.data(), bytes.size()))
        throw EWriteError(UnableToWriteMessage(path));
}
