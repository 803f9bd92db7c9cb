#pragma once
// A device-independent bitmap in memory with the pixel formats a page can come in, and its BMP codec.
//
// Rows are kept top row first, each padded to a multiple of 4 bytes as in a BMP file, so
// ScanLine(y) is the top row for y = 0 and ScanLine(1) - ScanLine(0) is the row stride.
// Pixel layouts in memory (as in BMP files):
//   pf1bit, pf4bit, pf8bit : palette indices, most significant bits first within a byte
//   pf15bit                : little-endian 16-bit words x RRRRR GGGGG BBBBB
//   pf16bit                : little-endian 16-bit words RRRRR GGGGGG BBBBB
//   pf24bit                : bytes B, G, R
//   pf32bit, pfDevice      : bytes B, G, R, X (the device is 32 bits deep on this platform)
//   pfCustom               : CustomBitCount() bits per pixel (16 or 32) described by CustomMasks()
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

enum class PixelFormat { pfDevice, pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit, pfCustom };

struct RGBQuad {
    uint8_t Blue = 0, Green = 0, Red = 0, Reserved = 0;
    bool operator==(const RGBQuad& o) const
    {
        return Blue == o.Blue && Green == o.Green && Red == o.Red && Reserved == o.Reserved;
    }
};

struct BitMasks {
    uint32_t Red = 0, Green = 0, Blue = 0, Alpha = 0;
};

// Colour depth of the display device, as the device context reports it (bits per pixel).
int DeviceColorDepth();

// Bits per pixel of a format (pfDevice gives the device depth, pfCustom 0).
int PixelFormatBits(PixelFormat format);

// Pixel bytes of a bitmap. A new allocation is left uninitialised: whoever allocates writes every
// byte (or clears what it does not write), since zero-filling a page's fresh memory costs more than
// loading or turning the page.
//
// Copies share one storage until one of them is written: the writing access (Data()) first gives
// that copy storage of its own, so a prepared page can be shown and kept at once without copying
// its bytes. A shared storage is only ever read, by any number of threads; each PixelBuffer object
// itself belongs to one thread at a time.
class PixelBuffer {
public:
    PixelBuffer() = default;
    PixelBuffer(const PixelBuffer& other) = default;
    PixelBuffer& operator=(const PixelBuffer& other) = default;
    PixelBuffer(PixelBuffer&& other) noexcept;
    PixelBuffer& operator=(PixelBuffer&& other) noexcept;
    ~PixelBuffer() = default;

    // Makes the buffer `size` bytes long with unspecified contents, keeping the storage when it
    // is large enough and not shared.
    void ResizeForOverwrite(size_t size);
    void Clear() noexcept;
    void Swap(PixelBuffer& other) noexcept;

    uint8_t* Data();   // storage of this buffer's own (a shared one is copied first)
    const uint8_t* Data() const { return data_.get(); }
    size_t Size() const { return size_; }
    size_t Capacity() const { return capacity_; }   // bytes of storage held, Size() or more
    bool IsEmpty() const { return size_ == 0; }
    // Whether another buffer shares this one's storage.
    bool Shared() const;

private:
    std::shared_ptr<uint8_t[]> data_;
    size_t size_ = 0;
    size_t capacity_ = 0;
};

class LoadScratch;

class Bitmap {
public:
    Bitmap();   // empty (0 x 0), pfDevice
    Bitmap(const Bitmap& other);
    Bitmap& operator=(const Bitmap& other);
    Bitmap(Bitmap&&) noexcept;
    Bitmap& operator=(Bitmap&&) noexcept;
    ~Bitmap();

    int Width() const { return width_; }
    int Height() const { return height_; }
    bool Empty() const { return width_ == 0 || height_ == 0; }

    // Size changes keep the pixels that still fit (top-left anchored); new pixels are white
    // (in palette formats the palette entry nearest to white). Sizes above kMaxSide a side or
    // kMaxBytes of pixels raise EInvalidGraphic before anything is allocated; negative sizes
    // count as 0.
    void SetWidth(int width);
    void SetHeight(int height);
    void SetSize(int width, int height);

    // Sizes the bitmap for a caller that writes every pixel itself: width x height in `format`
    // (negative sizes count as 0), pixel bytes unspecified, bytes past each row's last pixel byte
    // clear. Nothing is whitened and the storage is kept when large enough. The palette stays when
    // the format does; a new palette format gets its standard palette. Limits as SetSize; pfCustom
    // raises EInvalidGraphic unless the bitmap already has that format.
    void SetSizeForOverwrite(int width, int height, PixelFormat format);

