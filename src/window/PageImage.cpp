/*
 * Turns a page bitmap, whole or in part, into a 32-bit Qt image. The whole-bitmap form asks the
 * area form for a one-to-one copy and then, on request, clears the pixels of one colour. The area
 * form clips the source to the bitmap and takes one of three routes: a colour table for an entire
 * unscaled palette page, direct byte reads for the plain 24- and 32-bit formats, and PixelColor
 * for the rest. An empty area or a failed allocation gives a null image, which callers have to
 * test for.
 */
#include "window/PageImage.h"

#include <cstdint>
#include <vector>

namespace {

// Palette pages (1, 4 and 8 bits, the formats scanned music mostly comes in) through a colour
// table, a row at a time. Indices past the palette's end paint black, as PixelColor decodes them.
void PaletteRowsToRgb32(const Bitmap& bitmap, QImage& image)
{
    const int w = bitmap.Width(), h = bitmap.Height(), bits = bitmap.BitsPerPixel();
    QRgb table[256];
    const std::vector<RGBQuad>& palette = bitmap.Palette();
    for (size_t i = 0; i < 256; ++i)
        table[i] = i < palette.size() ? qRgb(palette[i].Red, palette[i].Green, palette[i].Blue) : qRgb(0, 0, 0);
    for (int y = 0; y < h; ++y) {
        const uint8_t* in = bitmap.ScanLine(y);
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        if (bits == 8) {
            for (int x = 0; x < w; ++x)
                out[x] = table[in[x]];
        } else if (bits == 4) {
            // Two pixels share a byte, the left one in the high half: 0x3A gives index 3 at x = 0
            // and 10 at x = 1.
            for (int x = 0; x < w; ++x)
                out[x] = table[x & 1 ? in[x >> 1] & 0x0Fu : in[x >> 1] >> 4];
        } else {
            // The leftmost pixel is the top bit: x = 10 reads byte 1 shifted right by 5.
            for (int x = 0; x < w; ++x)
                out[x] = table[(in[x >> 3] >> (7 - (x & 7))) & 1u];
        }
    }
}

}   // namespace

QImage PageImage(const Bitmap& bitmap, bool transparent)
{
    QImage image = PageImage(bitmap, QRect(0, 0, bitmap.Width(), bitmap.Height()), QSize(bitmap.Width(), bitmap.Height()));
    if (!transparent || image.isNull())
        return image;
    const RGBQuad k = bitmap.PixelColor(0, bitmap.Height() - 1);
    const QRgb key = qRgb(k.Red, k.Green, k.Blue) & 0xFFFFFF;
    // RGB32 ignores alpha, so without this conversion the zeros written below would paint black.
    image = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if ((row[x] & 0xFFFFFF) == key)
                row[x] = 0;
    }
    return image;
}

QImage PageImage(const Bitmap& bitmap, const QRect& source, const QSize& size)
{
    const QRect area = source.intersected(QRect(0, 0, bitmap.Width(), bitmap.Height()));
    const int w = size.width(), h = size.height();
    if (area.isEmpty() || w <= 0 || h <= 0)
        return QImage();
    QImage image(w, h, QImage::Format_RGB32);
    if (image.isNull())
        return image;
    const PixelFormat format = bitmap.GetPixelFormat();
    const int bits = bitmap.BitsPerPixel();
    const bool palette = format == PixelFormat::pf1bit || format == PixelFormat::pf4bit || format == PixelFormat::pf8bit;
    if (palette && area == QRect(0, 0, bitmap.Width(), bitmap.Height()) && size == area.size()) {
        PaletteRowsToRgb32(bitmap, image);
        return image;
    }
    // Nearest pixel of the source area for each pixel of the image (one for one when the sizes
    // are equal).
    std::vector<int> columns(static_cast<size_t>(w));
    // Multiplied in 64 bits before dividing. A width of 10 shown in 4 pixels reads columns 0, 2, 5
    // and 7; x stays below w, so the area's edge is never passed.
    for (int x = 0; x < w; ++x)
        columns[size_t(x)] = area.x() + static_cast<int>(int64_t(x) * area.width() / w);
    const bool direct = format == PixelFormat::pf24bit || (bits == 32 && format != PixelFormat::pfCustom);
    for (int y = 0; y < h; ++y) {
        const int sy = area.y() + static_cast<int>(int64_t(y) * area.height() / h);
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        if (direct) {
            // The common page formats, read straight from the rows.
            const uint8_t* in = bitmap.ScanLine(sy);
            const int step = bits / 8;
            for (int x = 0; x < w; ++x) {
                const uint8_t* p = in + ptrdiff_t(columns[size_t(x)]) * step;
                // The bytes lie blue, green, red; a fourth byte is skipped.
                out[x] = qRgb(p[2], p[1], p[0]);
            }
        } else {
            for (int x = 0; x < w; ++x) {
                const RGBQuad c = bitmap.PixelColor(columns[size_t(x)], sy);
                out[x] = qRgb(c.Red, c.Green, c.Blue);
            }
        }
    }
    return image;
}
