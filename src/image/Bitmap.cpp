/*
 * Keeps an image in memory and changes its size, pixel format and palette. A reference-counted
 * buffer holds the bytes and is shared between copies until one of them asks for writable access;
 * the bitmap adds the size, format, stride and palette that give those bytes meaning, so these
 * must change together. Resizing and converting first check the limits, then prepare the new
 * storage, and update the fields last, so an exception on the way leaves the old image intact.
 * Changes also raise a generation number, by which a painter notices that its cached copy is
 * stale.
 */
#include "image/Bitmap.h"

#include "image/BmpPixels.h"
#include "image/Exception.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <stdexcept>
#include <utility>

int DeviceColorDepth() { return 32; }

// Gives storage bits, not colour bits, so pf15bit counts as 16. A custom format has no fixed depth
// and yields 0; callers that accept it use the bitmap's own customBits_ instead.
int PixelFormatBits(PixelFormat format)
{
    switch (format) {
    case PixelFormat::pfDevice: return DeviceColorDepth();
    case PixelFormat::pf1bit: return 1;
    case PixelFormat::pf4bit: return 4;
    case PixelFormat::pf8bit: return 8;
    case PixelFormat::pf15bit: return 16;
    case PixelFormat::pf16bit: return 16;
    case PixelFormat::pf24bit: return 24;
    case PixelFormat::pf32bit: return 32;
    case PixelFormat::pfCustom: return 0;
    }
    return 0;
}

namespace {

// The layout keeps a pointer to the palette, not a copy, so the vector passed in must outlive the
// layout and stay unchanged while it is in use.
bmp::RowLayout LayoutOf(PixelFormat format, int customBits, const BitMasks& masks,
                        const std::vector<RGBQuad>& palette)
{
    bmp::RowLayout layout;
    layout.format = format;
    layout.customBits = customBits;
    layout.masks = masks;
    layout.palette = &palette;
    return layout;
}

// Refuses a page too large to hold before anything is allocated.
uint64_t CheckedStride(int width, int height, int bits)
{
    // Checking the sides first keeps the 64-bit product below from overflowing. At 30000 x 30000,
    // 8 bits a pixel need 900,000,000 bytes and pass, while 32 bits need 3,600,000,000 and exceed
    // the 1 GiB limit. Callers clamp negative sizes beforehand, as the cast would turn them into
    // huge numbers.
    if (width > Bitmap::kMaxSide || height > Bitmap::kMaxSide)
        throw EInvalidGraphic(kBitmapNotValidMessage);
    uint64_t stride = bmp::RowStride(static_cast<uint64_t>(width), bits);
    if (stride * static_cast<uint64_t>(height) > Bitmap::kMaxBytes)
        throw EInvalidGraphic(kBitmapNotValidMessage);
    return stride;
}

// Clears the bytes of each row past its last pixel byte.
void ClearPadding(uint8_t* pixels, int width, int height, int bits, uint64_t stride)
{
    // Rounded up to whole bytes: 10 pixels of 1 bit use 2 bytes of a 4-byte row, so 2 bytes are
    // cleared. Spare bits inside the last used byte are not touched.
    const uint64_t used = (static_cast<uint64_t>(width) * static_cast<uint64_t>(bits) + 7) / 8;
    if (used >= stride)
        return;
    for (int y = 0; y < height; ++y)
        std::memset(pixels + static_cast<uint64_t>(y) * stride + used, 0, static_cast<size_t>(stride - used));
}

}  // namespace

PixelBuffer::PixelBuffer(PixelBuffer&& other) noexcept
    : data_(std::move(other.data_)), size_(other.size_), capacity_(other.capacity_)
{
    // Moving the pointer does not reset the plain numbers, and a stale size would make the emptied
    // buffer claim bytes it no longer has.
    other.size_ = other.capacity_ = 0;
}

