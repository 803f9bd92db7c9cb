// A decoded page as it is stored: one-bit images and pages of pure black and white as 1-bit BMPs,
// grey pages as 8-bit ones with a grey palette, everything else as 24-bit; transparent parts on
// white paper. Pages are looked at a band of rows at a time, so converting a large page takes
// little more memory than the page and its bitmap.
#include "import/PageSources.h"

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cstdlib>

namespace {

// Rows of an RGB32 image are 0xAARRGGBB words.
inline int Red(QRgb p) { return (p >> 16) & 0xff; }
inline int Green(QRgb p) { return (p >> 8) & 0xff; }
inline int Blue(QRgb p) { return p & 0xff; }

// A scan of near-grey paper may carry a little colour noise; below this it counts as grey.
constexpr int kGreyTolerance = 8;

// Rows converted at a time (ConversionBytes counts two bands).
constexpr int kBandRows = 64;

// The page's rows as opaque RGB32, transparent parts laid on white: read in place when the page
// is RGB32 already, else converted a band at a time.
class OpaqueRows {
public:
    OpaqueRows(const QImage& source, const CancelToken& cancel)
        : source_(source), cancel_(cancel), direct_(source.format() == QImage::Format_RGB32)
    {
    }

    const QRgb* Row(int y)
    {
        if (direct_)
            return reinterpret_cast<const QRgb*>(source_.constScanLine(y));
        if (band_.isNull() || y < first_ || y >= first_ + band_.height())
            Load(y - y % kBandRows);
        return reinterpret_cast<const QRgb*>(band_.constScanLine(y - first_));
    }

private:
    void Load(int first)
    {
        if (cancel_.Cancelled())
            throw ImportCancelled{};
        const int rows = std::min(kBandRows, source_.height() - first);
        const QRect part(0, first, source_.width(), rows);
        if (source_.hasAlphaChannel()) {
            band_ = QImage(part.size(), QImage::Format_RGB32);
            band_.fill(Qt::white);
            QPainter painter(&band_);
            painter.drawImage(QPoint(0, 0), source_, part);
        } else {
            band_ = source_.copy(part).convertToFormat(QImage::Format_RGB32);
        }
        first_ = first;
    }

    const QImage& source_;
    const CancelToken& cancel_;
    const bool direct_;
    QImage band_;
    int first_ = 0;
};

}   // namespace

Bitmap PageBitmap(const QImage& source)
{
    const CancelToken never{};
    return ConvertPage(source, never);
}

Bitmap ConvertPage(const QImage& source, const CancelToken& cancel)
{
    const int width = source.width(), height = source.height();
    Bitmap page;
    if (source.isNull())
        return page;

    // One-bit images stay one bit, with their own two colours.
    if (source.format() == QImage::Format_Mono || source.format() == QImage::Format_MonoLSB) {
        const QImage mono = source.convertToFormat(QImage::Format_Mono);
        page.SetSizeForOverwrite(width, height, PixelFormat::pf1bit);
        std::vector<RGBQuad> palette(2);
        for (int i = 0; i < 2; ++i) {
            const QRgb c = i < mono.colorCount() ? mono.color(i) : (i ? 0xffffffffu : 0xff000000u);
            palette[size_t(i)] = RGBQuad{uint8_t(Blue(c)), uint8_t(Green(c)), uint8_t(Red(c)), 0};
        }
        page.SetPalette(palette);
        const int bytes = (width + 7) / 8;
        const uint8_t lastMask = uint8_t(0xff << ((8 - width % 8) % 8));
        for (int y = 0; y < height; ++y) {
            uint8_t* row = page.ScanLine(y);
            std::copy_n(mono.constScanLine(y), bytes, row);
            row[bytes - 1] &= lastMask;
        }
        return page;
    }

    // Everything else is looked at as opaque RGB, transparent parts laid on white paper.
    OpaqueRows rgb(source, cancel);
    bool grey = true, blackAndWhite = true;
    for (int y = 0; y < height && grey; ++y) {
        const QRgb* row = rgb.Row(y);
        for (int x = 0; x < width; ++x) {
            const int r = Red(row[x]), g = Green(row[x]), b = Blue(row[x]);
            if (std::abs(r - g) > kGreyTolerance || std::abs(g - b) > kGreyTolerance ||
                std::abs(r - b) > kGreyTolerance) {
                grey = false;
                break;
            }
            if (blackAndWhite && !((r | g | b) == 0 || (r & g & b) == 255))
                blackAndWhite = false;
        }
    }

    if (grey && blackAndWhite) {
        page.SetSizeForOverwrite(width, height, PixelFormat::pf1bit);
        page.SetPalette({RGBQuad{0, 0, 0, 0}, RGBQuad{255, 255, 255, 0}});
        for (int y = 0; y < height; ++y) {
            const QRgb* in = rgb.Row(y);
            uint8_t* row = page.ScanLine(y);
            std::fill_n(row, (width + 7) / 8, uint8_t(0));
            for (int x = 0; x < width; ++x)
                if (Green(in[x]) == 255)
                    row[x / 8] |= uint8_t(0x80 >> (x % 8));
        }
    } else if (grey) {
        page.SetSizeForOverwrite(width, height, PixelFormat::pf8bit);
        std::vector<RGBQuad> palette(256);
        for (int i = 0; i < 256; ++i)
            palette[size_t(i)] = RGBQuad{uint8_t(i), uint8_t(i), uint8_t(i), 0};
        page.SetPalette(palette);
        for (int y = 0; y < height; ++y) {
            const QRgb* in = rgb.Row(y);
            uint8_t* row = page.ScanLine(y);
            for (int x = 0; x < width; ++x)
                row[x] = uint8_t((Red(in[x]) + Green(in[x]) + Blue(in[x]) + 1) / 3);
        }
    } else {
        page.SetSizeForOverwrite(width, height, PixelFormat::pf24bit);
        for (int y = 0; y < height; ++y) {
            const QRgb* in = rgb.Row(y);
            uint8_t* row = page.ScanLine(y);
            for (int x = 0; x < width; ++x) {
                row[3 * x] = uint8_t(Blue(in[x]));
                row[3 * x + 1] = uint8_t(Green(in[x]));
                row[3 * x + 2] = uint8_t(Red(in[x]));
            }
        }
    }
    return page;
}
