#pragma once
// Bitmaps as Qt images, for painting: every pixel format a page comes in, converted to 32 bits.
#include "image/Bitmap.h"

#include <QImage>
#include <QRect>
#include <QSize>

// The whole bitmap as a 32-bit image; with transparent, the bottom-left pixel's colour becomes
// see-through (the maker's logo is drawn that way).
QImage PageImage(const Bitmap& bitmap, bool transparent = false);
// The part `source` of the bitmap as a 32-bit image of `size` pixels, each the nearest source pixel.
QImage PageImage(const Bitmap& bitmap, const QRect& source, const QSize& size);
