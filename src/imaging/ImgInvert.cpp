/*
 * Inverts colour channels as 255 - c, with the work chosen by pixel format. Palette bitmaps get a
 * changed copy of their palette set back and return early; the others reach the row loop, where
 * the bytes per pixel select the byte-wise or the pixel-wise path.
 */
#include "imaging/ImgInvert.h"

#include <cstring>

void InvertColours(Bitmap& bitmap)
{
    if (bitmap.Empty())
        return;
    switch (bitmap.GetPixelFormat()) {
    case PixelFormat::pf1bit:
    case PixelFormat::pf4bit:
    case PixelFormat::pf8bit: {
        std::vector<RGBQuad> palette = bitmap.Palette();
        for (RGBQuad& c : palette) {
            c.Red = static_cast<uint8_t>(255 - c.Red);
            c.Green = static_cast<uint8_t>(255 - c.Green);
            c.Blue = static_cast<uint8_t>(255 - c.Blue);
        }
        bitmap.SetPalette(palette);
        return;
    }
    case PixelFormat::pf15bit:
    case PixelFormat::pf16bit:
    case PixelFormat::pfCustom:
        bitmap.SetPixelFormat(PixelFormat::pf24bit);
        break;
    default:
        break;
    }
    // Read after the switch, because the conversion to 24-bit changes it.
    const int bytesPerPixel = bitmap.BitsPerPixel() / 8;
    const size_t rowBytes = static_cast<size_t>(bitmap.Width()) * static_cast<size_t>(bytesPerPixel);
    for (int y = 0; y < bitmap.Height(); ++y) {
        uint8_t* row = bitmap.ScanLine(y);
        if (bytesPerPixel == 3) {
            // Eight bytes at a time, the rest one by one.
            size_t i = 0;
            // Five 24-bit pixels make 15 bytes: one word of 8, then 7 single bytes; padding beyond
            // rowBytes is not touched.
            for (; i + 8 <= rowBytes; i += 8) {
                uint64_t word;
                std::memcpy(&word, row + i, 8);
                word = ~word;
                std::memcpy(row + i, &word, 8);
            }
            for (; i < rowBytes; ++i)
                row[i] = static_cast<uint8_t>(~row[i]);
        } else {
            for (size_t i = 0; i < rowBytes; i += 4) {
                uint32_t pixel;
                std::memcpy(&pixel, row + i, 4);
                // The mask leaves the top byte alone: 0x80102030 becomes 0x80efdfcf.
                pixel ^= 0x00ffffffu;
                std::memcpy(row + i, &pixel, 4);
            }
        }
    }
}
