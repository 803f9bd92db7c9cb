// The maker's logo: a T in a ring, with an eighth note leaning on its stem.
#include "window/MakerLogo.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr int kSide = 371;
constexpr int kSamples = 4;   // per axis: 16 samples a pixel smooth the edges
const RGBQuad kPaper{0xFF, 0xFF, 0xFF, 0};
const RGBQuad kInk{0x6B, 0x2A, 0x1B, 0};   // B, G, R: a deep navy

bool InBox(double x, double y, double left, double top, double right, double bottom)
{
    return x >= left && x < right && y >= top && y < bottom;
}

// Ink strength (0..1) at a point of the logo; overlapping shapes take the strongest.
double InkAt(double x, double y)
{
    const double c = kSide / 2.0;
    const double r = std::hypot(x - c, y - c);
    double ink = 0.0;
    if (r < 160.0)
        ink = 0.08;   // a faint disc behind the letter
    if (r >= 160.0 && r < 178.0)
        ink = 1.0;   // the ring
    if (InBox(x, y, 95, 100, 276, 140) || InBox(x, y, 165, 140, 206, 292))
        ink = 1.0;   // the T
    // The note: a tilted oval head, a stem rising from its right side and a flag.
    const double a = -25.0 * 3.14159265358979 / 180.0;
    const double dx = x - 248.0, dy = y - 266.0;
    const double u = dx * std::cos(a) + dy * std::sin(a);
    const double v = -dx * std::sin(a) + dy * std::cos(a);
    const bool head = (u * u) / (26.0 * 26.0) + (v * v) / (17.0 * 17.0) <= 1.0;
    const bool stem = InBox(x, y, 265, 152, 273, 262);
    const double flagTop = 152.0 + (x - 273.0) * 1.1;
    const bool flag = x >= 273.0 && x < 302.0 && y >= flagTop && y < flagTop + 16.0;
    if (head || stem || flag)
        ink = std::max(ink, 0.7);
    return ink;
}
}   // namespace

Bitmap MakeMakerLogo()
{
    Bitmap logo;
    logo.SetPixelFormat(PixelFormat::pf8bit);
    std::vector<RGBQuad> palette(256);
    for (int k = 0; k < 256; ++k) {
        auto mix = [k](uint8_t paper, uint8_t ink) {
            return static_cast<uint8_t>((paper * (255 - k) + ink * k + 127) / 255);
        };
        palette[k] = {mix(kPaper.Blue, kInk.Blue), mix(kPaper.Green, kInk.Green),
                      mix(kPaper.Red, kInk.Red), 0};
    }
    logo.SetPalette(palette);
    logo.SetSize(kSide, kSide);
    for (int y = 0; y < kSide; ++y) {
        uint8_t* row = logo.ScanLine(y);
        for (int x = 0; x < kSide; ++x) {
            double sum = 0.0;
            for (int sy = 0; sy < kSamples; ++sy)
                for (int sx = 0; sx < kSamples; ++sx)
                    sum += InkAt(x + (sx + 0.5) / kSamples, y + (sy + 0.5) / kSamples);
            row[x] = static_cast<uint8_t>(std::lround(sum / (kSamples * kSamples) * 255.0));
        }
    }
    return logo;
}