PixelBuffer& PixelBuffer::operator=(PixelBuffer&& other) noexcept
{
    if (this != &other) {
        data_ = std::move(other.data_);
        size_ = other.size_;
        capacity_ = other.capacity_;
        other.size_ = other.capacity_ = 0;
    }
    return *this;
}

void PixelBuffer::ResizeForOverwrite(size_t size)
{
    // Shared storage is replaced even when it is large enough, because the caller will write over
    // bytes that another buffer still reads. Unshared storage survives shrinking: with 4000 bytes
    // held, a request for 3000 changes the size and leaves the capacity at 4000.
    if (size > capacity_ || Shared()) {
        // new[] of a scalar type leaves the bytes uninitialised; the old storage goes only once
        // the new one is there.
        data_.reset(new uint8_t[size]);
        capacity_ = size;
    }
    size_ = size;
}

bool PixelBuffer::Shared() const
{
    // Covers two cases at once: no storage gives false, more than one owner gives true. A count of
    // one cannot rise meanwhile, since a new owner could come only from copying this object, which
    // belongs to one thread.
    if (!data_ || data_.use_count() > 1)
        return static_cast<bool>(data_);
    // The last other owner let go on another thread: whatever it read is done before this one
    // writes.
    std::atomic_thread_fence(std::memory_order_acquire);
    return false;
}

uint8_t* PixelBuffer::Data()
{
    // Separates this buffer from its copies before handing out a writable pointer. Only size_
    // bytes are copied, so spare capacity is lost, and pointers obtained earlier still refer to
    // the old storage.
    if (Shared()) {
        std::shared_ptr<uint8_t[]> own(new uint8_t[size_]);
        std::memcpy(own.get(), data_.get(), size_);
        data_ = std::move(own);
        capacity_ = size_;
    }
    return data_.get();
}

void PixelBuffer::Clear() noexcept
{
    // Drops this buffer's share; the bytes live on while a copy still holds them.
    data_.reset();
    size_ = capacity_ = 0;
}

void PixelBuffer::Swap(PixelBuffer& other) noexcept
{
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
    std::swap(capacity_, other.capacity_);
}

Bitmap::Bitmap() = default;
// Shares the pixel storage and takes over the source's generation number, whereas assignment moves
// past the numbers of both bitmaps.
Bitmap::Bitmap(const Bitmap& other) = default;
Bitmap& Bitmap::operator=(const Bitmap& other)
{
    if (this != &other)
        Assign(other);
    return *this;
}

// What a moved-from bitmap is: empty, of the device format, and changed.
void Bitmap::BecomeEmpty() noexcept
{
    width_ = height_ = 0;
    format_ = PixelFormat::pfDevice;
    stride_ = 0;
    pixels_.Clear();
    palette_.clear();
    customBits_ = 0;
    customMasks_ = BitMasks{};
    ++generation_;
}

Bitmap::Bitmap(Bitmap&& other) noexcept
    : width_(other.width_), height_(other.height_), format_(other.format_), stride_(other.stride_),
      pixels_(std::move(other.pixels_)), palette_(std::move(other.palette_)), customBits_(other.customBits_),
      customMasks_(other.customMasks_), generation_(other.generation_)
{
    // Must come last, as the initialisers above still read the other bitmap's fields.
    other.BecomeEmpty();
}

Bitmap& Bitmap::operator=(Bitmap&& other) noexcept
{
    if (this == &other)
        return *this;
    // One more than the larger number, so it differs from whatever a painter remembered for either
    // bitmap: 7 and 3 give 8.
    uint64_t generation = std::max(generation_, other.generation_) + 1;
    width_ = other.width_;
    height_ = other.height_;
    format_ = other.format_;
    stride_ = other.stride_;
    pixels_ = std::move(other.pixels_);
    palette_ = std::move(other.palette_);
    customBits_ = other.customBits_;
    customMasks_ = other.customMasks_;
    generation_ = generation;
    other.BecomeEmpty();
    return *this;
}

