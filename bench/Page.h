#pragma once
// The synthetic score page the benchmarks work on: A4 at 300 dpi (2480 x 3508, 24 bits), white
// paper with a faint grain, a title block, twelve five-line staves with bar lines, note heads and
// stems, so the filters see edges at every scale. The same seed gives the same page every time.
#include "image/Bitmap.h"

#include <algorithm>
#include <cstdint>
#include <random>

namespace bench_page {

constexpr int kPageWidth = 2480;
constexpr int kPageHeight = 3508;

inline void FillRect(Bitmap& b, int x0, int y0, int x1, int y1, uint8_t grey)
{
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, b.Width());
    y1 = std::min(y1, b.Height());
    for (int y = y0; y < y1; ++y) {
        uint8_t* row = b.ScanLine(y);
        for (int x = x0; x < x1; ++x)
            row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = grey;
    }
}

inline Bitmap MakePage()
{
    Bitmap page;
    page.SetPixelFormat(PixelFormat::pf24bit);
    page.SetSize(kPageWidth, kPageHeight);
    std::mt19937 rng(2480);
    for (int y = 0; y < kPageHeight; ++y) {
        uint8_t* row = page.ScanLine(y);
        for (int x = 0; x < kPageWidth; ++x) {
            const uint8_t grain = static_cast<uint8_t>(246 + rng() % 10);
            row[3 * x] = grain;
            row[3 * x + 1] = static_cast<uint8_t>(grain - 2);
            row[3 * x + 2] = static_cast<uint8_t>(grain - 4);
        }
    }
    for (int k = 0; k < 40; ++k)   // title and composer lines as blocks of "letters"
        FillRect(page, 700 + k * 27, 180, 700 + k * 27 + 18, 230, 20);
    const int left = 180, right = kPageWidth - 180;
    for (int staff = 0; staff < 12; ++staff) {
        const int top = 400 + staff * 250;
        for (int line = 0; line < 5; ++line)
            FillRect(page, left, top + line * 24, right, top + line * 24 + 3, 30);
        for (int bar = 0; bar <= 4; ++bar) {
            const int x = left + bar * (right - left) / 4;
            FillRect(page, x - 2, top, x + 2, top + 4 * 24 + 3, 30);
        }
        for (int note = 0; note < 32; ++note) {
            const int cx = left + 60 + note * 65;
            const int cy = top + static_cast<int>(rng() % 9) * 12;
            for (int dy = -11; dy <= 11; ++dy)
                for (int dx = -15; dx <= 15; ++dx)
                    if (dx * dx * 121 + dy * dy * 225 <= 225 * 121)
                        FillRect(page, cx + dx, cy + dy, cx + dx + 1, cy + dy + 1, 15);
            FillRect(page, cx + 13, cy - 84, cx + 16, cy, 15);
        }
    }
    return page;
}

}  // namespace bench_page