    PixelFormat GetPixelFormat() const { return format_; }
    // Converts the pixels to the new format: palettes are expanded, a fourth byte is dropped,
    // 15/16-bit pixels are expanded to 8 bits a channel; to palette formats by nearest colour in
    // a standard palette. Setting pfCustom raises EInvalidGraphic.
    void SetPixelFormat(PixelFormat format);
    int BitsPerPixel() const;   // bits of one pixel in memory (pfDevice: DeviceColorDepth())

    // Row y, top row first. Raises std::out_of_range for a row outside the bitmap.
    uint8_t* ScanLine(int y);
    const uint8_t* ScanLine(int y) const;
    ptrdiff_t RowStride() const { return stride_; }

    // Palette of 1/4/8-bit bitmaps (2, 16 or 256 entries); empty for other formats.
    const std::vector<RGBQuad>& Palette() const { return palette_; }
    void SetPalette(const std::vector<RGBQuad>& palette);

    // Layout of a pfCustom bitmap.
    int CustomBitCount() const { return customBits_; }
    const BitMasks& CustomMasks() const { return customMasks_; }

    // Copies size, format, palette and pixels (the pixels' storage is shared until either bitmap
    // is written).
    void Assign(const Bitmap& source);

    // Exchanges everything but identity with `other`, without copying pixels; both count as
    // changed.
    void Swap(Bitmap& other) noexcept;

    // Colour of pixel (x, y) as B, G, R (for tests and painting; any format).
    RGBQuad PixelColor(int x, int y) const;

    // BMP files. LoadFromFile raises EFOpenError "Cannot open file <path>" for a missing or
    // unreadable file and EInvalidGraphic "Bitmap image is not valid" for anything it cannot
    // decode (a file larger than MaxFileBytes is refused unread); a FIFO or other special file is
    // refused without blocking. The bitmap is unchanged on failure. SaveToFile writes an
    // uncompressed BMP of the bitmap's format through a fresh file renamed into place (raises
    // EWriteError "Unable to write to <path>" on failure, leaving the old file whole).
    // With a scratch, an uncompressed page is read into the storage the scratch holds, and the
    // storage this bitmap held before goes to the scratch for the next load.
    void LoadFromFile(const std::string& path, LoadScratch& scratch);
    void LoadFromFile(const std::string& path);   // fresh storage every time
    void SaveToFile(const std::string& path) const;
    void LoadFromMemory(const uint8_t* data, size_t size);   // EInvalidGraphic on failure
    std::vector<uint8_t> SaveToMemory() const;

    // Bytes of pixel storage the bitmap holds (possibly shared with copies of it).
    size_t StorageBytes() const { return pixels_.Capacity(); }

    // Bumped by every change of size, format or pixels (every non-const ScanLine call counts as a
    // change); lets a painter know when its cached copy is stale.
    uint64_t Generation() const { return generation_; }

    // Largest page accepted from a file or a size change: 30000 pixels a side, 1 GiB of pixels.
    static constexpr int kMaxSide = 30000;
    static constexpr uint64_t kMaxBytes = uint64_t(1) << 30;
    // Largest file that can hold a page of at most maxBytes of pixels: its rows (a run-length
    // stream of literal runs needs a little more than the pixels it makes), headers, palette and
    // a generous margin. Larger files are neither read nor copied as pages.
    static constexpr uint64_t MaxFileBytes(uint64_t maxBytes = kMaxBytes)
    {
        return maxBytes + maxBytes / 32 + (uint64_t(1) << 20);
    }

private:
    friend class BmpCodec;
    void BecomeEmpty() noexcept;
    void Reallocate(int width, int height, PixelFormat format, bool keepPixels);

    int width_ = 0;
    int height_ = 0;
    PixelFormat format_ = PixelFormat::pfDevice;
    ptrdiff_t stride_ = 0;
    PixelBuffer pixels_;
    std::vector<RGBQuad> palette_;
    int customBits_ = 0;
    BitMasks customMasks_;
    uint64_t generation_ = 0;
};

// Pixel storage kept from one page load to the next by whoever loads page after page of one size
// (the page on screen, a thread preparing pages): the next load reads into memory already touched
// rather than into fresh pages, whose first touch costs more than the read itself. The owner
// decides how long it lives and counts Bytes() in its memory; one thread uses it at a time.
class LoadScratch {
public:
    size_t Bytes() const { return spare_.Capacity(); }
    void Release() noexcept { spare_.Clear(); }

private:
    friend class Bitmap;
    PixelBuffer spare_;
};
