#pragma once
// Bytes per pixel of a bitmap and the quarter turn counter-clockwise that the rotated display modes
// and the resizing tool apply to whole pages.
#include "image/Bitmap.h"
#include "image/Exception.h"
#include "imaging/Parallel.h"

#include <cstddef>

// Raised for a bitmap whose pixel layout the quarter turn cannot know ("Bitmap pixelformat is unknown.").
class EInvalidPixelFormat : public Exception {
public:
    using Exception::Exception;
};

extern const char* const kPixelFormatUnknownMessage;   // "Bitmap pixelformat is unknown."

// Whole bytes one pixel occupies: 1 for 1-, 4- and 8-bit, 2 for 15/16-bit, 3 for 24-bit, 4 for
// 32-bit, and for device bitmaps the device colour depth rounded up to whole bytes. A custom pixel
// format raises EInvalidPixelFormat.
int ImgBytesPerPixel(const Bitmap& bitmap);

// The bitmap a turn writes into, kept from one turn to the next by whoever turns page after page of
// one size (the page on screen, a thread preparing pages): the turned page takes the scratch's
// storage and leaves its old storage there, so page after page nothing is allocated and no fresh
// memory is touched, which costs more than the turn itself. The owner decides how long it lives and
// counts Bytes() in its memory; one thread uses it at a time.
namespace img_turn {
struct ScratchAccess;
}

class TurnScratch {
public:
    size_t Bytes() const { return target_.StorageBytes(); }
    void Release() noexcept { target_ = Bitmap(); }

private:
    friend struct img_turn::ScratchAccess;
    Bitmap target_;
};

// Turns the bitmap in place by a quarter turn counter-clockwise: new pixel (x, y) is old pixel
// (W - 1 - y, x), width and height swap, and the pixel format (and palette) stay. A custom pixel
// format raises EInvalidPixelFormat before anything is allocated or changed. A page-sized turn is
// shared among the pool's threads.
void ImgRotateCCW(Bitmap& bitmap, TurnScratch& scratch, imaging_parallel::ThreadPool& pool);

// One quarter turn clockwise, in one pass: the same bitmap, byte for byte, as three ImgRotateCCW
// calls (new pixel (x, y) is old pixel (y, H - 1 - x)). Raises like ImgRotateCCW.
void ImgRotateCW(Bitmap& bitmap, TurnScratch& scratch, imaging_parallel::ThreadPool& pool);

// `turns` quarter turns counter-clockwise (taken modulo 4); three are done as one clockwise turn,
// which gives the same bytes at a third of the cost. This is how the display turns a page.
void ImgRotateTurns(Bitmap& bitmap, int turns, TurnScratch& scratch, imaging_parallel::ThreadPool& pool);

// The same with a scratch and threads of their own for this one call (fresh storage every time).
void ImgRotateCCW(Bitmap& bitmap);
void ImgRotateCW(Bitmap& bitmap);
void ImgRotateTurns(Bitmap& bitmap, int turns);

// The plain mapping, pixel by pixel through a row buffer and a turned buffer: the definition the
// blocked turn above is tested against.
void ImgRotateCCWReference(Bitmap& bitmap);
