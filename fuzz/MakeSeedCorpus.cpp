// Writes the fuzzer's seed corpus: small BMPs of every pixel format saved by our own encoder,
// and a few written byte by byte for what the encoder never produces (RLE streams, bit fields,
// OS/2 and V5 headers, top-down rows).
#include "image/Bitmap.h"
#include "support/BmpBytes.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

Bytes Palette(int entries, int entrySize)
{
    Bytes p;
    for (int i = 0; i < entries; ++i) {
        p.push_back(uint8_t(i * 37));
        p.push_back(uint8_t(i * 91));
        p.push_back(uint8_t(255 - i * 17));
        if (entrySize == 4)
            p.push_back(0);
    }
    return p;
}

bool Write(const std::string& path, const Bytes& bytes)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    const std::string dir = std::string(argv[1]) + "/";
    bool ok = true;

    // Our own encoder, one file per format, odd width so rows carry padding.
    Bitmap source;
    source.SetPixelFormat(PixelFormat::pf24bit);
    source.SetSize(5, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) {
            uint8_t* p = source.ScanLine(y) + 3 * x;
            p[0] = uint8_t(x * 60);
            p[1] = uint8_t(y * 120);
            p[2] = uint8_t((x + y) % 2 ? 255 : 0);
        }
    const struct {
        PixelFormat format;
        const char* name;
    } formats[] = {{PixelFormat::pf1bit, "saved-pal1.bmp"},   {PixelFormat::pf4bit, "saved-pal4.bmp"},
                   {PixelFormat::pf8bit, "saved-pal8.bmp"},   {PixelFormat::pf15bit, "saved-rgb15.bmp"},
                   {PixelFormat::pf16bit, "saved-rgb16-565.bmp"}, {PixelFormat::pf24bit, "saved-rgb24.bmp"},
                   {PixelFormat::pf32bit, "saved-rgb32.bmp"}};
    for (const auto& f : formats) {
        Bitmap b(source);
        b.SetPixelFormat(f.format);
        b.SaveToFile(dir + f.name);
    }

    // RLE8, 6 x 4: a run, end of line, an absolute run (odd length, padded), a move, end of bitmap.
    ok &= Write(dir + "hand-rle8.bmp",
                BmpFile(40, 6, 4, 8, 1, Palette(4, 4),
                     {4, 1, 2, 2, 0, 0, 0, 3, 3, 2, 1, 0, 0, 2, 1, 1, 2, 3, 0, 0, 6, 2, 0, 1}, 4));
    // RLE4, 7 x 3: alternating-nibble runs, absolute nibbles, end of line, end of bitmap.
    ok &= Write(dir + "hand-rle4.bmp",
                BmpFile(40, 7, 3, 4, 2, Palette(3, 4), {7, 0x12, 0, 0, 0, 5, 0x21, 0x02, 0x10, 0, 0, 0, 3, 0x11, 0, 1}, 3));
    // OS/2 2.x RLE24, 3 x 2 (a run of two blue-ish pixels, then a move past the rest).
    {
        Bytes pixels = {2, 200, 10, 20, 1, 0, 0, 255, 0, 0, 0, 3, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 1};
        ok &= Write(dir + "hand-os2-rle24.bmp", BmpFile(64, 3, 2, 24, 4, {}, pixels));
    }
    // 16-bit 4-4-4 bit fields (a custom layout), 3 x 2.
    {
        Bytes masks;
        Put32(masks, 0x0F00);
        Put32(masks, 0x00F0);
        Put32(masks, 0x000F);
        Bytes pixels = {0x00, 0x0F, 0xF0, 0x00, 0x0F, 0x00, 0, 0, 0xFF, 0x0F, 0x88, 0x08, 0x34, 0x02, 0, 0};
        ok &= Write(dir + "hand-bitfields-444.bmp", BmpFile(40, 3, 2, 16, 3, masks, pixels));
    }
    // OS/2 1.x header with a three-byte palette, 4-bit, 3 x 2.
    ok &= Write(dir + "hand-os2-pal4.bmp", BmpFile(12, 3, 2, 4, 0, Palette(16, 3), {0x01, 0x20, 0, 0, 0xF3, 0x40, 0, 0}));
    // V5 header, top-down 32-bit with masks and alpha in the header, 2 x 2.
    {
        Bytes b = BmpFile(124, 2, -2, 32, 3, {}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
        const uint32_t masks[4] = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
        for (int i = 0; i < 4; ++i)
            for (int k = 0; k < 4; ++k)
                b[54 + 4 * i + k] = uint8_t(masks[i] >> (8 * k));
        ok &= Write(dir + "hand-v5-topdown-rgba32.bmp", b);
    }
    if (!ok) {
        std::fprintf(stderr, "could not write the corpus into %s\n", dir.c_str());
        return 1;
    }
    return 0;
}