Bitmap::~Bitmap() = default;

int Bitmap::BitsPerPixel() const
{
    return format_ == PixelFormat::pfCustom ? customBits_ : PixelFormatBits(format_);
}

// Setting one side of an empty bitmap is remembered though no pixels exist yet: width 100 makes it
// 100 x 0, and the height set next allocates the rows.
void Bitmap::SetWidth(int width) { SetSize(width, height_); }
void Bitmap::SetHeight(int height) { SetSize(width_, height); }

void Bitmap::SetSize(int width, int height)
{
    width = std::max(width, 0);
    height = std::max(height, 0);
    // Compared after clamping; an unchanged size leaves the generation alone, so cached copies
    // stay valid.
    if (width == width_ && height == height_)
        return;
    Reallocate(width, height, format_, true);
}

void Bitmap::Reallocate(int width, int height, PixelFormat format, bool keepPixels)
{
    int bits = format == PixelFormat::pfCustom ? customBits_ : PixelFormatBits(format);
    uint64_t stride = CheckedStride(width, height, bits);
    // A separate buffer is needed because a new width can change the stride, and the old rows must
    // stay readable until they are copied.
    PixelBuffer pixels;
    pixels.ResizeForOverwrite(static_cast<size_t>(stride * static_cast<uint64_t>(height)));

    // New pixels are white: encode one white row and use it as the template of every row (its
    // padding is clear, so every byte of the new storage is written).
    if (width > 0 && height > 0) {
        std::vector<RGBQuad> white(static_cast<size_t>(width));
        for (auto& c : white)
            c.Red = c.Green = c.Blue = 255;
        std::vector<uint8_t> whiteRow(static_cast<size_t>(stride), 0);
        bmp::PaletteMatcher matcher(palette_);
        bmp::EncodeRow(white.data(), width, LayoutOf(format, customBits_, customMasks_, palette_), &matcher,
                       whiteRow.data());
        for (int y = 0; y < height; ++y)
            std::memcpy(pixels.Data() + static_cast<size_t>(y) * stride, whiteRow.data(), stride);
    }

    // The old bytes are copied undecoded, which is right only while both buffers use the same
    // format.
    if (keepPixels && format == format_ && !pixels_.IsEmpty()) {
        int keepRows = std::min(height, height_);
        // Widening a 1-bit row from 13 to 20 pixels keeps 13 bits: 1 whole byte and 5 remaining
        // bits, for which the mask is 0xF8. The low 3 bits of the second byte stay as the white
        // row set them.
        uint64_t keepBits = static_cast<uint64_t>(std::min(width, width_)) * static_cast<uint64_t>(bits);
        size_t wholeBytes = static_cast<size_t>(keepBits / 8);
        unsigned restBits = static_cast<unsigned>(keepBits % 8);
        for (int y = 0; y < keepRows; ++y) {
            uint8_t* to = pixels.Data() + static_cast<size_t>(y) * stride;
            // The const access reads the old storage in place; the writable one would first
            // duplicate it if a copy of this bitmap shares it.
            const uint8_t* from = std::as_const(pixels_).Data() + static_cast<size_t>(y) * static_cast<size_t>(stride_);
            if (wholeBytes)
                std::memcpy(to, from, wholeBytes);
            if (restBits) {
                // Sub-byte pixels: the kept ones are the high bits of the last byte.
                uint8_t highMask = static_cast<uint8_t>(0xFFu << (8 - restBits));
                to[wholeBytes] = static_cast<uint8_t>((from[wholeBytes] & highMask) | (to[wholeBytes] & ~highMask));
            }
        }
    }

    // Nothing from here on can throw, so size, stride and pixels change as one.
    pixels_ = std::move(pixels);
    width_ = width;
    height_ = height;
    format_ = format;
    stride_ = static_cast<ptrdiff_t>(stride);
    ++generation_;
}

