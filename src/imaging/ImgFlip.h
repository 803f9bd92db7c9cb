#pragma once
// Bytes per pixel of a bitmap and the quarter turn counter-clockwise that the rotated display modes
// and the resizing tool apply to whole pages.
#include "image/Bitmap.h"
#include "image/Exception.h"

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

// Turns the bitmap in place by a quarter turn counter-clockwise: new pixel (x, y) is old pixel
// (W - 1 - y, x), width and height swap, and the pixel format (and palette) stay. A custom pixel
// format raises EInvalidPixelFormat before anything is allocated or changed.
void ImgRotateCCW(Bitmap& bitmap);

// One quarter turn clockwise, in one pass: the same bitmap, byte for byte, as three ImgRotateCCW
// calls (new pixel (x, y) is old pixel (y, H - 1 - x)). Raises like ImgRotateCCW.
void ImgRotateCW(Bitmap& bitmap);

// `turns` quarter turns counter-clockwise (taken modulo 4); three are done as one clockwise turn,
// which gives the same bytes at a third of the cost. This is how the display turns a page.
void ImgRotateTurns(Bitmap& bitmap, int turns);

// The plain mapping, pixel by pixel through a row buffer and a turned buffer: the definition the
// blocked turn above is tested against.
void ImgRotateCCWReference(Bitmap& bitmap);