void Bitmap::SetSizeForOverwrite(int width, int height, PixelFormat format)
{
    // Custom masks cannot be passed in, so the format is accepted only when the bitmap already has
    // them.
    if (format == PixelFormat::pfCustom && format_ != PixelFormat::pfCustom)
        throw EInvalidGraphic(kBitmapNotValidMessage);
    width = std::max(width, 0);
    height = std::max(height, 0);
    const int bits = format == PixelFormat::pfCustom ? customBits_ : PixelFormatBits(format);
    const uint64_t stride = CheckedStride(width, height, bits);

    std::vector<RGBQuad> palette;
    const bool keepPalette = format == format_;
    // Built before any member changes, so a failure here or in the allocation below leaves the
    // bitmap as it was.
    if (!keepPalette && bmp::PaletteSize(format) != 0)
        palette = bmp::StandardPalette(format);
    pixels_.ResizeForOverwrite(static_cast<size_t>(stride * static_cast<uint64_t>(height)));

    if (!keepPalette) {
        palette_ = std::move(palette);
        customBits_ = 0;
        customMasks_ = BitMasks{};
    }
    width_ = width;
    height_ = height;
    format_ = format;
    stride_ = static_cast<ptrdiff_t>(stride);
    ClearPadding(pixels_.Data(), width, height, bits, stride);
    ++generation_;
}

void Bitmap::SetPixelFormat(PixelFormat format)
{
    if (format == PixelFormat::pfCustom)
        throw EInvalidGraphic(kBitmapNotValidMessage);
    if (format == format_)
        return;

    int bits = PixelFormatBits(format);
    uint64_t stride = CheckedStride(width_, height_, bits);

    // A palette that fits the new format is kept, so a smaller palette format widens losslessly.
    std::vector<RGBQuad> palette;
    size_t paletteSize = static_cast<size_t>(bmp::PaletteSize(format));
    if (paletteSize != 0) {
        // Going from 1 to 4 bits keeps the 2 colours and adds 14 black entries. Going from 8 to 4
        // bits cannot keep 256 colours in 16 entries, so the standard palette is used.
        if (!palette_.empty() && palette_.size() <= paletteSize) {
            palette = palette_;
            palette.resize(paletteSize);
        } else {
            palette = bmp::StandardPalette(format);
        }
    }

    PixelBuffer pixels;
    pixels.ResizeForOverwrite(static_cast<size_t>(stride * static_cast<uint64_t>(height_)));
    if (!Empty()) {
        bmp::RowLayout from = LayoutOf(format_, customBits_, customMasks_, palette_);
        bmp::RowLayout to = LayoutOf(format, 0, BitMasks{}, palette);
        // Must stay the same test as the palette choice above: old indices are valid only if the
        // old palette was carried over.
        bool sameIndices = paletteSize != 0 && !palette_.empty() && palette_.size() <= paletteSize;
        std::vector<RGBQuad> colours(static_cast<size_t>(width_));
        bmp::PaletteMatcher matcher(palette);
        for (int y = 0; y < height_; ++y) {
            const uint8_t* src = std::as_const(pixels_).Data() + static_cast<size_t>(y) * static_cast<size_t>(stride_);
            uint8_t* dst = pixels.Data() + static_cast<size_t>(y) * stride;
            // Cleared row by row while it is in the cache: the index path ORs into it, and neither
            // path writes the padding.
            std::memset(dst, 0, static_cast<size_t>(stride));
            if (sameIndices) {
                // Widening a palette format keeps each pixel's index.
                for (int x = 0; x < width_; ++x) {
                    // Pixel 10 of a 1-bit row is in byte 1, shifted down by 5; written as 4 bits
                    // it goes to the high half of byte 5.
                    unsigned index = format_ == PixelFormat::pf1bit ? (src[x >> 3] >> (7 - (x & 7))) & 1u
                        : format_ == PixelFormat::pf4bit ? ((x & 1) ? (src[x >> 1] & 0x0Fu) : (src[x >> 1] >> 4))
                                                         : src[x];
                    if (format == PixelFormat::pf4bit)
                        dst[x >> 1] = static_cast<uint8_t>(dst[x >> 1] | ((x & 1) ? index : (index << 4)));
                    else if (format == PixelFormat::pf8bit)
                        dst[x] = static_cast<uint8_t>(index);
                    else
                        dst[x >> 3] = static_cast<uint8_t>(dst[x >> 3] | (index << (7 - (x & 7))));
                }
            } else {
                // Other conversions pass through a row of full colours, so any source layout can
                // meet any target without a routine per pair.
                bmp::DecodeRow(src, width_, from, colours.data());
                bmp::EncodeRow(colours.data(), width_, to, &matcher, dst);
            }
        }
    }

    // The old palette is replaced only now, because the source layout pointed to it during the
    // conversion.
    pixels_ = std::move(pixels);
    palette_ = std::move(palette);
    format_ = format;
    stride_ = static_cast<ptrdiff_t>(stride);
    customBits_ = 0;
    customMasks_ = BitMasks{};
    ++generation_;
}

uint8_t* Bitmap::ScanLine(int y)
{
    if (y < 0 || y >= height_ || width_ == 0)
        throw std::out_of_range("Scan line index out of range");
    // Asking for a writable row counts as a change even if nothing is written, so readers should
    // use the const overload. Fetch the pointer again after copying the bitmap: an older one would
    // write into storage the copy now shares.
    ++generation_;
    return pixels_.Data() + static_cast<size_t>(y) * static_cast<size_t>(stride_);
}

const uint8_t* Bitmap::ScanLine(int y) const
{
    if (y < 0 || y >= height_ || width_ == 0)
        throw std::out_of_range("Scan line index out of range");
    return pixels_.Data() + static_cast<size_t>(y) * static_cast<size_t>(stride_);
}

void Bitmap::SetPalette(const std::vector<RGBQuad>& palette)
{
    size_t size = static_cast<size_t>(bmp::PaletteSize(format_));
    if (size == 0)
        return;   // only palette formats have a palette
    palette_ = palette;
    // Extra colours are cut and missing ones become black: 3 entries given to a 4-bit bitmap are
    // followed by 13 black ones. Pixel indices are not remapped, so the picture changes colour.
    palette_.resize(size);
    ++generation_;
}

void Bitmap::Assign(const Bitmap& source)
{
    if (this == &source)
        return;
    width_ = source.width_;
    height_ = source.height_;
    format_ = source.format_;
    stride_ = source.stride_;
    pixels_ = source.pixels_;
    palette_ = source.palette_;
    customBits_ = source.customBits_;
    customMasks_ = source.customMasks_;
    generation_ = std::max(generation_, source.generation_) + 1;
}

void Bitmap::Swap(Bitmap& other) noexcept
{
    if (this == &other)
        return;
    // Both bitmaps get the same new number, above either old one: 5 and 9 become 10, so painters
    // of both redraw.
    const uint64_t generation = std::max(generation_, other.generation_) + 1;
    std::swap(width_, other.width_);
    std::swap(height_, other.height_);
    std::swap(format_, other.format_);
    std::swap(stride_, other.stride_);
    pixels_.Swap(other.pixels_);
    palette_.swap(other.palette_);
    std::swap(customBits_, other.customBits_);
    std::swap(customMasks_, other.customMasks_);
    generation_ = other.generation_ = generation;
}

RGBQuad Bitmap::PixelColor(int x, int y) const
{
    // The column is checked here because decoding would read past the row; ScanLine checks the row
    // number. Being const, this call neither separates shared storage nor raises the generation.
    if (x < 0 || x >= width_)
        throw std::out_of_range("Pixel index out of range");
    return bmp::DecodePixel(ScanLine(y), x, LayoutOf(format_, customBits_, customMasks_, palette_));
}
